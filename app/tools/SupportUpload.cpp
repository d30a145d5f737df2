#include "app/tools/SupportUpload.h"

#include "platform/RegularFile.h"
#include "platform/Wait.h"
#include "platform/ftp/CurlEventDriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QScopeGuard>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

constexpr long kConnectTimeoutSeconds = 20;
// The shortest time between two progress reports.
constexpr qint64 kProgressIntervalMs = 100;

// One transfer's libcurl handle and form, freed together, on the thread
// that made them; the event driver runs it.
class Transfer {
public:
    explicit Transfer(const SupportUploadRequest& request)
        : m_url(request.address.trimmed().toUtf8()), m_file(request.filePath),
          m_fileName(QFileInfo(request.filePath).fileName().toUtf8()),
          m_email(request.senderEmail.toUtf8()), m_customer(request.customerName.toUtf8()),
          m_reference(request.reference.toUtf8()) {}

    ~Transfer() {
        if (m_easy)
            curl_easy_cleanup(m_easy);
        curl_mime_free(m_form);
        curl_slist_free_all(m_headers);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sets the request up; false (the outcome says why) when it cannot start.
    bool Start() {
        m_easy = curl_easy_init();
        if (!m_easy)
            return Fail(CURLE_FAILED_INIT);
        m_form = curl_mime_init(m_easy);
        AddField("email", m_email);
        AddField("customer", m_customer);
        AddField("reference", m_reference);
        // The support file is opened here, only as a regular file, and read
        // through the callbacks below.
        if (OpenRegularFile(m_file, QIODevice::ReadOnly) != RegularFileOpen::Opened)
            return Fail(CURLE_READ_ERROR);
        curl_mimepart* file = curl_mime_addpart(m_form);
        curl_mime_name(file, "file");
        curl_mime_data_cb(file, curl_off_t(m_file.size()), &ReadFilePart, &SeekFilePart, nullptr,
                          this);
        curl_mime_filename(file, m_fileName.constData());
        curl_mime_type(file, "application/zip");

        curl_easy_setopt(m_easy, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, m_form);
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &DiscardAnswer);
        curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(m_easy, CURLOPT_PROXY, ""); // straight to the service
        // A name still being looked up when the upload ends is left to its
        // resolver thread instead of being waited for.
        curl_easy_setopt(m_easy, CURLOPT_QUICK_EXIT, 1L);
        // The body follows at once, without waiting for a "100 Continue".
        m_headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        return true;
    }

    CURL* Easy() const { return m_easy; }

    // Everything sent and received so far, in bytes.
    qint64 BytesMoved() const {
        curl_off_t sent = 0;
        curl_off_t received = 0;
        long headers = 0;
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(m_easy, CURLINFO_HEADER_SIZE, &headers);
        return qint64(sent) + qint64(received) + qint64(headers);
    }

    float Percent() const {
        curl_off_t sent = 0;
        curl_off_t total = 0;
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &total);
        return total > 0 ? float(double(sent) * 100.0 / double(total)) : 0;
    }

    // The outcome of the transfer that ended with `result`.
    SupportUploadOutcome Outcome(int result) {
        m_result = CURLcode(result);
        if (m_result == CURLE_OK)
            curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &m_status);
        return Outcome();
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

    static size_t ReadFilePart(char* buffer, size_t size, size_t count, void* self) {
        const qint64 got = static_cast<Transfer*>(self)->m_file.read(buffer, qint64(size * count));
        return got < 0 ? size_t(CURL_READFUNC_ABORT) : size_t(got);
    }
    static int SeekFilePart(void* self, curl_off_t offset, int origin) {
        if (origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;
        return static_cast<Transfer*>(self)->m_file.seek(qint64(offset)) ? CURL_SEEKFUNC_OK
                                                                         : CURL_SEEKFUNC_FAIL;
    }

    bool Fail(CURLcode result) {
        m_result = result;
        return false;
    }

    QByteArray m_url;
    QFile m_file;
    QByteArray m_fileName;
    QByteArray m_email;
    QByteArray m_customer;
    QByteArray m_reference;

    CURL* m_easy = nullptr;
    curl_mime* m_form = nullptr;
    curl_slist* m_headers = nullptr;
    CURLcode m_result = CURLE_OK;
    long m_status = 0;
    char m_error[CURL_ERROR_SIZE] = {};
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
                                                   QPointer<SupportUploadStop> stop,
                                                   int stalledMs) {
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
    // Made after the transfer, so that it goes first: the transfer is taken
    // off its handle before the transfer is freed.
    CurlEventDriver driver;

    // Ending the stop (or its going away) ends the upload there and then.
    QMetaObject::Connection onEnded;
    QMetaObject::Connection onGone;
    if (stop) {
        onEnded =
            QObject::connect(stop, &SupportUploadStop::ended, [&driver] { driver.Abandon(); });
        onGone = QObject::connect(stop, &QObject::destroyed, [&driver] { driver.Abandon(); });
    }
    const auto disconnect = qScopeGuard([&] {
        QObject::disconnect(onEnded);
        QObject::disconnect(onGone);
    });

    // Asked after every event of the transfer: reports the progress (at
    // most every kProgressIntervalMs, and the last one once that has
    // passed), and ends the upload when it is stopped or has moved no byte
    // for `stalledMs`.
    qint64 moved = -1;
    QElapsedTimer sinceMoved;
    sinceMoved.start();
    QElapsedTimer sinceReport;
    float reported = -1;
    bool stalled = false;
    const auto check = [&]() -> CurlEventDriver::Verdict {
        if (stopped())
            return {true};
        if (const qint64 now = transfer.BytesMoved(); now != moved) {
            moved = now;
            sinceMoved.restart();
        }
        const qint64 quiet = sinceMoved.elapsed();
        if (quiet >= stalledMs) {
            stalled = true;
            return {true};
        }
        qint64 askAgainInMs = stalledMs - quiet;
        const float percent = transfer.Percent();
        if (percent != reported) {
            const qint64 due =
                sinceReport.isValid() ? kProgressIntervalMs - sinceReport.elapsed() : 0;
            if (due > 0) {
                askAgainInMs = std::min(askAgainInMs, due);
            } else {
                reported = percent;
                sinceReport.start();
                // The handler may stop the upload either way.
                if ((progress && progress(percent)) || stopped())
                    return {true};
            }
        }
        return {false, askAgainInMs};
    };
    const std::optional<int> result = co_await driver.Run(transfer.Easy(), check);
    if (result)
        co_return transfer.Outcome(*result);
    if (stalled)
        co_return SupportUploadOutcome{
            SupportSendFailed, QStringLiteral("The support service took and sent nothing for %1 s")
                                   .arg(stalledMs / 1000)};
    co_return ended;
}
