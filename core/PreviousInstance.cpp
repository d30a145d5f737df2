/*
 * Asks a copy already listening on the local socket to show itself, or else makes this copy the
 * listener. activatePrevious tries to connect first, then clears the name and listens, and
 * connects once more if the name was taken in between. m_server is non-null only while this copy
 * listens.
 */
#include "core/PreviousInstance.h"

#include "core/AppInfo.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
const QByteArray kShowRequest = QByteArrayLiteral("SHOW\n");
// Applies to each wait, so one askRunningCopy can block for up to two seconds.
constexpr int kTimeoutMs = 1000;
} // namespace

PreviousInstance& PreviousInstance::instance() {
    static PreviousInstance self;
    return self;
}

QString PreviousInstance::serverName() {
    return QStringLiteral("tolvane-%1-%2").arg(AppInfo::FileName).arg(::getuid());
}

bool PreviousInstance::askRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(kShowRequest);
    // Sends the request before the socket goes out of scope. The result is not tested: a
    // connection alone counts as a found copy.
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool PreviousInstance::listen() {
    if (m_server)
        return true;
    auto* server = new QLocalServer(this);
    // Must come before listen, which creates the socket with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName())) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith(kShowRequest.trimmed()))
                    emit showRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    m_server = server;
    return true;
}

bool PreviousInstance::activatePrevious() {
    // A listening copy would otherwise connect to its own socket and take itself for another.
    if (m_server)
        return false;
    if (askRunningCopy())
        return true;
    // Nobody answered: a name left by a copy that died is stale.
    QLocalServer::removeServer(serverName());
    if (listen())
        return false;
    // Another copy started at the same moment and took the name.
    return askRunningCopy();
}

void PreviousInstance::release() {
    delete m_server;
    m_server = nullptr;
}

bool ActivatePreviousInstance() {
    return PreviousInstance::instance().activatePrevious();
}
