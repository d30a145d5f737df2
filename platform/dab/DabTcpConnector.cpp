/*
 * Tries a host's addresses one after another with non-blocking sockets until one connects. start()
 * fills m_addresses from a literal address or a lookup, tryNextAddress() begins an attempt, and
 * onWritable() reads its outcome, called by the notifier or by takeInReady(). Success passes the
 * descriptor on through connected; failure moves to the next address, and failed is raised when
 * none is left. One descriptor at most is held at a time.
 */
#include "platform/dab/DabTcpConnector.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int socketErrorFor(int systemError) {
    switch (systemError) {
    case ECONNREFUSED:
        return QAbstractSocket::ConnectionRefusedError;
    case ETIMEDOUT:
        return QAbstractSocket::SocketTimeoutError;
    case ENETUNREACH:
    case EHOSTUNREACH:
        return QAbstractSocket::NetworkError;
    // Other errors share this code; the description sent with failed still tells them apart.
    default:
        return QAbstractSocket::UnknownSocketError;
    }
}

// A non-blocking socket connecting to the address; -1 with errno set when it
// failed at once.
int startConnect(const QHostAddress& address, quint16 port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        // toIPv4Address() gives host byte order and has to be converted, whereas the IPv6 bytes
        // below are already in network order.
        v4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6->sin6_addr, bytes.c, sizeof bytes.c);
        v6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof *v6;
    }
    const int descriptor =
        ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    // EINPROGRESS is the normal answer of a non-blocking connect. One that succeeds at once takes
    // the same route: its socket is writable, and onWritable() then reads error 0.
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&storage), length) == 0 ||
        errno == EINPROGRESS)
        return descriptor;
    // close() may overwrite errno, which the caller reads as the reason.
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return -1;
}

} // namespace

DabTcpConnector::DabTcpConnector(QObject* parent) : QObject(parent) {}

DabTcpConnector::~DabTcpConnector() {
    cancel();
}

// A literal address that fails at once raises failed before start() returns, so receivers have to
// be connected beforehand.
void DabTcpConnector::start(const QString& host, quint16 port) {
    cancel();
    m_port = port;
    m_lastErrno = 0;
    const QHostAddress address(host);
    if (!address.isNull()) {
        m_addresses = {address};
        tryNextAddress();
        return;
    }
    m_lookupId = QHostInfo::lookupHost(host, this, &DabTcpConnector::onLookedUp);
}

void DabTcpConnector::takeInReady() {
    if (m_descriptor < 0)
        return;
    pollfd socket{m_descriptor, POLLOUT, 0};
    // poll() also reports a descriptor whose connect failed, so a positive result means an
    // outcome, not success; onWritable() tells which.
    if (::poll(&socket, 1, 0) > 0)
        onWritable();
}

void DabTcpConnector::cancel() {
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
    m_addresses.clear();
    closeDescriptor();
}

void DabTcpConnector::onLookedUp(const QHostInfo& info) {
    m_lookupId = -1;
    m_addresses = info.addresses();
    if (info.error() != QHostInfo::NoError || m_addresses.isEmpty()) {
        emit failed(QAbstractSocket::HostNotFoundError, info.errorString());
        return;
    }
    tryNextAddress();
}

void DabTcpConnector::tryNextAddress() {
    while (!m_addresses.isEmpty()) {
        const QHostAddress address = m_addresses.takeFirst();
        m_descriptor = startConnect(address, m_port);
        if (m_descriptor >= 0) {
            m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Write, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &DabTcpConnector::onWritable);
            return;
        }
        m_lastErrno = errno;
    }
    // The last error stands for the whole run: if the first address refuses and the second is
    // unreachable, NetworkError is reported.
    const int error = m_lastErrno ? m_lastErrno : ECONNREFUSED;
    emit failed(socketErrorFor(error), QString::fromLocal8Bit(std::strerror(error)));
}

void DabTcpConnector::onWritable() {
    if (m_descriptor < 0)
        return;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error == 0) {
        // The members are cleared before the signal, so that a receiver calling start() or
        // cancel() does not close the descriptor it has just been given.
        const int descriptor = m_descriptor;
        delete m_notifier;
        m_notifier = nullptr;
        m_descriptor = -1;
        emit connected(descriptor);
        return;
    }
    closeDescriptor();
    m_lastErrno = error;
    tryNextAddress();
}

void DabTcpConnector::closeDescriptor() {
    // The notifier goes before the descriptor, so it does not watch a closed number that the
    // system may hand out again.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}
