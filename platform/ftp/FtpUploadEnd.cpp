#include "platform/ftp/FtpUploadEnd.h"

#include "platform/ftp/FtpReplyTracker.h"

#include <QSocketNotifier>

#include <cerrno>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

enum class ControlState { Nothing, PartOfAReply, ReplyThere };

// What waits on the control connection (and how many bytes of it). The
// reply is there when a whole reply waits, or when the connection has ended
// (closed, or failed): the client library then reads it, or reports the
// end, without waiting.
ControlState Look(int socket, int& waiting) {
    char bytes[4096];
    waiting = 0;
    const ssize_t got = ::recv(socket, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0) {
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                   ? ControlState::Nothing
                   : ControlState::ReplyThere;
    }
    // A reply longer than we look at: the library reads on from there.
    if (got == 0 || got == ssize_t(sizeof bytes))
        return ControlState::ReplyThere;
    waiting = int(got);
    FtpReplyTracker reply;
    reply.replyReceived(QByteArray(bytes, got));
    return reply.lastReplyCode() != 0 ? ControlState::ReplyThere : ControlState::PartOfAReply;
}

} // namespace

FtpUploadEnd::FtpUploadEnd(long long controlSocket, long long dataSocket,
                           std::function<void()> replyThere)
    : m_control(controlSocket), m_data(dataSocket), m_onReplyThere(std::move(replyThere)),
      m_notifier(std::make_unique<QSocketNotifier>(qintptr(controlSocket), QSocketNotifier::Read)) {
    // Whatever is still queued goes out before the end of the connection.
    ::shutdown(int(m_data), SHUT_WR);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { look(); });
}

FtpUploadEnd::~FtpUploadEnd() {
    // The library reads on from this connection as usual.
    wakeAbove(0);
}

void FtpUploadEnd::check() {
    if (!m_replyThere)
        look();
}

void FtpUploadEnd::look() {
    if (m_replyThere)
        return;
    int waiting = 0;
    const ControlState state = Look(int(m_control), waiting);
    if (state == ControlState::Nothing)
        return;
    if (state == ControlState::PartOfAReply) {
        // What is there stays there (it is only peeked at), so the watch
        // would wake again at once: it wakes when more has come. (Should
        // the mark not take, it sleeps; the time limit ends the wait.)
        if (!wakeAbove(waiting))
            m_notifier->setEnabled(false);
        return;
    }
    wakeAbove(0);
    m_notifier->setEnabled(false);
    m_replyThere = true;
    m_onReplyThere();
}

bool FtpUploadEnd::wakeAbove(int bytes) {
    if (bytes == 0 && !m_raisedMark)
        return true;
    // The mark on received bytes that makes the socket readable; the end of
    // the connection makes it readable whatever the mark.
    const int mark = bytes + 1;
    const bool set = ::setsockopt(int(m_control), SOL_SOCKET, SO_RCVLOWAT, &mark, sizeof mark) == 0;
    m_raisedMark = set && bytes > 0;
    return set;
}

int FtpUploadEnd::UnsentBytes() const {
    int unsent = 0;
    if (::ioctl(int(m_data), SIOCOUTQ, &unsent) != 0)
        return 0;
    return unsent;
}

qint64 FtpUploadEnd::MsSinceAcknowledged() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(int(m_data), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return 0;
    return qint64(info.tcpi_last_ack_recv);
}
