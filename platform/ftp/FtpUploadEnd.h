#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QSocketNotifier;

// The end of an upload, waited for on the event loop. Once it has sent the
// last data, the client library would wait for the server's final reply
// (226) without the event loop; so the session holds the upload back before
// that (paused) and hands its end here. The data connection's sending side
// is shut down, so the server sees the end of the file, and the control
// connection is watched until a final reply is there to be read in full (or
// the connection has ended). Then `replyThere` is called: the library may go
// on, and finds the reply at once. The watch wakes only when bytes arrive:
// after part of a reply, only once more than that part is there.
class FtpUploadEnd {
public:
    FtpUploadEnd(long long controlSocket, long long dataSocket, std::function<void()> replyThere);
    ~FtpUploadEnd();
    FtpUploadEnd(const FtpUploadEnd&) = delete;
    FtpUploadEnd& operator=(const FtpUploadEnd&) = delete;

    // Looks at the control connection again.
    void check();
    bool ReplyThere() const { return m_replyThere; }
    // Bytes of the file the data connection has not yet delivered (sent and
    // acknowledged); 0 when it cannot tell.
    int UnsentBytes() const;
    // Milliseconds since the server last acknowledged data on the data
    // connection; 0 when it cannot tell.
    qint64 MsSinceAcknowledged() const;

private:
    void look();
    // Lets the control connection's watch wake only once more than `bytes`
    // wait there (0: any); false when that could not be set.
    bool wakeAbove(int bytes);

    long long m_control;
    long long m_data;
    std::function<void()> m_onReplyThere;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_replyThere = false;
    bool m_raisedMark = false;
};
