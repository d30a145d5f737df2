#include "platform/ftp/FtpSession.h"

#include "platform/Cp1252.h"
#include "platform/Wait.h"
#include "platform/ftp/CurlEventDriver.h"
#include "platform/ftp/FtpUploadEnd.h"

#include <QIODevice>

#include <curl/curl.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void InitialiseClientLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A name that may travel in a command line or a URL: no line break, no NUL.
bool IsSendableName(const QByteArray& name) {
    return !name.isEmpty() && !name.contains('\r') && !name.contains('\n') && !name.contains('\0');
}

// A host name or address: nothing that would change the meaning of the URL.
bool IsSendableHost(const QString& host) {
    if (host.isEmpty())
        return false;
    for (const QChar ch : host) {
        if (ch.unicode() <= 0x20 || QStringLiteral("/\\@?#%").contains(ch))
            return false;
    }
    return true;
}

// The path of an ftp URL for a server-side name. The client is told never to
// change directory, so it sends the decoded path as it stands in STOR; a
// leading "/" is encoded so that it stays part of the name (an absolute path).
QByteArray EncodedPath(const QByteArray& name) {
    QByteArray path;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char ch = name.at(i);
        if (ch == '/' && i > 0)
            path.append('/');
        else
            path.append(QByteArray(1, ch).toPercentEncoding());
    }
    return path;
}

// The client library's own time limits stay behind ours, as a second line:
// ours end a wait first and say what was waited for.
constexpr long kLibraryLimitMarginSeconds = 5;

// True when one of the sockets is connected with nothing to read: a kept
// connection the server has neither closed nor written to since.
bool HoldsQuietConnection(const std::set<long long>& sockets) {
    for (const long long socket : sockets) {
        pollfd state{int(socket), POLLIN, 0};
        if (::poll(&state, 1, 0) == 0)
            return true;
    }
    return false;
}

// The cause a call ends with when the program is closing.
const QString kClosingCause = QStringLiteral("the FTP transfer ended: the program is closing");

QString Seconds(int seconds) {
    return QString::number(seconds) + QStringLiteral(" s");
}

} // namespace

struct FtpSession::UploadState {
    QIODevice& source;
    qint64 length;
    qint64 blockSize;
    const BlockCallback& afterBlock;
    qint64 sent = 0;
    bool cancelled = false;
    UploadResult failure = UploadResult::Done;
    // After the last data: the wait for the server's final reply.
    std::unique_ptr<FtpUploadEnd> end{};
};

struct FtpSession::Callbacks {
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* session = static_cast<FtpSession*>(self);
        // Commands are kept by their verb only (a PASS line never gets further).
        if (type == CURLINFO_HEADER_OUT)
            session->m_replies.commandSent(QByteArray(data, qsizetype(size)));
        else if (type == CURLINFO_HEADER_IN)
            session->m_replies.replyReceived(QByteArray(data, qsizetype(size)));
        if (type == CURLINFO_HEADER_OUT || type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_OUT)
            session->m_watch.lastActivityMs = session->m_watch.clock.elapsed();
        return 0;
    }

    static size_t read(char* buffer, size_t size, size_t count, void* self) {
        auto* session = static_cast<FtpSession*>(self);
        UploadState* state = session->m_upload;
        if (state == nullptr || state->cancelled)
            return CURL_READFUNC_ABORT;
        session->m_watch.lastActivityMs = session->m_watch.clock.elapsed();
        if (state->sent >= state->length) {
            session->m_watch.dataFinished = true;
            // Held back until the final reply is there (the library would
            // wait for it without the event loop), then ended.
            if (state->end == nullptr && session->beginUploadEnd())
                return CURL_READFUNC_PAUSE;
            return (state->end == nullptr || state->end->ReplyThere()) ? 0 : CURL_READFUNC_PAUSE;
        }
        const qint64 room = qint64(std::min<size_t>(size * count, 1 << 30));
        const qint64 got = state->source.read(buffer, std::min(state->blockSize, room));
        if (got < 0) {
            state->failure = UploadResult::LocalReadFailed;
            return CURL_READFUNC_ABORT;
        }
        if (got == 0) {
            // The source shrank after its length was taken: stop, never spin.
            state->failure = UploadResult::LocalDataEnded;
            return CURL_READFUNC_ABORT;
        }
        state->sent += got;
        if (state->afterBlock && !state->afterBlock(state->sent))
            state->cancelled = true;
        return size_t(got);
    }

    // Every socket the client library opens and closes passes here, so the
    // session knows which are open.
    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address) {
        const curl_socket_t socket =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket != CURL_SOCKET_BAD) {
            static_cast<FtpSession*>(self)->m_sockets.insert(socket);
            static_cast<FtpSession*>(self)->m_newestSocket = socket;
        }
        return socket;
    }
    // A data connection the server made (active mode) is accepted, not
    // opened; it is closed by the library without closeSocket.
    static int socketOptions(void* self, curl_socket_t socket, curlsocktype purpose) {
        if (purpose == CURLSOCKTYPE_ACCEPT)
            static_cast<FtpSession*>(self)->m_newestSocket = socket;
        return CURL_SOCKOPT_OK;
    }
    static int closeSocket(void* self, curl_socket_t socket) {
        static_cast<FtpSession*>(self)->m_sockets.erase(socket);
        return ::close(socket);
    }
};

FtpSession::FtpSession() {
    InitialiseClientLibrary();
}

FtpSession::~FtpSession() {
    // A call still waiting resumes later, finds this false and touches
    // nothing. No QUIT here: a destructor does not wait for events.
    *m_alive = false;
    if (IsOpen())
        abandon(QString());
}

bool FtpSession::busy() const {
    return m_waiting;
}

QCoro::Task<bool> FtpSession::Open(FtpSessionSettings settings) {
    if (busy())
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    co_await Close();
    if (!*alive || busy())
        co_return false;
    m_settings = settings;
    m_replies = FtpReplyTracker();
    m_lastResponse.clear();
    m_lastError.clear();
    m_timedOut = false;
    if (WaitsCancelled()) {
        m_lastError = m_lastResponse = kClosingCause;
        co_return false;
    }
    if (!IsSendableHost(settings.server)) {
        m_lastError = m_lastResponse = QStringLiteral("Invalid FTP server name");
        co_return false;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        m_lastError = m_lastResponse = QStringLiteral("The FTP client could not start");
        co_return false;
    }
    m_curl = curl;
    m_driver = std::make_unique<CurlEventDriver>();

    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Callbacks::debug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Callbacks::read);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Callbacks::openSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Callbacks::closeSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &Callbacks::socketOptions);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);

    if (!settings.userName.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, Cp1252::encode(settings.userName).constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, Cp1252::encode(settings.password).constData());
    }
    // "" switches off any proxy the environment names.
    const QByteArray proxy =
        settings.proxy.isEmpty() ? QByteArray() : "http://" + Cp1252::encode(settings.proxy);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, settings.proxy.isEmpty() ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, Cp1252::encode(settings.agentName).constData());
    curl_easy_setopt(curl, CURLOPT_FTPPORT, settings.passive ? nullptr : "-");
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));

    // Our own limits (overdueCause) end every wait; these only back them up.
    // The connect limit of the client library covers the whole log-on.
    const FtpTimeLimits& limits = settings.limits;
    const long margin = kLibraryLimitMarginSeconds;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     long(limits.connectSeconds + limits.responseSeconds) + margin);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(limits.responseSeconds) + margin);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS,
                     (long(limits.responseSeconds) + margin) * 1000L);
    // No low-speed limit: the library would look at it on a one-second
    // timer while a peer is silent; the stall limit of ours covers it.
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);

    // Log in now, so that a wrong server or password shows at once.
    setBaseUrl();
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    const bool loggedOn = co_await perform();
    if (!loggedOn) {
        // (A time limit has closed the session already.)
        if (*alive && IsOpen())
            abandon(QString());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> FtpSession::Close() {
    if (m_curl == nullptr)
        co_return;
    // Log out, briefly, and only on a connection that is still there (never
    // log on just to log off); not while another call waits, nor when the
    // program is closing.
    if (!busy() && !WaitsCancelled() && HoldsQuietConnection(m_sockets)) {
        const std::shared_ptr<bool> alive = m_alive;
        m_settings.limits.connectSeconds = kQuitSeconds;
        m_settings.limits.responseSeconds = kQuitSeconds;
        const QString lastResponse = m_lastResponse;
        const QString lastError = m_lastError;
        QList<QByteArray> quit{QByteArrayLiteral("QUIT")};
        co_await sendCommands(std::move(quit));
        if (!*alive)
            co_return;
        m_lastResponse = lastResponse;
        m_lastError = lastError;
    }
    if (m_curl != nullptr)
        abandon(QString());
}

bool FtpSession::beginUploadEnd() {
    // The data connection is the one made last; the control connection is
    // the only other one the library holds open.
    const long long data = m_newestSocket;
    std::vector<long long> others;
    std::copy_if(m_sockets.begin(), m_sockets.end(), std::back_inserter(others),
                 [data](long long socket) { return socket != data; });
    if (data < 0 || others.size() != 1)
        return false;
    CURL* curl = static_cast<CURL*>(m_curl);
    m_upload->end = std::make_unique<FtpUploadEnd>(
        others.front(), data, [curl] { curl_easy_pause(curl, CURLPAUSE_CONT); });
    m_watch.unsentBytes = m_upload->end->UnsentBytes();
    return true;
}

void FtpSession::watchUploadEnd() {
    if (m_upload == nullptr || m_upload->end == nullptr)
        return;
    FtpUploadEnd& end = *m_upload->end;
    end.check();
    // Until the file has reached the server, its delivery is the progress
    // that the transfer's limit looks at; then the reply is waited for. It
    // is looked at when something happens or a limit would pass, so the
    // server's last acknowledgement tells when that progress was made.
    const int unsent = end.UnsentBytes();
    if (unsent < m_watch.unsentBytes) {
        const qint64 now = m_watch.clock.elapsed();
        m_watch.lastActivityMs =
            std::max(m_watch.lastActivityMs, now - std::min(now, end.MsSinceAcknowledged()));
    }
    m_watch.unsentBytes = unsent;
    m_watch.dataFinished = unsent == 0;
}

void FtpSession::Abandon() {
    if (m_curl != nullptr)
        abandon(QString());
}

void FtpSession::abandon(const QString& cause) {
    if (!cause.isEmpty())
        m_lastError = m_lastResponse = cause;
    CURL* curl = static_cast<CURL*>(m_curl);
    m_curl = nullptr;
    // The end of an upload in progress would hand the handle on.
    if (m_upload != nullptr)
        m_upload->end.reset();
    // The client library would say QUIT itself on a connection it still
    // keeps and wait for the answer without the event loop. Shut down, the
    // connection fails that at once and closes.
    for (const long long socket : m_sockets)
        ::shutdown(int(socket), SHUT_RDWR);
    // The driver first: its handle holds the connections (and closes them).
    m_driver.reset();
    curl_easy_cleanup(curl);
}

QCoro::Task<bool> FtpSession::perform() {
    const std::shared_ptr<bool> alive = m_alive;
    CURL* curl = static_cast<CURL*>(m_curl);
    m_replies.startRequest();
    m_errorBuffer[0] = '\0';
    m_watch = Watch();
    m_watch.clock.start();
    m_watch.greetingsAtStart = m_replies.greetings();
    m_newestSocket = -1;
    // No new wait once the program is closing.
    if (WaitsCancelled()) {
        abandon(kClosingCause);
        co_return false;
    }
    m_waiting = true;
    // Asked after every event of the transfer and at the moment the next
    // time limit would pass.
    const std::optional<int> result = co_await m_driver->Run(curl, [this] {
        watchUploadEnd();
        qint64 msLeft = -1;
        const bool overdue = !overdueCause(&msLeft).isEmpty();
        return CurlEventDriver::Verdict{overdue, msLeft};
    });
    if (!*alive)
        co_return false;
    m_waiting = false;
    // Closed while the call waited (its driver and handle are gone).
    if (!IsOpen())
        co_return false;
    if (!result) {
        m_timedOut = !WaitsCancelled();
        abandon(overdueCause());
        co_return false;
    }
    const auto code = CURLcode(*result);
    if (code == CURLE_OK)
        m_lastError.clear();
    else if (m_errorBuffer[0] != '\0')
        m_lastError = QString::fromLocal8Bit(m_errorBuffer);
    else
        m_lastError = QString::fromLatin1(curl_easy_strerror(code));
    // A failure quotes the server only when the server refused something;
    // otherwise its last reply (a greeting, "257 /") would hide the cause.
    const bool refused = m_replies.replyReceivedSinceStart() && m_replies.lastReplyCode() >= 400;
    m_lastResponse = (code == CURLE_OK || refused) ? m_replies.lastReply() : m_lastError;
    if (code == CURLE_OPERATION_TIMEDOUT)
        abandon(m_lastError);
    co_return code == CURLE_OK;
}

QString FtpSession::overdueCause(qint64* msLeft) const {
    if (WaitsCancelled())
        return kClosingCause;
    const FtpTimeLimits& limits = m_settings.limits;
    const qint64 now = m_watch.clock.elapsed();
    // Whether `limitSeconds` has passed `elapsedMs`; if not, what is left.
    const auto passed = [msLeft](qint64 elapsedMs, int limitSeconds) {
        const qint64 left = qint64(limitSeconds) * 1000 - elapsedMs;
        if (left > 0 && msLeft != nullptr)
            *msLeft = left;
        return left <= 0;
    };
    const bool connecting =
        m_replies.greetings() == m_watch.greetingsAtStart && m_replies.exchanges().isEmpty();
    if (connecting) {
        if (!passed(now, limits.connectSeconds))
            return QString();
        curl_off_t connectedAfter = 0;
        curl_easy_getinfo(static_cast<CURL*>(m_curl), CURLINFO_CONNECT_TIME_T, &connectedAfter);
        return (connectedAfter > 0 ? QStringLiteral("no greeting from the FTP server within ")
                                   : QStringLiteral("no connection to the FTP server within ")) +
               Seconds(limits.connectSeconds);
    }
    const qint64 idle = now - m_watch.lastActivityMs;
    if (m_replies.transferUnderWay() && !m_watch.dataFinished) {
        if (!passed(idle, limits.stallSeconds))
            return QString();
        return QStringLiteral("the data transfer with the FTP server made no progress for ") +
               Seconds(limits.stallSeconds);
    }
    if (!passed(idle, limits.responseSeconds))
        return QString();
    const QByteArray verb = m_replies.transferUnderWay() ? m_replies.exchanges().last().verb
                                                         : m_replies.unansweredVerb();
    if (verb.isEmpty())
        return QStringLiteral("the FTP server did not answer within ") +
               Seconds(limits.responseSeconds);
    return QStringLiteral("no reply to ") + QString::fromLatin1(verb) +
           QStringLiteral(" from the FTP server within ") + Seconds(limits.responseSeconds);
}

void FtpSession::setBaseUrl() {
    setRemoteUrl(QByteArray());
}

void FtpSession::setRemoteUrl(const QByteArray& remoteName) {
    QByteArray host = m_settings.server.toUtf8();
    if (host.contains(':') && !host.startsWith('['))
        host = '[' + host + ']';
    const QByteArray url =
        "ftp://" + host + ':' + QByteArray::number(m_settings.port) + '/' + EncodedPath(remoteName);
    curl_easy_setopt(static_cast<CURL*>(m_curl), CURLOPT_URL, url.constData());
}

QCoro::Task<FtpSession::UploadResult> FtpSession::Upload(QString remoteName, QIODevice& source,
                                                         qint64 length, BlockCallback afterBlock,
                                                         qint64 blockSize) {
    const QByteArray name = Cp1252::encode(remoteName);
    if (!IsOpen() || busy() || !IsSendableName(name) || blockSize < 1)
        co_return UploadResult::NotOpen;
    const std::shared_ptr<bool> alive = m_alive;
    CURL* curl = static_cast<CURL*>(m_curl);
    UploadState state{source, length, blockSize, afterBlock};
    m_upload = &state;
    setRemoteUrl(name);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // No announced size: the server gets what the source yields.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
    const bool sent = co_await perform();
    if (!*alive)
        co_return UploadResult::TransferFailed;
    // The handle was cleaned up if the session ended meanwhile.
    if (IsOpen())
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    m_upload = nullptr;
    state.end.reset();

    if (state.cancelled)
        co_return UploadResult::Cancelled;
    if (state.failure != UploadResult::Done)
        co_return state.failure;
    co_return sent ? UploadResult::Done : UploadResult::TransferFailed;
}

QCoro::Task<bool> FtpSession::sendCommands(QList<QByteArray> commands) {
    if (!IsOpen() || busy())
        co_return false;
    QList<QByteArray> verbs;
    curl_slist* list = nullptr;
    for (const QByteArray& command : std::as_const(commands)) {
        verbs.append(command.left(command.indexOf(' ')));
        // "*": a refused command does not end the request (nor the
        // connection); its reply code is checked below instead.
        curl_slist* longer = curl_slist_append(list, ("*" + command).constData());
        if (longer == nullptr) {
            curl_slist_free_all(list);
            co_return false;
        }
        list = longer;
    }
    const std::shared_ptr<bool> alive = m_alive;
    CURL* curl = static_cast<CURL*>(m_curl);
    setBaseUrl();
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_QUOTE, list);
    const bool performed = co_await perform();
    // The handle was cleaned up if the session ended meanwhile.
    if (*alive && IsOpen())
        curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(list);
    co_return *alive&& performed&& m_replies.lastCommandsSucceeded(verbs);
}

QCoro::Task<bool> FtpSession::Exists(QString remoteName) {
    const QByteArray name = Cp1252::encode(remoteName);
    if (!IsSendableName(name))
        co_return false;
    // Servers answer SIZE only for files, some only in binary mode.
    QList<QByteArray> commands{QByteArrayLiteral("TYPE I"), "SIZE " + name};
    co_return co_await sendCommands(std::move(commands));
}

QCoro::Task<FtpSession::RenameResult> FtpSession::TryRename(QString oldName, QString newName) {
    const QByteArray from = Cp1252::encode(oldName);
    const QByteArray to = Cp1252::encode(newName);
    if (!IsSendableName(from) || !IsSendableName(to))
        co_return RenameResult::Failed;
    const std::shared_ptr<bool> alive = m_alive;
    QList<QByteArray> commands{"RNFR " + from, "RNTO " + to};
    const bool renamed = co_await sendCommands(std::move(commands));
    if (renamed)
        co_return RenameResult::Renamed;
    if (!*alive || !IsOpen() || m_replies.lastReplyCode() < 400)
        co_return RenameResult::Failed;
    const QList<FtpReplyTracker::Exchange>& exchanges = m_replies.exchanges();
    const bool sourceTaken =
        exchanges.size() >= 2 && exchanges.at(exchanges.size() - 2).verb == "RNFR" &&
        exchanges.at(exchanges.size() - 2).code < 400 && exchanges.last().verb == "RNTO";
    co_return sourceTaken ? RenameResult::TargetRefused : RenameResult::SourceRefused;
}

QCoro::Task<bool> FtpSession::Rename(QString oldName, QString newName) {
    co_return co_await TryRename(std::move(oldName), std::move(newName)) == RenameResult::Renamed;
}

QCoro::Task<bool> FtpSession::Delete(QString remoteName) {
    const QByteArray name = Cp1252::encode(remoteName);
    if (!IsSendableName(name))
        co_return false;
    QList<QByteArray> commands{"DELE " + name};
    co_return co_await sendCommands(std::move(commands));
}
