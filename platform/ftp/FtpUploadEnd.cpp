#include "platform/ftp/FtpUploadEnd.h"

#include "platform/ftp/FtpReplyTracker.h"

#include <QSocketNotifier>

#include <cerrno>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

enum class ControlState { Nothing, PartOfAReply, ReplyThere };

// What waits on the control connection. The reply is there when a whole
// reply waits, or when the connection has ended (closed, or failed): the
// client library then reads it, or reports the end, without waiting.
ControlState Look(int socket) {
    char bytes[4096];
    const ssize_t got = ::recv(socket, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0) {
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                   ? ControlState::Nothing
                   : ControlState::ReplyThere;
    }
    // A reply longer than we look at: the library reads on from there.
    if (got == 0 || got == ssize_t(sizeof bytes))
        return ControlState::ReplyThere;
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

FtpUploadEnd::~FtpUploadEnd() = default;

void FtpUploadEnd::check() {
    if (!m_replyThere)
        look();
}

void FtpUploadEnd::look() {
    if (m_replyThere)
        return;
    const ControlState state = Look(int(m_control));
    if (state == ControlState::Nothing)
        return;
    if (state == ControlState::PartOfAReply) {
        // The notifier would fire again at once; check() looks again later.
        m_notifier->setEnabled(false);
        return;
    }
    m_notifier->setEnabled(false);
    m_replyThere = true;
    m_onReplyThere();
}

int FtpUploadEnd::UnsentBytes() const {
    int unsent = 0;
    if (::ioctl(int(m_data), SIOCOUTQ, &unsent) != 0)
        return 0;
    return unsent;
}
