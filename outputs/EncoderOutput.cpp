/*
 * Turns a service's text into script commands and sends them one after another through the
 * back-end for the current EncoderType. StartOutput takes the lent control and makes a fresh
 * back-end; PrepareOutput then clears the failure flag of the last run, and UpdateOutput expands,
 * splits and sends. Sending suspends, and a stop, a restart or a changed kind may replace
 * m_backend meanwhile, so a run holds its own shared pointer and compares it with the member after
 * waiting.
 */
#include "outputs/EncoderOutput.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "outputs/CommandPieces.h"
#include "outputs/HttpExchange.h"
#include "outputs/MemberLog.h"
#include "outputs/OutputSettings.h"
#include "outputs/ShoutCastEncoder.h"
#include "platform/Wait.h"
#include "platform/net/SocketControl.h"
#include "sources/TemplateEngine.h"

#include <QStringList>

const QString clsZNTEncoderOutput::DefaultFormat = QStringLiteral(
    "####TEXT:[(<ZNT_NOW_ITEMTYPE>=Song)<ZNT_NOW_ITEMNAME> by "
    "<ZNT_NOW_ARTISTS>...<ZNT_NOW_NOTES>][(<ZNT_NOW_ITEMTYPE>!=Song)<ZNT_NOW_ITEMNAME>]"
    "[(<ZNT_COMING_ARTISTS>!=)(Coming soon, <ZNT_COMING_ARTISTS>)]");
const QString clsZNTEncoderOutput::DefaultServerName = QStringLiteral("127.0.0.1");

namespace {

constexpr MemberLog kLog("Encoder");

// "(" text ")" when the first field is not blank, else "".
QString Bracketed(const QString& firstField, const QString& text) {
    // The first field is tested apart because the text is not blank even without it: an empty
    // server name with port 8000 would otherwise show as "(:8000)".
    return firstField.trimmed().isEmpty() ? QString() : QLatin1Char('(') + text + QLatin1Char(')');
}

} // namespace

clsZNTEncoderOutput::clsZNTEncoderOutput() = default;
clsZNTEncoderOutput::~clsZNTEncoderOutput() = default;

bool clsZNTEncoderOutput::StartOutput(QObject* NewControlObject) {
    // Must be set before Backend() runs: MakeBackend hands m_socket to the ShoutCast encoder. A
    // back-end that Status() made before the start would still hold the earlier control, hence the
    // reset.
    m_socket = qobject_cast<SocketControl*>(NewControlObject);
    m_backend.reset(); // a fresh encoder for the kind as it is set now
    return Backend().Start(m_status);
}

bool clsZNTEncoderOutput::StopOutput() {
    // Tests the member rather than calling Backend(), which would make a new encoder just to stop
    // it.
    if (m_backend)
        m_backend->Stop();
    // Both members are cleared before RecheckWaits, so a run that wakes up finds its encoder gone
    // and ends.
    m_backend.reset();
    m_socket = nullptr;
    RecheckWaits(); // a send waiting on the control it let go of ends now
    return true;
}

QCoro::Task<bool> clsZNTEncoderOutput::PrepareOutput(clsZNTService& ParentService) {
    Q_UNUSED(ParentService);
    m_failedThisRun = false;
    if (m_socket && Status() == OutputStatusStopped)
        Backend().StartStopped();
    co_return true;
}

QCoro::Task<bool> clsZNTEncoderOutput::UpdateOutput(clsZNTService& ParentService) {
    // Status() goes through Backend(), so m_backend is set from here on and the copy taken below
    // is not null.
    if (Status() != OutputStatusOK && !Backend().SendsInAnyStatus())
        co_return false;
    kLog.Started("UpdateOutput");
    // The whole text is made before the first wait: the service is not
    // touched once events have run.
    QStringList files;
    const QString text = ExpandTemplate(SimpleTextFormat, ParentService, QString(), files, false);
    const QStringList commands =
        text.contains(kCommandSeparator) ? SplitCommandPieces(text) : QStringList{text};

    // Only the loss of a control ends the run. A run that began without one, as for a kind that
    // needs none, is not cut short by the null pointer.
    const bool hadSocket = m_socket;
    // The encoder this run sends to: once the output has let go of it
    // (stopped, started again, another kind) the run sends nothing more.
    const std::shared_ptr<EncoderBackend> backend = m_backend;
    // Cleared by the first command that is not skipped, so the pause falls only between sends:
    // with SendEmptyStrings 0 and the values "", "A", "B" there is one pause, before "B".
    bool first = true;
    for (const QString& command : commands) {
        QString type;
        QString value;
        ParseScriptCommand(command, type, value);
        if (value.isEmpty() && SendEmptyStrings == 0)
            continue;
        if (!first) {
            if (backend->FoundSilent()) {
                // One silent encoder holds the run once, not once per command.
                kLog.Line(QStringLiteral("Commands left out: the encoder did not answer in time"));
                break;
            }
            co_await PauseFor(HttpExchangeLimits().pauseBetweenRequestsSeconds);
        }
        first = false;
        // Tested after the pause and right before the send, since the output may have been stopped
        // or changed while the events ran.
        if ((hadSocket && !m_socket) || m_backend != backend || WaitsCancelled())
            break; // let go of the encoder meanwhile, or the program is closing
        co_await SendScriptCommand(type, value);
    }
    kLog.Finished("UpdateOutput");
    // A command that gives no status does not count as failed.
    co_return !m_failedThisRun;
}

QCoro::Task<bool> clsZNTEncoderOutput::FinishOutput(clsZNTService& ParentService) {
    Q_UNUSED(ParentService);
    co_return true;
}

// The texts are taken by value, so they live in the coroutine while it is suspended, whatever the
// caller does with its own.
QCoro::Task<> clsZNTEncoderOutput::SendScriptCommand(QString ScriptType, QString scriptCommand) {
    // Called for its effect: it makes or replaces m_backend to match EncoderType before the
    // pointer is copied.
    Backend();
    const std::shared_ptr<EncoderBackend> backend = m_backend;
    const std::optional<qint32> status = co_await backend->SendScript(ScriptType, scriptCommand);
    // An encoder the output let go of meanwhile reports nowhere.
    if (!status || m_backend != backend)
        co_return;
    // A failure overwrites the status, a success only while nothing has failed: after OK, error,
    // OK the error still shows.
    if (*status != OutputStatusOK)
        m_failedThisRun = true;
    else if (m_failedThisRun)
        co_return; // an earlier command of this run failed: that stays shown
    m_status = *status;
}

qint32 clsZNTEncoderOutput::Status() {
    m_status = Backend().ReadStatus(m_status);
    return m_status;
}

QString clsZNTEncoderOutput::GetShortTypeDescription() {
    return QStringLiteral("Encoder");
}

QString clsZNTEncoderOutput::GetStatusString(qint32& StatusColor) {
    StatusColor = StatusColorWindow;
    return OutputStatusWord(StatusColumn::Encoder, Status(), StatusColor);
}

QString clsZNTEncoderOutput::GetInformationString() {
    switch (EncoderType) {
    case EncoderKindNone:
        return QStringLiteral("No Encoder type selected");
    case EncoderKindShoutCast:
        return Bracketed(SHOUTCastServerName, SHOUTCastServerName + QLatin1Char(':') +
                                                  QString::number(SHOUTCastServerPort));
    case EncoderKindAsfRealTime:
        return Bracketed(ASDFileLocation, ASDFileLocation);
    case EncoderKindWindowsMedia7:
        return Bracketed(WME7ComputerName, WME7ComputerName + QLatin1Char('/') + WME7StreamIDName);
    // RealProducer and unknown codes have no setting to show.
    default:
        return QString();
    }
}

void clsZNTEncoderOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeEncoder, OutputNumber);
    settings.SaveText("EncoderType", QString::number(EncoderType));
    settings.SaveText("SimpleTextFormat", SimpleTextFormat);
    // A missing value stands for 1, on both sides, so 0 survives a round trip.
    settings.SaveLong("SendEmptyStrings", SendEmptyStrings, 1);
    settings.SaveText("ASDFileLocation", ASDFileLocation);
    settings.SaveText("WME7ComputerName", WME7ComputerName);
    settings.SaveText("WME7StreamIDName", WME7StreamIDName);
    settings.SaveText("SHOUTCastServerName", SHOUTCastServerName);
    settings.SaveLong("SHOUTCastServerPort", SHOUTCastServerPort, 0);
    // Storing and loading make the same call with the same flag, so the scrambling has to undo
    // itself; changing one side alone would garble stored passwords.
    settings.SaveText("SHOUTCastServerPassword", ScramblePassword(SHOUTCastServerPassword, true));
}

// The back-end is not touched here: the next Backend() call notices a changed EncoderType.
void clsZNTEncoderOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeEncoder, OutputNumber);
    EncoderType = RoundToLong(settings.Number("EncoderType", QStringLiteral("0")));
    SimpleTextFormat = settings.Text("SimpleTextFormat", DefaultFormat);
    SendEmptyStrings = RoundToInteger(settings.Long("SendEmptyStrings", 1));
    ASDFileLocation = settings.Text("ASDFileLocation", QString());
    WME7ComputerName = settings.Text("WME7ComputerName", QString());
    WME7StreamIDName = settings.Text("WME7StreamIDName", QString());
    SHOUTCastServerName = settings.Text("SHOUTCastServerName", DefaultServerName);
    // Kept in 32 bits until the range is checked: 40000 cast straight to qint16 would turn into
    // -25536.
    const qint32 port = settings.Long("SHOUTCastServerPort", DefaultShoutCastPort);
    // A stored port the field cannot hold reads as the default.
    SHOUTCastServerPort = port >= 1 && port <= 32767 ? qint16(port) : DefaultShoutCastPort;
    SHOUTCastServerPassword =
        ScramblePassword(settings.Text("SHOUTCastServerPassword", QString()), true);
}

void clsZNTEncoderOutput::ParseScriptCommand(const QString& text, QString& ScriptType,
                                             QString& Value) {
    const QString command = StripCommandPrefix(text);
    const qsizetype colon = command.indexOf(QLatin1Char(':'));
    // Only the first colon splits, so "TEXT:Live: Part 2" gives "TEXT" and "Live: Part 2". The
    // index counts from 0, so a type has at most 49 characters; with a later colon the whole
    // command is the value.
    if (colon >= 0 && colon < kMaxTypeLength) {
        ScriptType = command.left(colon);
        Value = command.mid(colon + 1);
    } else {
        ScriptType.clear();
        Value = command;
    }
    // Also covers a command that begins with a colon: ":Title" is sent as "TEXT" with the value
    // "Title".
    if (ScriptType.isEmpty())
        ScriptType = QStringLiteral("TEXT");
}

// The reference holds only until the back-end is replaced, so code that waits must copy m_backend
// instead.
EncoderBackend& clsZNTEncoderOutput::Backend() {
    if (!m_backend || m_backendKind != EncoderType) {
        m_backend = MakeBackend();
        m_backendKind = EncoderType;
    }
    return *m_backend;
}

std::shared_ptr<EncoderBackend> clsZNTEncoderOutput::MakeBackend() const {
    switch (EncoderType) {
    case EncoderKindShoutCast:
        // The server settings are read when the encoder asks for them, so an edited name, port or
        // password needs no new back-end; the control, in contrast, is fixed here.
        return std::make_shared<ShoutCastEncoder>(m_socket, [this] {
            return ShoutCastServer{SHOUTCastServerName, SHOUTCastServerPort,
                                   SHOUTCastServerPassword};
        });
    case EncoderKindRealProducer:
    case EncoderKindAsfRealTime:
    case EncoderKindWindowsMedia7:
        return std::make_shared<UnavailableEncoder>(EncoderType);
    default:
        return std::make_shared<NoEncoder>();
    }
}
