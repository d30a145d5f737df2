/*
 * Wraps one Qt TCP socket or one listening server behind a single state, so a control is closed,
 * listening or handling one connection. Listen() announces each incoming connection by a request
 * id, and a control in StateClosed, often another one, takes it with Accept() while that signal is
 * being handled. Connect() and Accept() both lead to attach(), which routes the socket's signals
 * to the slots that set the state and emit the control's own signals. Close() and the destructor
 * go through detach(), which silences the socket first. After an error or the peer's close,
 * Close() is needed before the control can be used again.
 */
#include "platform/net/SocketControl.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <climits>

namespace {

// How long a connection we closed may take to hand over its last bytes.
constexpr int kLingerMs = 10000;

// Connections offered by listeners and not yet accepted, by request id.
// Everything runs on one thread; an entry lives only while its
// ConnectionRequest signal is being handled.
QHash<int, QPointer<QTcpSocket>>& pendingRequests() {
    // Shared by all controls, so an id announced by a listening control can be accepted by a
    // different one.
    static QHash<int, QPointer<QTcpSocket>> requests;
    return requests;
}

int nextRequestId() {
    static int id = 0;
    // Ids run from 1 to INT_MAX and then start again at 1, which avoids signed overflow and never
    // hands out 0.
    id = id == INT_MAX ? 1 : id + 1;
    return id;
}

struct ErrorText {
    int number;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {SocketControl::ErrPermissionDenied, "Permission denied"},
    {SocketControl::ErrAddressInUse, "Address already in use"},
    {SocketControl::ErrAddressNotAvailable, "Address not available on this computer"},
    {SocketControl::ErrNetworkUnreachable, "Network unreachable"},
    {SocketControl::ErrConnectionAborted, "Connection aborted"},
    {SocketControl::ErrConnectionReset, "Connection reset by the remote side"},
    {SocketControl::ErrNoBufferSpace, "No buffer space available"},
    {SocketControl::ErrTimedOut, "Connection timed out"},
    {SocketControl::ErrConnectionRefused, "Connection refused"},
    {SocketControl::ErrHostNotFound, "Host not found"},
    {SocketControl::ErrHostNotFoundTryAgain, "Host not found, try again"},
    {SocketControl::ErrWrongState, "Wrong connection state for the requested operation"},
};

// The table wins over the fallback. ErrInvalidOperation has no entry, so for that number the
// caller's text is what gets reported; a listed number such as ErrWrongState can be passed with an
// empty text.
QString describe(int number, const QString& fallback) {
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.number == number)
            return QString::fromLatin1(entry.text);
    }
    return fallback;
}

// wasConnected matters for NetworkError alone: the same Qt error means a lost connection once one
// existed, and an unreachable network before that. Errors without a counterpart become
// ErrInvalidOperation, whose text then comes from Qt.
int errorNumberOf(QAbstractSocket::SocketError error, bool wasConnected) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return SocketControl::ErrConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return SocketControl::ErrConnectionReset;
    case QAbstractSocket::HostNotFoundError:
        return SocketControl::ErrHostNotFound;
    case QAbstractSocket::SocketAccessError:
        return SocketControl::ErrPermissionDenied;
    case QAbstractSocket::SocketResourceError:
        return SocketControl::ErrNoBufferSpace;
    case QAbstractSocket::SocketTimeoutError:
        return SocketControl::ErrTimedOut;
    case QAbstractSocket::NetworkError:
        return wasConnected ? SocketControl::ErrConnectionAborted
                            : SocketControl::ErrNetworkUnreachable;
    case QAbstractSocket::AddressInUseError:
        return SocketControl::ErrAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return SocketControl::ErrAddressNotAvailable;
    default:
        return SocketControl::ErrInvalidOperation;
    }
}

// An IPv4 peer may appear as an IPv4-mapped IPv6 address on a dual-stack socket; converting it
// back gives the plain dotted form.
QString addressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

SocketControl::SocketControl(QObject* parent) : QObject(parent) {}

SocketControl::~SocketControl() {
    // Our own end: nothing is reported, but queued bytes may still leave.
    detach();
}

// A live server or socket reports the port really in use, which differs from m_localPort when that
// is 0 and the system picked one.
quint16 SocketControl::LocalPort() const {
    if (m_server)
        return m_server->serverPort();
    if (m_socket)
        return m_socket->localPort();
    return m_localPort;
}

// After Connect() this is the host as the caller wrote it, after Accept() the peer's address as
// text.
QString SocketControl::RemoteHost() const {
    return m_socket ? m_remoteHost : QString();
}

QString SocketControl::RemoteHostIP() const {
    if (!m_socket || m_socket->peerAddress().isNull())
        return QString();
    return addressText(m_socket->peerAddress());
}

quint16 SocketControl::RemotePort() const {
    return m_socket ? m_socket->peerPort() : 0;
}

qint64 SocketControl::BytesReceived() const {
    return m_socket ? m_socket->bytesAvailable() : 0;
}

qint64 SocketControl::BytesPending() const {
    return m_socket ? m_socket->bytesToWrite() : 0;
}

bool SocketControl::Listen() {
    if (m_state != StateClosed) {
        setError(ErrWrongState, QString());
        return false;
    }
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress::Any, m_localPort)) {
        // The error is read before the server that holds it is deleted.
        setError(errorNumberOf(server->serverError(), false), server->errorString());
        delete server;
        return false;
    }
    m_server = server;
    connect(server, &QTcpServer::newConnection, this, &SocketControl::onIncomingConnections);
    setState(StateListening);
    return true;
}

bool SocketControl::Connect(const QString& host, quint16 port) {
    if (m_state != StateClosed) {
        setError(ErrWrongState, QString());
        return false;
    }
    auto* socket = new QTcpSocket(this);
    if (m_localPort != 0)
        socket->bind(m_localPort);
    // Attached before connectToHost(), so that no state change or early failure of the attempt is
    // missed.
    attach(socket);
    m_remoteHost = host;
    m_wasConnected = false;
    setState(StateResolvingHost);
    socket->connectToHost(host, port);
    return true;
}

bool SocketControl::Accept(int requestID) {
    if (m_state != StateClosed) {
        setError(ErrWrongState, QString());
        return false;
    }
    // Taking the entry out is what claims the connection: onIncomingConnections() then finds
    // nothing under this id and does not abort the socket. An id that is unknown, already taken or
    // whose signal has ended yields null.
    const QPointer<QTcpSocket> socket = pendingRequests().take(requestID);
    if (!socket) {
        setError(ErrInvalidOperation, QStringLiteral("No such connection request"));
        return false;
    }
    // The socket belonged to the listening server and would be deleted with it; from here on it
    // lives as long as this control keeps it.
    socket->setParent(this);
    attach(socket);
    m_remoteHost = addressText(socket->peerAddress());
    m_wasConnected = true;
    setState(StateConnected);
    // Bytes or a close that came before the hand-over are reported now.
    QTimer::singleShot(0, this, [this, socket] {
        if (!socket || m_socket != socket)
            return;
        if (socket->bytesAvailable() > 0)
            onSocketReadyRead();
        // Checked again because a DataArrival handler may have closed the control or moved it to
        // another connection.
        if (m_socket == socket && socket->state() == QAbstractSocket::UnconnectedState &&
            m_state == StateConnected)
            onSocketDisconnected();
    });
    return true;
}

void SocketControl::Close() {
    if (m_server) {
        m_server->close();
        m_server->deleteLater(); // may be inside its own signal
        // Clearing this also ends the loop in onIncomingConnections() when a ConnectionRequest
        // handler calls Close().
        m_server = nullptr;
    }
    detach();
    m_remoteHost.clear();
    m_wasConnected = false;
    setState(StateClosed);
}

// True means that the whole array was queued, not that it was delivered; progress follows through
// SendProgress and SendComplete.
bool SocketControl::SendData(const QByteArray& bytes) {
    if (m_state != StateConnected || !m_socket) {
        setError(ErrWrongState, QString());
        return false;
    }
    return m_socket->write(bytes) == bytes.size();
}

QByteArray SocketControl::GetData(qint64 maxLength) {
    if (!m_socket)
        return QByteArray();
    // A negative maxLength reads everything buffered. Bytes left behind by a smaller read raise no
    // new DataArrival until more data comes.
    return maxLength < 0 ? m_socket->readAll() : m_socket->read(maxLength);
}

void SocketControl::attach(QTcpSocket* socket) {
    m_socket = socket;
    socket->setReadBufferSize(kReadBufferSize);
    connect(socket, &QAbstractSocket::stateChanged, this, &SocketControl::onSocketStateChanged);
    connect(socket, &QAbstractSocket::connected, this, &SocketControl::onSocketConnected);
    connect(socket, &QIODevice::readyRead, this, &SocketControl::onSocketReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &SocketControl::onSocketDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &SocketControl::onSocketError);
    connect(socket, &QIODevice::bytesWritten, this, &SocketControl::onBytesWritten);
}

// Lets go of the connection without reporting anything: queued bytes still
// go out (for a limited time), then the socket deletes itself.
void SocketControl::detach() {
    QTcpSocket* socket = m_socket;
    // Cleared first, so nothing reached from here on can still act on the old socket.
    m_socket = nullptr;
    if (!socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    QObject* keeper = QCoreApplication::instance();
    // Without an application object to own the socket, an open connection or queued bytes, there
    // is nothing to wait for and it is dropped at once.
    if (!keeper || socket->state() != QAbstractSocket::ConnectedState ||
        socket->bytesToWrite() == 0) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The application keeps it alive while it drains, even if this control
    // goes away meanwhile.
    socket->setParent(keeper);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // The socket is the timer's context, so if it drains and is deleted earlier the timer goes
    // with it.
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void SocketControl::setError(int number, const QString& description) {
    m_errorNumber = number;
    m_errorDescription = describe(number, description);
}

void SocketControl::onIncomingConnections() {
    const QPointer<SocketControl> self(this);
    const QPointer<QTcpServer> server = m_server;
    // A handler may close this control, or close it and listen again, so the loop goes on only
    // while the same server is still in place.
    while (server && server == m_server && server->hasPendingConnections()) {
        QTcpSocket* socket = server->nextPendingConnection();
        const int id = nextRequestId();
        pendingRequests().insert(id, socket);
        emit ConnectionRequest(id);
        // Accept() has removed the entry if someone took the connection, so finding it here means
        // it was refused.
        const QPointer<QTcpSocket> left = pendingRequests().take(id);
        if (left) { // nobody took it
            left->abort();
            left->deleteLater();
        }
        // The handler may have deleted this control; its members must not be touched after that.
        if (!self)
            return;
    }
}

void SocketControl::onSocketStateChanged() {
    if (!m_socket)
        return;
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState:
        setState(StateResolvingHost);
        break;
    case QAbstractSocket::ConnectingState:
        setState(StateConnecting);
        break;
    // The remaining socket states are left to the connected, disconnected and error slots, which
    // also emit signals.
    default:
        break;
    }
}

void SocketControl::onSocketConnected() {
    m_wasConnected = true;
    setState(StateConnected);
    emit Connected();
}

void SocketControl::onSocketReadyRead() {
    // Reports the total unread, not just what is new: with 100 bytes left unread and 50 arriving,
    // the signal carries 150.
    if (m_socket && m_socket->bytesAvailable() > 0)
        emit DataArrival(m_socket->bytesAvailable());
}

void SocketControl::onSocketDisconnected() {
    // Our own close detaches first, so this is the peer's close or the end of
    // a connection that failed (Error was raised before).
    if (!m_wasConnected || (m_state != StateConnected && m_state != StateError))
        return;
    // The socket stays attached, so bytes that arrived before the close can still be fetched with
    // GetData() until Close() is called.
    setState(StateClosing);
    emit Closed();
}

void SocketControl::onSocketError() {
    if (!m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // the peer's close; disconnected follows
    setError(errorNumberOf(error, m_wasConnected), m_socket->errorString());
    setState(StateError);
    emit Error(m_errorNumber, m_errorDescription);
}

// With 5000 bytes queued and 3000 written, this emits SendProgress(3000, 2000); the last 2000 give
// SendProgress(2000, 0) and then SendComplete, unless the progress handler deleted the control.
void SocketControl::onBytesWritten(qint64 bytes) {
    const QPointer<SocketControl> self(this);
    const qint64 remaining = BytesPending();
    emit SendProgress(bytes, remaining);
    if (self && remaining == 0)
        emit SendComplete();
}
