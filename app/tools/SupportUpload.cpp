#include "app/tools/SupportUpload.h"

#include "platform/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

constexpr long kConnectTimeoutSeconds = 20;
constexpr long kStalledSeconds = 60;
constexpr int kProgressIntervalMs = 100;

// What the worker thread and the waiting thread share; the worker touches
// nothing else.
struct Transfer {
    QByteArray url;
    QByteArray filePath;
    QByteArray fileName;
    QByteArray email;
    QByteArray customer;
    QByteArray reference;

    std::atomic<qint64> sent{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    CURLcode result = CURLE_OK;
    long status = 0;
    char error[CURL_ERROR_SIZE] = {};
};

int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* transfer = static_cast<Transfer*>(data);
    transfer->total = qint64(ultotal);
    transfer->sent = qint64(ulnow);
    return transfer->cancel ? 1 : 0;
}

size_t DiscardAnswer(char*, size_t size, size_t count, void*) {
    return size * count;
}

void AddField(curl_mime* form, const char* name, const QByteArray& value) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, name);
    curl_mime_data(part, value.constData(), size_t(value.size()));
}

void Perform(Transfer& transfer) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        transfer.result = CURLE_FAILED_INIT;
        return;
    }
    curl_mime* form = curl_mime_init(curl);
    AddField(form, "email", transfer.email);
    AddField(form, "customer", transfer.customer);
    AddField(form, "reference", transfer.reference);
    curl_mimepart* file = curl_mime_addpart(form);
    curl_mime_name(file, "file");
    curl_mime_filedata(file, transfer.filePath.constData());
    curl_mime_filename(file, transfer.fileName.constData());
    curl_mime_type(file, "application/zip");

    curl_easy_setopt(curl, CURLOPT_URL, transfer.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardAnswer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(curl, CURLOPT_PROXY, ""); // straight to the service
    // The body follows at once, without waiting for a "100 Continue".
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    transfer.result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.status);
    curl_slist_free_all(headers);
    curl_mime_free(form);
    curl_easy_cleanup(curl);
}

SupportUploadOutcome OutcomeOf(const Transfer& transfer) {
    switch (transfer.result) {
    case CURLE_OK: {
        const qint32 code = SupportResultOfHttpStatus(transfer.status);
        if (code != SupportSendFailed)
            return {code, QString()};
        return {code,
                QStringLiteral("The support service answered with status %1").arg(transfer.status)};
    }
    case CURLE_ABORTED_BY_CALLBACK:
        return {SupportSendEnded, QString()};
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
    const QString detail = QString::fromLocal8Bit(transfer.error).trimmed();
    return {SupportSendFailed, detail.isEmpty()
                                   ? QString::fromLocal8Bit(curl_easy_strerror(transfer.result))
                                   : detail};
}

bool IsLoopback(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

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

SupportUploadOutcome RunSupportUpload(const SupportUploadRequest& request,
                                      const std::function<bool(float percent)>& progress) {
    if (!SupportUploadAddressUsable(request.address))
        return {SupportDestinationUnreadable, QString()};
    if (!QFileInfo(request.filePath).isFile())
        return {SupportSendFailed, QStringLiteral("The Support File could not be read")};
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Transfer transfer;
    transfer.url = request.address.trimmed().toUtf8();
    transfer.filePath = QFile::encodeName(request.filePath);
    transfer.fileName = QFileInfo(request.filePath).fileName().toUtf8();
    transfer.email = request.senderEmail.toUtf8();
    transfer.customer = request.customerName.toUtf8();
    transfer.reference = request.reference.toUtf8();

    // The worker is always joined before this returns.
    std::thread worker([&transfer] {
        Perform(transfer);
        transfer.done = true;
    });
    while (!transfer.done) {
        WaitUntil([&] { return transfer.done.load(); }, kProgressIntervalMs);
        const qint64 total = transfer.total;
        const float percent = total > 0 ? float(double(transfer.sent) * 100.0 / double(total)) : 0;
        // Once stopped, the upload only waits for the transfer to notice.
        if (!transfer.cancel && progress && progress(percent))
            transfer.cancel = true;
    }
    worker.join();
    return OutcomeOf(transfer);
}
