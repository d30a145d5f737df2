/*
 * Turns a service's current data into GET or POST requests and sends them one after another over a
 * borrowed socket control. StartOutput takes the socket, PrepareOutput clears an old failure, and
 * UpdateOutput expands the format, splits it at the separator and hands the pieces to
 * SendHTTPRequest, which builds the bytes and awaits RunHttpExchange. m_status carries a failure
 * from one call to the next: once it is not OK, UpdateOutput refuses to run until PrepareOutput,
 * StartOutput or SetStatus resets it. m_socket may change during a wait, so it is compared again
 * before the next request.
 */
#include "outputs/HTTPOutput.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "outputs/Base64.h"
#include "outputs/CommandPieces.h"
#include "outputs/MemberLog.h"
#include "outputs/OutputSettings.h"
#include "platform/Cp1252.h"
#include "platform/Prompter.h"
#include "platform/Wait.h"
#include "platform/net/SocketControl.h"
#include "sources/TemplateEngine.h"

#include <QStringList>

const QString clsZNTHTTPOutput::DefaultFormat =
    QStringLiteral("?a=<ZNT_NOW_ARTISTS>&t=<ZNT_NOW_ITEMNAME>&l=<ZNT_NOW_CARTARTISTSHREF>&p=<ZNT_"
                   "NOW_PICTUREFILENAME>");
const QString clsZNTHTTPOutput::DefaultServerName = QStringLiteral("127.0.0.1");

namespace {

constexpr MemberLog kLog("HTTP");

const QString kLogWhat = QStringLiteral("HTTP request");

// A stored port the field cannot hold reads as the default.
qint16 PortOrDefault(qint32 stored, qint16 defaultPort) {
    // The upper bound is the largest qint16, so the cast cannot wrap: 8080 stays 8080, while 0 and
    // 40000 both become the default.
    return stored >= 1 && stored <= 32767 ? qint16(stored) : defaultPort;
}

} // namespace

QString BuildBasicAuthorization(const QString& userName, const QString& password) {
    // The pair is joined with a colon before encoding, so a and b give a:b and the token YTpi. CR
    // LF pairs are removed because a break inside the token would end the Authorization line
    // early.
    QString token = CBase64().EncodeString(userName + QLatin1Char(':') + password);
    return token.remove(QStringLiteral("\r\n"));
}

bool clsZNTHTTPOutput::StartOutput(QObject* NewControlObject) {
    // An object of another class, or null, casts to null; the call still returns true and Status()
    // then reports the output as off.
    m_socket = qobject_cast<SocketControl*>(NewControlObject);
    m_status = OutputStatusOK;
    return true;
}

bool clsZNTHTTPOutput::StopOutput() {
    // Cleared before the waits are rechecked, because their conditions look at this pointer to see
    // that the socket is gone.
    m_socket = nullptr;
    RecheckWaits(); // a send waiting on the control it let go of ends now
    return true;
}

QCoro::Task<bool> clsZNTHTTPOutput::PrepareOutput(clsZNTService& ParentService) {
    Q_UNUSED(ParentService);
    if (!m_socket)
        co_return true;
    // The close is not awaited here; RunHttpExchange waits for the closed state before it
    // connects.
    if (m_socket->State() != SocketControl::StateClosed)
        m_socket->Close();
    m_status = OutputStatusOK;
    co_return true;
}

QCoro::Task<bool> clsZNTHTTPOutput::UpdateOutput(clsZNTService& ParentService) {
    if (Status() != OutputStatusOK)
        co_return false;
    kLog.Started("UpdateOutput");
    // The whole text is made before the first wait: the service is not
    // touched once events have run.
    QStringList files;
    const QString text = ExpandTemplate(SimpleTextFormat, ParentService, QString(), files, true);

    // The socket this run sends on: an output that let go of it meanwhile
    // (stopped, or started again on another) sends nothing more.
    const QPointer<SocketControl> lent = m_socket;
    bool allSent = true;
    m_serverSilent = false;
    if (!text.contains(kCommandSeparator)) {
        allSent = co_await SendHTTPRequest(text);
    } else {
        bool first = true;
        for (const QString& piece : SplitCommandPieces(text)) {
            const QString request = StripCommandPrefix(piece);
            if (request.isEmpty())
                continue;
            if (m_serverSilent) {
                // One silent server holds the run once, not once per request.
                WriteLog(kLogWhat + QStringLiteral("s to ") + ServerName +
                             QStringLiteral(" left out: the server did not answer in time"),
                         -1);
                allSent = false;
                break;
            }
            // Blank pieces were skipped above without clearing first, so the pause falls between
            // two real requests and not before the first one.
            if (!first)
                co_await PauseFor(HttpExchangeLimits().pauseBetweenRequestsSeconds);
            first = false;
            // A destroyed control turns both pointers null and they would compare equal, so lent
            // is tested on its own as well.
            if (!lent || m_socket != lent || WaitsCancelled())
                break; // let go of the socket meanwhile, or the program is closing
            // The await stands left of && so that a request still goes out after an earlier one
            // failed; with the operands swapped, the first failure would suppress the rest.
            allSent = co_await SendHTTPRequest(request) && allSent;
        }
    }
    kLog.Finished("UpdateOutput");
    co_return allSent;
}

QCoro::Task<bool> clsZNTHTTPOutput::FinishOutput(clsZNTService& ParentService) {
    Q_UNUSED(ParentService);
    co_return true;
}

qint32 clsZNTHTTPOutput::Status() {
    // Overwrites the stored code as well, so an error set earlier is lost once the socket is gone.
    if (!m_socket)
        m_status = OutputStatusOff;
    return m_status;
}

QString clsZNTHTTPOutput::GetShortTypeDescription() {
    return QStringLiteral("HTTP");
}

QString clsZNTHTTPOutput::GetStatusString(qint32& StatusColor) {
    StatusColor = StatusColorWindow;
    return OutputStatusWord(StatusColumn::HTTP, Status(), StatusColor);
}

QString clsZNTHTTPOutput::GetInformationString() {
    if (ServerName.trimmed().isEmpty())
        return QString();
    return QLatin1Char('(') + ServerName + QLatin1Char(':') + QString::number(ServerPort) +
           QLatin1Char(')');
}

void clsZNTHTTPOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeHTTP, OutputNumber);
    // Values equal to their write default are deleted. The port's write default is 0, so 80 is
    // stored explicitly; an empty server name or format is removed and reads back as its default.
    settings.SaveText("RequestType", QString::number(HTTPRequestType));
    settings.SaveText("URL", URL);
    settings.SaveText("SimpleTextFormat", SimpleTextFormat);
    settings.SaveText("HTTPUsername", mstrUsername);
    // Storing and loading pass the password through the same call with the same flag, so the round
    // trip depends on that call undoing itself.
    settings.SaveText("HTTPPassword", ScramblePassword(mstrPassword, true));
    settings.SaveLong("HTTPAuthenticate", bAuthentication ? 1 : 0, 0);
    settings.SaveText("ServerName", ServerName);
    settings.SaveLong("ServerPort", ServerPort, 0);
}

void clsZNTHTTPOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeHTTP, OutputNumber);
    // The type is kept as text and rounded on loading. A number other than 0 or 1 is kept as it is
    // and makes BuildRequest return nothing.
    HTTPRequestType = RoundToLong(settings.Number("RequestType", QStringLiteral("0")));
    URL = settings.Text("URL", QString());
    SimpleTextFormat = settings.Text("SimpleTextFormat", DefaultFormat);
    ServerName = settings.Text("ServerName", DefaultServerName);
    ServerPort = PortOrDefault(settings.Long("ServerPort", DefaultServerPort), DefaultServerPort);
    bAuthentication = settings.Long("HTTPAuthenticate", 0) == 1;
    mstrUsername = settings.Text("HTTPUsername", QString());
    mstrPassword = ScramblePassword(settings.Text("HTTPPassword", QString()), true);
}

QByteArray clsZNTHTTPOutput::BuildRequest(const QString& text) const {
    QStringList lines;
    QByteArray body;
    if (HTTPRequestType == RequestGET) {
        QString query = text;
        // A raw line break would end the request line, so breaks in the text are percent-encoded;
        // a POST body keeps them.
        query.replace(QLatin1Char('\n'), QStringLiteral("%0A"));
        query.replace(QLatin1Char('\r'), QStringLiteral("%0D"));
        lines << QStringLiteral("GET ") + URL + query + QStringLiteral(" HTTP/1.1");
    } else if (HTTPRequestType == RequestPOST) {
        lines << QStringLiteral("POST ") + URL + QStringLiteral(" HTTP/1.1");
        // Encoded before the head is written, since Content-Length must count bytes as sent: a=é
        // is 3 bytes in this code page but would be 4 in UTF-8.
        body = Cp1252::encode(text);
    } else {
        return QByteArray();
    }
    lines << QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)")
          << QStringLiteral("Accept: */*") << QStringLiteral("Accept-Language: en-gb,en;q=0.5")
          << QStringLiteral("Accept-Encoding: gzip,deflate")
          << QStringLiteral("Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7");
    QString host = QStringLiteral("Host: ") + ServerName;
    if (ServerPort != DefaultServerPort)
        host += QLatin1Char(':') + QString::number(ServerPort);
    lines << host;
    if (HTTPRequestType == RequestPOST) {
        lines << QStringLiteral("Content-Type: application/x-www-form-urlencoded")
              << QStringLiteral("Content-Length: ") + QString::number(body.size());
    }
    if (SendsAuthorization()) {
        lines << QStringLiteral("Authorization: Basic ") +
                     BuildBasicAuthorization(mstrUsername, mstrPassword);
    }
    return Cp1252::encode(RequestHead(lines)) + body;
}

bool clsZNTHTTPOutput::SendsAuthorization() const {
    return bAuthentication && !mstrUsername.isEmpty() && !mstrPassword.isEmpty();
}

void clsZNTHTTPOutput::WarnAboutBlankCredentials() const {
    // The two tests are equal when both fields are filled or both blank, so the notice appears
    // when exactly one is missing.
    if (!bAuthentication || mstrUsername.isEmpty() == mstrPassword.isEmpty())
        return;
    const QString text = mstrUsername.isEmpty()
                             ? QStringLiteral("The username for HTTP Authentication is blank")
                             : QStringLiteral("The password for HTTP Authentication is blank");
    Prompter::current().notify(text, PromptIcon::Exclamation, AppInfo::Title,
                               NoticeKey(this, "blank credential"));
}

QCoro::Task<bool> clsZNTHTTPOutput::SendHTTPRequest(QString text) {
    if (!m_socket) {
        m_status = OutputStatusError;
        WriteLog(kLogWhat + QStringLiteral(" not sent: the output holds no socket"), -1);
        co_return false;
    }
    const QByteArray request = BuildRequest(text);
    if (request.isEmpty()) {
        m_status = OutputStatusError;
        WriteLog(kLogWhat + QStringLiteral(" not sent: request type ") +
                     QString::number(HTTPRequestType) +
                     QStringLiteral(" is neither GET (0) nor POST (1)"),
                 -1);
        co_return false;
    }
    WarnAboutBlankCredentials();
    // m_socket is passed by reference, which lets the exchange notice StopOutput or a new
    // StartOutput during its waits.
    const HttpExchangeResult result =
        co_await RunHttpExchange(m_socket, ServerName, ServerPort, request);
    m_serverSilent = result.PeerSilent();
    // Without a value the stored status stays. If one piece fails with 5 and the next succeeds,
    // the update still ends at 5, and an abandoned exchange does not overwrite what a new
    // StartOutput has set.
    if (const std::optional<qint32> status = StatusAfterExchange(result)) {
        m_status = *status;
        WriteLog(ExchangeFailureText(result, kLogWhat, ServerName, ServerPort), -1);
    }
    co_return result.Succeeded();
}
