/*
 * Turns a title into one HTTP GET to the server's administration page and the outcome into an
 * output status. SendScript takes the settings, has BuildRequest make the bytes and waits for the
 * exchange; Start and ReadStatus do no network work.
 */
#include "outputs/ShoutCastEncoder.h"

#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "outputs/HttpExchange.h"
#include "platform/Cp1252.h"
#include "platform/net/SocketControl.h"
#include "sources/URLEncode.h"

namespace {

// Every character but ASCII letters and digits as "%" and two hex digits.
QString QueryValue(const QString& text) {
    // Any space URLEncode leaves becomes "%20", so "A B" goes out as "A%20B"; a bare space would
    // end the request target early.
    return URLEncode(text, false).replace(QLatin1Char(' '), QStringLiteral("%20"));
}

} // namespace

bool ShoutCastEncoder::Start(qint32& status) {
    status = OutputStatusOK;
    return true;
}

qint32 ShoutCastEncoder::ReadStatus(qint32 stored) {
    return m_socket ? stored : OutputStatusOff;
}

QCoro::Task<std::optional<qint32>> ShoutCastEncoder::SendScript(QString type, QString value) {
    Q_UNUSED(type); // the server takes titles only
    // Copied before the wait, so the request and the failure text name the same server even if the
    // settings change meanwhile.
    const ShoutCastServer server = m_server();
    const HttpExchangeResult result =
        co_await RunHttpExchange(m_socket, server.name, server.port, BuildRequest(server, value));
    // Set before either return, so FoundSilent reflects the latest finished exchange, failed or
    // not.
    m_silent = result.PeerSilent();
    if (const std::optional<qint32> status = StatusAfterExchange(result)) {
        WriteLog(ExchangeFailureText(result, QStringLiteral("ShoutCast update"), server.name,
                                     server.port),
                 -1);
        co_return status;
    }
    // No value means the exchange gave no failure status but did not succeed either.
    co_return result.Succeeded() ? std::optional<qint32>(OutputStatusOK) : std::nullopt;
}

QByteArray ShoutCastEncoder::BuildRequest(const ShoutCastServer& server, const QString& title) {
    const QStringList lines = {
        QStringLiteral("GET /admin.cgi?pass=") + QueryValue(server.password) +
            QStringLiteral("&mode=updinfo&song=") + QueryValue(title) + QStringLiteral(" HTTP/1.1"),
        QStringLiteral("Accept: */*"),
        QStringLiteral("Accept-Language: en -gb"),
        QStringLiteral("Accept-Encoding: gzip , deflate"),
        QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)"),
        QStringLiteral("Host: ") + server.name + QLatin1Char(':') + QString::number(server.port),
    };
    return Cp1252::encode(RequestHead(lines));
}
