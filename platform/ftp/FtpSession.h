#pragma once

#include "platform/ftp/FtpReplyTracker.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <set>

class CurlEventDriver;
class QIODevice;

// Time limits of the waits of an FTP session, in seconds.
struct FtpTimeLimits {
    // Reaching the server (or proxy) and its greeting.
    int connectSeconds = 10;
    // Waiting for the reply to any one command (the log-on's included), and
    // for the server to connect back in active mode.
    int responseSeconds = 15;
    // A data transfer that makes no progress for this long fails.
    int stallSeconds = 15;
};

struct FtpSessionSettings {
    QString server;
    quint16 port = 21;
    // An empty user name logs in anonymously.
    QString userName;
    QString password;
    // "host:port" of an HTTP proxy that the session tunnels through (HTTP
    // CONNECT, for the control and the data connections); "" for a direct
    // connection. Proxies named in the environment are never used.
    QString proxy;
    // Passive mode (the client opens the data connections); off: active mode,
    // the server connects back.
    bool passive = true;
    // Sent to a proxy as the client's name.
    QString agentName;
    FtpTimeLimits limits;
};

// One FTP login kept for a whole update run: one control connection, reused
// by every call until Close(). When the server drops the connection in
// between, the next call logs in again with the same settings.
//
// Remote names are server-side paths, relative to the login directory unless
// they begin with "/"; they travel as windows-1252 bytes. A name that holds a
// line break or a NUL is refused, so a name can never add a command.
//
// Every call is a coroutine: it returns to the event loop while it waits
// (CurlEventDriver), so the rest of the program goes on, and its caller
// resumes when it is done, or when a time limit of FtpTimeLimits ends it. A
// time limit that ends a call ends the session too: its connection is
// closed, IsOpen() turns false, and every later call fails at once with the
// same cause in LastResponse() ("no greeting from the FTP server within
// 10 s"), so that one silent server is never waited for twice, nor logged on
// to again, before the next Open(). When the program is closing
// (CancelAllWaits) a call in progress ends within moments the same way,
// without QUIT, and no new one starts.
//
// One call at a time: a call made while another call of the session still
// waits fails at once and changes nothing (Close() excepted, which ends the
// session and with it the waiting call). A session destroyed while a call
// waits closes its connection; the waiting call then resumes with failure
// and touches nothing of the session. What a call is handed by reference (an
// upload's source) must outlive the call.
//
// Nothing here writes a log; the password is never kept anywhere but in the
// settings and the client library.
class FtpSession {
public:
    enum class UploadResult {
        Done,
        NotOpen,         // no open session, a name that is refused, or another
                         // call of the session still waiting
        LocalReadFailed, // reading the local data failed
        LocalDataEnded,  // the local data ended before the announced length
        Cancelled,       // the block callback asked to stop
        TransferFailed,  // the server refused the file or the transfer broke
    };

    // Called after every block handed over for sending, with the bytes handed
    // over so far; returning false stops the upload (UploadResult::Cancelled).
    using BlockCallback = std::function<bool(qint64 bytesSent)>;

    static constexpr qint64 kDefaultBlockSize = 2048;

    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Connects and logs in. True when the server accepted the login; on
    // failure the session stays closed and LastResponse() tells why.
    QCoro::Task<bool> Open(FtpSessionSettings settings);
    // Logs out (waiting at most kQuitSeconds for the server) and closes the
    // connection; harmless when not open. Without QUIT when the program is
    // closing or another call still waits (that call fails). Destroying an
    // open session closes its connection without logging out.
    QCoro::Task<> Close();
    bool IsOpen() const { return m_curl != nullptr; }
    // Ends the session at once, without QUIT and without a cause: for its
    // owner that goes away or stops. A call waiting fails (it resumes from
    // the event loop) and counts as no time limit; LastResponse() keeps what
    // it was. Harmless when not open.
    void Abandon();

    static constexpr int kQuitSeconds = 2;

    // Sends `length` bytes read from `source` to the remote file, in blocks of
    // at most `blockSize` bytes, reading each block just before it is sent.
    // The upload ends once at least `length` bytes are sent (a source that
    // grew is sent up to the end of the block that passes `length`). A source
    // that yields no more bytes before `length` is reached ends the upload
    // with LocalDataEnded; what was sent stays on the server. A length of 0
    // creates an empty remote file.
    QCoro::Task<UploadResult> Upload(QString remoteName, QIODevice& source, qint64 length,
                                     BlockCallback afterBlock = {},
                                     qint64 blockSize = kDefaultBlockSize);

    // True when the server knows a file of that name (it answers its size).
    QCoro::Task<bool> Exists(QString remoteName);

    enum class RenameResult {
        Renamed,
        SourceRefused, // RNFR refused: no such file, or no right to it
        TargetRefused, // RNFR accepted, RNTO refused (some servers never
                       // rename over an existing file)
        Failed,        // no open session, a refused name, no answer
    };
    // RNFR/RNTO, telling which of the two the server refused.
    QCoro::Task<RenameResult> TryRename(QString oldName, QString newName);
    // RNFR/RNTO; true when the server accepted both.
    QCoro::Task<bool> Rename(QString oldName, QString newName);
    // DELE; true when the server deleted the file.
    QCoro::Task<bool> Delete(QString remoteName);

    // The server's last reply (all its lines, joined by CR LF). When a call
    // failed and that reply is no refusal (no connection, a time limit, a
    // broken data connection), what failed instead.
    QString LastResponse() const { return m_lastResponse; }
    // What made the last call fail (the time limit that ended the session,
    // or the client library's description); "" after success.
    QString LastError() const { return m_lastError; }
    // True when a time limit ended the session (the peer went silent), as
    // opposed to a refusal or a broken connection; until the next Open().
    bool TimedOut() const { return m_timedOut; }
    // Connections opened since Open() (1 while the first one holds).
    int ConnectionsMade() const { return m_replies.greetings(); }

private:
    // Runs one request on the session's handle, waiting on the event loop
    // within the time limits, and keeps what it said. After it the session
    // may be gone: callers look at their copy of m_alive first.
    QCoro::Task<bool> perform();
    // While perform() waits: the cause when a time limit has passed or the
    // program is closing; otherwise "", and `msLeft` (when given) is set to
    // the time until the next limit passes unless the connection shows a
    // sign of life first.
    QString overdueCause(qint64* msLeft = nullptr) const;
    // True while a call waits on the event loop.
    bool busy() const;
    // Ends the session at once, without QUIT (after a time limit: the server
    // is silent); `cause` becomes the last response unless empty.
    void abandon(const QString& cause);
    // Sends raw commands on the control connection, transferring nothing.
    QCoro::Task<bool> sendCommands(QList<QByteArray> commands);
    // After the last data of an upload: the wait for the final reply on the
    // event loop begins; false when the connections cannot be told apart.
    bool beginUploadEnd();
    // While perform() waits: moves that wait on.
    void watchUploadEnd();
    void setBaseUrl();
    void setRemoteUrl(const QByteArray& remoteName);

    struct UploadState;
    struct Callbacks;
    friend struct Callbacks;

    // The request perform() is waiting for: when it began, and when the
    // connection last showed a sign of life (a command, a reply, data).
    struct Watch {
        QElapsedTimer clock;
        qint64 lastActivityMs = 0;
        int greetingsAtStart = 0;
        bool commandSent = false;
        bool dataFinished = false;
        // After the last data of an upload: what the data connection had
        // not yet delivered when last looked at.
        int unsentBytes = 0;
    };

    // False once the session is destroyed; a call's frame keeps a copy.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<CurlEventDriver> m_driver;
    void* m_curl = nullptr;
    Watch m_watch;
    FtpSessionSettings m_settings;
    FtpReplyTracker m_replies;
    QString m_lastResponse;
    QString m_lastError;
    bool m_timedOut = false;
    // True while perform() waits on the event loop.
    bool m_waiting = false;
    UploadState* m_upload = nullptr;
    // The sockets the client library holds open (connections it keeps).
    std::set<long long> m_sockets;
    // The socket the library opened or accepted last (during perform()).
    long long m_newestSocket = -1;
    char m_errorBuffer[256] = {};
};
