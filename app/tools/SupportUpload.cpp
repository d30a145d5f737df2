#include "app/tools/SupportUpload.h"

#include "platform/Wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <coroutine>
#include <mutex>

namespace {

constexpr long kConnectTimeoutSeconds = 20;
constexpr long kStalledSeconds = 60;
// How often the transfer is driven, and how often its progress is reported.
constexpr int kStepMs = 10;
constexpr int kProgressIntervalMs = 100;
// What one step may send: enough that the steps never hold the upload back.
constexpr long kUploadBufferBytes = 512 * 1024;

// One transfer's libcurl handles, driven without ever waiting and freed
// together, on the thread that made them.
class Transfer {
public:
    explicit Transfer(const SupportUploadRequest& request)
        : m_url(request.address.trimmed().toUtf8()),
          m_filePath(QFile::encodeName(request.filePath)),
          m_fileName(QFileInfo(request.filePath).fileName().toUtf8()),
          m_email(request.senderEmail.toUtf8()), m_customer(request.customerName.toUtf8()),
          m_reference(request.reference.toUtf8()) {}

    ~Transfer() {
        if (m_multi && m_easy)
            curl_multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            curl_easy_cleanup(m_easy);
        curl_mime_free(m_form);
        curl_slist_free_all(m_headers);
        if (m_multi)
            curl_multi_cleanup(m_multi);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sets the request up; false (the outcome says why) when it cannot start.
    bool Start() {
        m_multi = curl_multi_init();
        m_easy = curl_easy_init();
        if (!m_multi || !m_easy)
            return Fail(CURLE_FAILED_INIT);
        m_form = curl_mime_init(m_easy);
        AddField("email", m_email);
        AddField("customer", m_customer);
        AddField("reference", m_reference);
        curl_mimepart* file = curl_mime_addpart(m_form);
        curl_mime_name(file, "file");
        curl_mime_filedata(file, m_filePath.constData());
        curl_mime_filename(file, m_fileName.constData());
        curl_mime_type(file, "application/zip");

        curl_easy_setopt(m_easy, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, m_form);
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
        curl_easy_setopt(m_easy, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &DiscardAnswer);
        curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(m_easy, CURLOPT_PROXY, ""); // straight to the service
        // A name still being looked up when the upload ends is left to its
        // resolver thread instead of being waited for.
        curl_easy_setopt(m_easy, CURLOPT_QUICK_EXIT, 1L);
        // The body follows at once, without waiting for a "100 Continue".
        m_headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
            return Fail(CURLE_FAILED_INIT);
        return true;
    }

    // Does what the transfer can do now without waiting; true once it ended.
    bool Step() {
        if (m_done)
            return true;
        int running = 0;
        const CURLMcode code = curl_multi_perform(m_multi, &running);
        if (code != CURLM_OK) {
            qstrncpy(m_error, curl_multi_strerror(code), sizeof m_error);
            Fail(CURLE_FAILED_INIT);
            return true;
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
                m_result = message->data.result;
                curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &m_status);
                m_done = true;
            }
        }
        return m_done;
    }

    float Percent() const {
        curl_off_t sent = 0;
        curl_off_t total = 0;
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &total);
        return total > 0 ? float(double(sent) * 100.0 / double(total)) : 0;
    }

    SupportUploadOutcome Outcome() const {
        switch (m_result) {
        case CURLE_OK: {
            const qint32 code = SupportResultOfHttpStatus(m_status);
            if (code != SupportSendFailed)
                return {code, QString()};
            return {code,
                    QStringLiteral("The support service answered with status %1").arg(m_status)};
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return {SupportNoConnection, QString()};
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {SupportDestinationUnreadable, QString()};
        default:
            break;
        }
        const QString detail = QString::fromLocal8Bit(m_error).trimmed();
        return {SupportSendFailed,
                detail.isEmpty() ? QString::fromLocal8Bit(curl_easy_strerror(m_result)) : detail};
    }

private:
    static size_t DiscardAnswer(char*, size_t size, size_t count, void*) { return size * count; }

    void AddField(const char* name, const QByteArray& value) {
        curl_mimepart* part = curl_mime_addpart(m_form);
        curl_mime_name(part, name);
        curl_mime_data(part, value.constData(), size_t(value.size()));
    }

    bool Fail(CURLcode result) {
        m_result = result;
        m_done = true;
        return false;
    }

    QByteArray m_url;
    QByteArray m_filePath;
    QByteArray m_fileName;
    QByteArray m_email;
    QByteArray m_customer;
    QByteArray m_reference;

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_mime* m_form = nullptr;
    curl_slist* m_headers = nullptr;
    CURLcode m_result = CURLE_OK;
    long m_status = 0;
    bool m_done = false;
    char m_error[CURL_ERROR_SIZE] = {};
};

// Suspends the upload until its clock ticks or its stop is ended, whichever
// comes first; either resumes it at once.
class NextStep {
public:
    NextStep(QTimer& clock, SupportUploadStop* stop) : m_clock(clock), m_stop(stop) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> upload) {
        const auto resume = [this, upload] {
            QObject::disconnect(m_tick);
            QObject::disconnect(m_end);
            upload.resume();
        };
        m_tick = QObject::connect(&m_clock, &QTimer::timeout, &m_clock, resume);
        if (m_stop)
            m_end = QObject::connect(m_stop, &SupportUploadStop::ended, m_stop, resume);
    }
    void await_resume() const noexcept {}

private:
    QTimer& m_clock;
    SupportUploadStop* m_stop;
    QMetaObject::Connection m_tick;
    QMetaObject::Connection m_end;
};

bool IsLoopback(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

void SupportUploadStop::End() {
    m_ended = true;
    emit ended();
}

bool SupportUploadAddressUsable(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("https") ||
           (scheme == QStringLiteral("http") && IsLoopback(url.host()));
}

qint32 SupportResultOfHttpStatus(long status) {
    if (status >= 200 && status <= 299)
        return SupportSent;
    switch (status) {
    case 422:
        return SupportInvalidEmail;
    case 403:
        return SupportEmailBlocked;
    case 423:
        return SupportSenderBlocked;
    default:
        return SupportSendFailed;
    }
}

QCoro::Task<SupportUploadOutcome> RunSupportUpload(SupportUploadRequest request,
                                                   std::function<bool(float percent)> progress,
                                                   QPointer<SupportUploadStop> stop) {
    if (!SupportUploadAddressUsable(request.address))
        co_return SupportUploadOutcome{SupportDestinationUnreadable, QString()};
    if (!QFileInfo(request.filePath).isFile())
        co_return SupportUploadOutcome{SupportSendFailed,
                                       QStringLiteral("The Support File could not be read")};
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // A stop that was handed over and then went away ends the upload too.
    const bool stoppable = !stop.isNull();
    const auto stopped = [&] {
        return WaitsCancelled() || (stoppable && (!stop || stop->Ended()));
    };
    const SupportUploadOutcome ended{SupportSendEnded, QString()};
    if (stopped())
        co_return ended;

    Transfer transfer(request);
    if (!transfer.Start())
        co_return transfer.Outcome();
    QTimer clock;
    clock.setInterval(kStepMs);
    clock.start();
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    while (!transfer.Step()) {
        if (stopped())
            co_return ended;
        if (sinceProgress.elapsed() >= kProgressIntervalMs) {
            sinceProgress.restart();
            // The handler may stop the upload either way.
            if ((progress && progress(transfer.Percent())) || stopped())
                co_return ended;
        }
        const WaitInProgress counted;
        co_await NextStep(clock, stop.data());
    }
    co_return transfer.Outcome();
}
