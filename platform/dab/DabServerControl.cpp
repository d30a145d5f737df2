/*
 * Accepts clients on a TCP port and turns what their connections report into the control's own
 * events. onNewConnections() wraps each pending socket in a DabServerConnection, and adopt() ties
 * its signals to this object. The connections share the service list: it is searched for the
 * password when a proof arrives and for the default text when a logged-on client goes. A
 * connection stays in m_connections until its finished signal, even while ending, so ClientCount()
 * has to look at its state.
 */
#include "platform/dab/DabServerControl.h"

#include "platform/dab/DabServerConnection.h"

#include <QTcpServer>
#include <QTcpSocket>

DabServerControl::DabServerControl(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &DabServerControl::onNewConnections);
}

DabServerControl::~DabServerControl() {
    // Going away quietly: no events for the connections dropped here.
    for (DabServerConnection* connection : std::as_const(m_connections)) {
        disconnect(connection, nullptr, this, nullptr);
        // Deleted here rather than left to the QObject parent, which would delete its children
        // after m_connections and m_services are gone.
        delete connection;
    }
}

void DabServerControl::StopListening() {
    m_server->close();
}

// The services go first, so onEnded() finds no default text and raises no TextReceived2. The loop
// runs over a copy because end() can lead to finished at once, which removes the connection from
// m_connections; deleteLater() keeps the copied pointers valid meanwhile.
void DabServerControl::ClearServices() {
    m_services.clear();
    const QList<DabServerConnection*> connections = m_connections;
    for (DabServerConnection* connection : connections)
        connection->end(QStringLiteral("services changed"));
}

void DabServerControl::AddService(const QString& loginName, const QString& password,
                                  const QString& defaultText) {
    m_services.append({loginName, password, defaultText});
}

bool DabServerControl::Listen() {
    // A server that is already listening cannot listen again, so the old port is given up first.
    // If the new one fails, the control listens nowhere.
    m_server->close();
    // The range is tested before the cast: 65536 would become 0 as quint16, which asks for any
    // free port.
    if (m_port < 0 || m_port > 65535 || !m_server->listen(m_listenAddress, quint16(m_port))) {
        emit StatusMessage(QStringLiteral("Cannot listen on port %1: %2")
                               .arg(m_port)
                               .arg(m_server->errorString()));
        return false;
    }
    emit StatusMessage(QStringLiteral("Listening on port %1").arg(m_server->serverPort()));
    return true;
}

int DabServerControl::Port() const {
    // While listening, a port given to setPort() does not show here until Listen() applies it.
    return m_server->isListening() ? m_server->serverPort() : m_port;
}

// With two services, index 1 reads at(0), 2 reads at(1), and 0 or 3 give "".
QString DabServerControl::ServiceLoginName(int index) const {
    return index >= 1 && index <= m_services.size() ? m_services.at(index - 1).loginName
                                                    : QString();
}

QString DabServerControl::ServiceDefaultText(int index) const {
    return index >= 1 && index <= m_services.size() ? m_services.at(index - 1).defaultText
                                                    : QString();
}

bool DabServerControl::IsListening() const {
    return m_server->isListening();
}

int DabServerControl::ClientCount() const {
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const DabServerConnection* c) { return !c->isEnding(); }));
}

qint64 DabServerControl::UnsentBytes() const {
    qint64 total = 0;
    // Ending connections count too, as their last line may still be waiting to go out.
    for (const DabServerConnection* connection : m_connections)
        total += connection->unsentBytes();
    return total;
}

void DabServerControl::onNewConnections() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The list is searched when the proof arrives, not now, so services added or cleared since
        // the accept take effect. The time-out, by contrast, is fixed when the connection is
        // constructed.
        const auto passwordOf = [this](const QString& name) -> std::optional<QString> {
            const Service* service = findService(name);
            return service ? std::optional<QString>(service->password) : std::nullopt;
        };
        const auto refusalDelay = [this](const QString& address) {
            return m_refusalDelay.nextDelayMs(address);
        };
        adopt(new DabServerConnection(socket, m_msgTimeoutSeconds, passwordOf, refusalDelay, this));
    }
}

void DabServerControl::adopt(DabServerConnection* connection) {
    m_connections.append(connection);
    connect(connection, &DabServerConnection::loggedOn, this, [this, connection] {
        emit ClientConnectionChanged(connection->serviceName(), true, connection->address(),
                                     connection->clientName());
    });
    connect(connection, &DabServerConnection::textReceived, this,
            [this, connection](const QString& text) {
                emit TextReceived(connection->serviceName(), text);
            });
    connect(connection, &DabServerConnection::message, this, &DabServerControl::StatusMessage);
    connect(connection, &DabServerConnection::ended, this,
            [this, connection](bool clean, bool wasLoggedOn) {
                onEnded(connection, clean, wasLoggedOn);
            });
    connect(connection, &DabServerConnection::finished, this, [this, connection] {
        m_connections.removeOne(connection);
        // finished is emitted from inside the connection's own methods, so the object must outlive
        // this handler.
        connection->deleteLater();
    });
}

// With two clients on one service, the first to leave raises no default text because
// serviceHasClient() finds the second; when that one leaves too, the text is raised. The leaving
// client does not count itself, as its phase is already Ending when ended is raised.
void DabServerControl::onEnded(DabServerConnection* connection, bool clean, bool wasLoggedOn) {
    if (!wasLoggedOn)
        return;
    const QString name = connection->serviceName();
    if (clean)
        emit ClientConnectionChanged(name, false, connection->address(), connection->clientName());
    else
        emit ClientDisconnected(name);
    const Service* service = findService(name);
    if (service && !service->defaultText.isEmpty() && !serviceHasClient(name))
        emit TextReceived2(name, service->defaultText);
}

// The pointer leads into m_services and holds only until that list changes, so look it up afresh
// instead of keeping it. A later service with the same login name is not found here, though it
// keeps its number.
const DabServerControl::Service* DabServerControl::findService(const QString& loginName) const {
    for (const Service& service : m_services) {
        if (service.loginName == loginName)
            return &service;
    }
    return nullptr;
}

bool DabServerControl::serviceHasClient(const QString& loginName) const {
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [&loginName](const DabServerConnection* c) {
                           return c->isLoggedOn() && c->serviceName() == loginName;
                       });
}
