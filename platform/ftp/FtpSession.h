#pragma once

#include "platform/ftp/FtpReplyTracker.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// Time limits of every blocking call of an FTP session, in seconds.
struct FtpTimeLimits {
    // Reaching the server (or proxy), its greeting and the login.
    int connectSeconds = 30;
    // Waiting for any one reply of the server, and for the server to connect
    // back in active mode.
    int responseSeconds = 60;
    // A transfer that moves less than one byte per second for this long fails.
    int stallSeconds = 60;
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
// Every call blocks until done or until a time limit of FtpTimeLimits ends it.
// Nothing here writes a log; the password is never kept anywhere but in the
// settings and the client library.
class FtpSession {
public:
    enum class UploadResult {
        Done,
        NotOpen,         // no open session, or a name that is refused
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
    bool Open(const FtpSessionSettings& settings);
    // Logs out and closes the connection; harmless when not open.
    void Close();
    bool IsOpen() const { return m_curl != nullptr; }

    // Sends `length` bytes read from `source` to the remote file, in blocks of
    // at most `blockSize` bytes, reading each block just before it is sent.
    // The upload ends once at least `length` bytes are sent (a source that
    // grew is sent up to the end of the block that passes `length`). A source
    // that yields no more bytes before `length` is reached ends the upload
    // with LocalDataEnded; what was sent stays on the server. A length of 0
    // creates an empty remote file.
    UploadResult Upload(const QString& remoteName, QIODevice& source, qint64 length,
                        const BlockCallback& afterBlock = {}, qint64 blockSize = kDefaultBlockSize);

    // True when the server knows a file of that name (it answers its size).
    bool Exists(const QString& remoteName);
    // RNFR/RNTO; true when the server accepted both.
    bool Rename(const QString& oldName, const QString& newName);
    // DELE; true when the server deleted the file.
    bool Delete(const QString& remoteName);

    // The server's last reply (all its lines, joined by CR LF). When a call
    // failed before the server answered anything (no connection, a time
    // limit), the client library's description of the failure instead.
    QString LastResponse() const { return m_lastResponse; }
    // The client library's description of the last failure; "" after success.
    QString LastError() const { return m_lastError; }
    // Connections opened since Open() (1 while the first one holds).
    int ConnectionsMade() const { return m_replies.greetings(); }

private:
    // Runs one request on the session's handle and keeps what it said.
    bool perform();
    // Sends raw commands on the control connection, transferring nothing.
    bool sendCommands(const QList<QByteArray>& commands);
    void setBaseUrl();
    void setRemoteUrl(const QByteArray& remoteName);

    struct UploadState;
    struct Callbacks;
    friend struct Callbacks;

    void* m_curl = nullptr;
    FtpSessionSettings m_settings;
    FtpReplyTracker m_replies;
    QString m_lastResponse;
    QString m_lastError;
    UploadState* m_upload = nullptr;
    char m_errorBuffer[256] = {};
};
