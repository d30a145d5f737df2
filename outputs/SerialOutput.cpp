#include "outputs/SerialOutput.h"

#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/Service.h"
#include "core/TextHelpers.h"
#include "core/ZNTTemplate.h"
#include "outputs/MemberLog.h"
#include "outputs/OutputSettings.h"
#include "outputs/SendLog.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Wait.h"
#include "platform/serial/SerialCommEvents.h"
#include "platform/serial/SerialPortControl.h"
#include "sources/TemplateEngine.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace {

const QString kDefaultSettings = QStringLiteral("9600,n,8,1");
const QString kDefaultActivate = QStringLiteral("TA=1{0D}{0A}");
const QString kDefaultDeactivate = QStringLiteral("TA=0{0D}{0A}");

constexpr MemberLog kLog("Serial");

QString Flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

clsZNTSerialOutput::clsZNTSerialOutput()
    : SimpleTextFormat(clsZNTTemplate::DefaultSimpleTextFormat) {}

bool clsZNTSerialOutput::StartOutput(QObject* NewControlObject) {
    kLog.Started("StartOutput");
    if (m_commControl)
        QObject::disconnect(m_commControl, nullptr, m_portEvents.get(), nullptr);
    m_commControl = qobject_cast<SerialPortControl*>(NewControlObject);
    FollowPort();
    if (m_commControl) {
        if (m_commControl->PortOpen() && m_commControl->CommPort() != CommPort) {
            m_commControl->setPortOpen(false);
            m_status = OutputStatusOff;
        }
        if (!m_commControl->PortOpen()) {
            // An invalid number leaves the control on its old port: not opened.
            if (m_commControl->setCommPort(CommPort)) {
                m_commControl->setSettings(Settings);
                m_commControl->setHandshaking(HandShaking);
            }
            if (OpenPort(QStringLiteral("Serial: Error opening Port ")))
                kLog.Line(QStringLiteral("Serial: Port Opened OK"));
        }
    }
    kLog.Finished("StartOutput");
    return true;
}

// Letting go of the port drops what is still queued at once; a text given
// that had not wholly left is owed.
bool clsZNTSerialOutput::StopOutput() {
    kLog.Started("StopOutput");
    if (m_commControl) {
        QObject::disconnect(m_commControl, nullptr, m_portEvents.get(), nullptr);
        if (m_commControl->PortOpen())
            m_commControl->setPortOpen(false);
    }
    TrackLeaving();
    for (const std::shared_ptr<SentText>& sent : m_sent)
        sent->ended = true;
    WriteSettledLines(true);
    m_commControl.clear();
    m_status = OutputStatusOff;
    m_failed = false;
    kLog.Finished("StopOutput");
    RecheckWaits(); // a send waiting on the control it let go of ends now
    return true;
}

QCoro::Task<bool> clsZNTSerialOutput::PrepareOutput(clsZNTService&) {
    kLog.Started("PrepareOutput");
    if (!m_commControl) {
        kLog.Exit(QStringLiteral("no CommControl"));
        co_return false;
    }
    bool open = m_commControl->PortOpen();
    if (!open) {
        kLog.Line(QStringLiteral("Serial: Port is closed, attempting to open"));
        open = OpenPort(QStringLiteral("Serial: failed to open: "));
    }
    kLog.Finished("PrepareOutput");
    co_return open;
}

// Opens the port with the settings the control holds; a failure is logged
// after `failurePrefix` and shows as an error until a send succeeds.
bool clsZNTSerialOutput::OpenPort(const QString& failurePrefix) {
    const bool ownPort = m_commControl->CommPort() == CommPort;
    if (!ownPort || !m_commControl->setPortOpen(true)) {
        kLog.Line(failurePrefix +
                  (ownPort ? m_commControl->ErrorDescription()
                           : QStringLiteral("Invalid port number ") + QString::number(CommPort)));
        m_status = OutputStatusError;
        m_failed = true;
        return false;
    }
    m_status = OutputStatusOK;
    return true;
}

QCoro::Task<bool> clsZNTSerialOutput::UpdateOutput(clsZNTService& ParentService) {
    kLog.Started("UpdateOutput");
    if (!m_commControl || !m_commControl->PortOpen()) {
        kLog.Exit(QStringLiteral("Port closed"));
        co_return false;
    }
    const OutputTextSettings settings{SimpleTextFormat, AlternateStrings, AlternateStringsWhenEmpty,
                                      AppendCharsFormat, MaxNumberChars};
    const QString text = ChooseOutputText(settings, ParentService, false, m_textSources);
    if (text.isEmpty())
        co_return false; // the choice has logged why and closed the indent
    const bool sent = co_await SendText(ParentService, text, OwedWork::Run);
    kLog.Finished("UpdateOutput");
    co_return sent;
}

// The engine sends the pre-cue through this member.
QCoro::Task<bool> clsZNTSerialOutput::SendString(clsZNTService& ParentService, QString strString) {
    co_return co_await SendText(ParentService, std::move(strString), OwedWork::PreCue);
}

QCoro::Task<bool> clsZNTSerialOutput::SendText(clsZNTService& ParentService, QString strString,
                                               OwedWork work) {
    kLog.Started("SendString");
    if (!m_commControl) {
        kLog.Exit(QStringLiteral("no CommControl"));
        co_return false;
    }
    if (!m_commControl->PortOpen()) {
        if (!strString.isEmpty())
            SendLog::Append(ParentService, SendLogFileName(), EncodeSpecialCodes(strString),
                            SendLog::Outcome::NotSent, this);
        kLog.Exit(QStringLiteral("Port Closed"));
        co_return false;
    }
    if (strString.isEmpty()) {
        kLog.Finished("SendString");
        co_return false;
    }

    const QDateTime began = Clock::current().now();
    const QString escaped = EncodeSpecialCodes(strString);
    QByteArray bytes = StringToByteArray(strString);
    // The port this send goes out of, and its send log, as they are now.
    const QPointer<SerialPortControl> port = m_commControl;
    // A text cut short before this one left the far end inside a line: its
    // line end goes first, so that this text begins a line of its own.
    const QByteArray owed = port->BeginText(LineEndOf(bytes));
    const auto sent = std::make_shared<SentText>(SentText{
        .opening = port->Opening(),
        .start = port->QueuedCount() + owed.size(),
        .size = bytes.size(),
        .work = work,
        .began = began,
        .escaped = escaped,
        .logPlace = SendLog::PlaceOf(ParentService),
        .logName = SendLogFileName(),
    });
    m_sent.push_back(sent);
    if (!owed.isEmpty()) {
        kLog.Line(QStringLiteral("Serial: the text before was cut short, ending its line first"));
        bytes.prepend(owed);
    }
    SendResult result;
    if (UseSlowSend) {
        kLog.Line(QStringLiteral("Slow sending Serial '") + escaped + QLatin1Char('\''));
        result = co_await SendSlowly(port, bytes);
    } else {
        kLog.Line(QStringLiteral("Sending serial '") + escaped + QLatin1Char('\''));
        result = SendWhole(*port, bytes);
    }
    // The send log has its line whatever becomes of the text, also when the
    // output let go of the port meanwhile; such an output reports nowhere
    // else. The line waits until the text has left the port or was dropped.
    const bool held = Holds(port) && port->Opening() == sent->opening;
    sent->queued = held ? std::clamp<qint64>(port->QueuedCount() - sent->start, 0, sent->size) : 0;
    sent->given = result == SendResult::Sent;
    if (Holds(port)) {
        m_failed = result != SendResult::Sent;
        if (result == SendResult::Sent)
            port->EndText();
    }
    TrackLeaving();
    WriteSettledLines();
    kLog.Line(QStringLiteral("Finished serial send."));
    kLog.Finished("SendString");
    co_return result == SendResult::Sent;
}

void clsZNTSerialOutput::FollowPort() {
    if (!m_commControl)
        return;
    QObject::connect(m_commControl, &SerialPortControl::LeftChanged, m_portEvents.get(), [this] {
        TrackLeaving();
        WriteSettledLines();
    });
}

// How much of each text still followed has left the port it went out on.
void clsZNTSerialOutput::TrackLeaving() {
    if (m_tracking || m_sent.empty())
        return;
    m_tracking = true;
    SerialPortControl* port = m_commControl;
    const quint64 opening = port ? port->Opening() : 0;
    const qint64 left = port ? port->LeftCount() : 0;
    const bool open = port && port->PortOpen();
    for (const std::shared_ptr<SentText>& sent : m_sent) {
        if (sent->ended)
            continue;
        if (!port || opening != sent->opening) {
            sent->ended = true;
            continue;
        }
        sent->left = std::clamp<qint64>(left - sent->start, 0, sent->size);
        sent->ended = !open;
    }
    m_tracking = false;
}

// Only a text given still waits here, and each has bytes in the port's
// bounded queue: a text that failed behind it while the line is held is
// written at once (its line carries the time its send began), so nothing
// piles up behind a held line.
void clsZNTSerialOutput::WriteSettledLines(bool owing) {
    for (auto it = m_sent.begin(); it != m_sent.end();) {
        const std::shared_ptr<SentText> sent = *it;
        // A text given waits until what was queued of it has left; one its
        // send gave up on is told as it stands.
        if (sent->queued < 0 || (sent->given && !sent->ended && sent->left < sent->queued)) {
            ++it;
            continue;
        }
        it = m_sent.erase(it);
        // What of it goes out: what left, once the rest was dropped; what
        // was queued, while the port still holds it.
        const qint64 out = sent->ended ? sent->left : sent->queued;
        const bool whole = out >= sent->size;
        if (owing && sent->given && !whole) {
            kLog.Line(QStringLiteral("Serial: the port was let go of before '") + sent->escaped +
                      QStringLiteral("' had left it: it is given again"));
            m_owed.push_back(sent->work);
        }
        SendLog::Append(sent->logPlace, sent->logName, sent->began, sent->escaped,
                        whole      ? SendLog::Outcome::Sent
                        : out == 0 ? SendLog::Outcome::NotSent
                                   : SendLog::Outcome::PartlySent,
                        this);
    }
}

// The line end that closes the line a text ends in: its own last CR LF, LF
// or CR; CR LF for a text that ends without one.
QByteArray clsZNTSerialOutput::LineEndOf(const QByteArray& bytes) {
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        if (bytes.endsWith(lineEnd))
            return lineEnd;
    }
    return QByteArrayLiteral("\r\n");
}

bool clsZNTSerialOutput::Holds(const QPointer<SerialPortControl>& port) const {
    return port && m_commControl == port;
}

clsZNTSerialOutput::SendResult clsZNTSerialOutput::SendWhole(SerialPortControl& port,
                                                             const QByteArray& bytes) {
    if (port.Output(bytes))
        return SendResult::Sent;
    kLog.Line(QStringLiteral("Problem sending string: ") + port.ErrorDescription());
    return SendResult::Failed;
}

// Slices of kSliceLength bytes, each drained out of the port before a short
// pause. A slice that fails or does not drain in time ends the send: the rest
// of the line is dropped rather than sent with a hole in it. So does the
// output letting go of the port, and the program closing.
QCoro::Task<clsZNTSerialOutput::SendResult>
clsZNTSerialOutput::SendSlowly(QPointer<SerialPortControl> port, QByteArray bytes) {
    const QString dropped = QStringLiteral(", the rest of the line was dropped");
    for (qsizetype start = 0; start < bytes.size(); start += kSliceLength) {
        const SendResult stopped = start == 0 ? SendResult::Failed : SendResult::Cut;
        if (!Holds(port)) {
            kLog.Line(QStringLiteral("Problem sending string: the port was taken away"));
            co_return stopped;
        }
        if (WaitsCancelled()) {
            kLog.Line(QStringLiteral("Problem sending string: the program is closing") + dropped);
            co_return stopped;
        }
        if (!port->Output(bytes.mid(start, kSliceLength))) {
            kLog.Line(QStringLiteral("Problem sending string: ") + port->ErrorDescription());
            co_return stopped;
        }
        const bool drained = co_await WaitForDrain(port);
        if (!drained) {
            kLog.Line(WaitsCancelled()
                          ? QStringLiteral("Problem sending string: the program is closing") +
                                dropped
                          : QStringLiteral("Problem sending string: the port did not take the "
                                           "text within %1 seconds")
                                    .arg(kDrainLimitMs / 1000) +
                                dropped);
            co_return SendResult::Cut;
        }
        if (!Holds(port) || !port->PortOpen()) {
            kLog.Line(QStringLiteral("Problem sending string: ") +
                      (Holds(port) ? port->ErrorDescription()
                                   : QStringLiteral("the port was taken away")));
            co_return SendResult::Cut;
        }
        co_await PauseFor(kSlicePauseMs / 1000.0);
    }
    co_return SendResult::Sent;
}

// Waits until the port has sent what it holds; false when it still holds
// bytes after kDrainLimitMs (or the program is closing). A lost port, or one
// taken away meanwhile, holds none.
//
// Our buffer tells when it hands bytes on (BytesWritten); the device
// driver's queue does not, so it is looked at again once its bytes should
// have left the line. A line that has moved since the last look is looked
// at again after the line time of what it still holds; one that stood still
// (held by flow control) half as often each time, down to once every
// kDrainLookCapMs, so that a held line costs about what an idle one does.
QCoro::Task<bool> clsZNTSerialOutput::WaitForDrain(QPointer<SerialPortControl> port) {
    const auto undrained = [this, port] { return Holds(port) ? port->OutBufferCount() : 0; };
    QElapsedTimer elapsed;
    elapsed.start();
    int pending = undrained();
    if (pending == 0)
        co_return true;
    int lookAfterMs = port->LineTimeMs(pending);
    while (true) {
        const qint64 left = kDrainLimitMs - elapsed.elapsed();
        if (left <= 0 || WaitsCancelled())
            co_return false;
        co_await AwaitCondition([&undrained, pending] { return undrained() < pending; },
                                int(std::min<qint64>(left, lookAfterMs)),
                                {WakeOn(port, &SerialPortControl::BytesWritten)});
        const int now = undrained();
        if (now == 0)
            co_return true;
        lookAfterMs =
            now < pending ? port->LineTimeMs(now) : std::min(2 * lookAfterMs, kDrainLookCapMs);
        pending = now;
    }
}

QCoro::Task<> clsZNTSerialOutput::SetTravelFlagActivated(clsZNTService& ParentService) {
    co_await SendTravelString(ParentService, TravelFlagText(ParentService, true),
                              "SetTravelFlagActivated", OwedWork::TravelRaised);
}

QCoro::Task<> clsZNTSerialOutput::SetTravelFlagCleared(clsZNTService& ParentService) {
    co_await SendTravelString(ParentService, TravelFlagText(ParentService, false),
                              "SetTravelFlagCleared", OwedWork::TravelLowered);
}

QString clsZNTSerialOutput::TravelFlagText(clsZNTService& ParentService, bool activated) {
    QStringList unused;
    return ExpandTemplate(
        DecodeSpecialCodes(activated ? TravelActivateFormat : TravelDeactivateFormat),
        ParentService, QString(), unused, false);
}

QCoro::Task<> clsZNTSerialOutput::SendTravelFlagText(clsZNTService& ParentService, QString text,
                                                     bool activated) {
    co_await SendTravelString(ParentService, text,
                              activated ? "SetTravelFlagActivated" : "SetTravelFlagCleared",
                              activated ? OwedWork::TravelRaised : OwedWork::TravelLowered);
}

QCoro::Task<> clsZNTSerialOutput::SendTravelString(clsZNTService& ParentService, QString text,
                                                   const char* member, OwedWork work) {
    kLog.Started(member);
    if (!m_commControl) {
        kLog.Exit(QStringLiteral("no CommControl"));
        co_return;
    }
    if (!text.isEmpty())
        co_await SendText(ParentService, text, work);
    kLog.Finished(member);
}

QCoro::Task<bool> clsZNTSerialOutput::FinishOutput(clsZNTService&) {
    kLog.Started("FinishOutput");
    kLog.Finished("FinishOutput");
    co_return true;
}

qint32 clsZNTSerialOutput::Status() {
    if (m_failed)
        return OutputStatusError;
    return m_commControl && m_commControl->PortOpen() ? OutputStatusOK : OutputStatusOff;
}

QString clsZNTSerialOutput::GetShortTypeDescription() {
    return QStringLiteral("Serial");
}

QString clsZNTSerialOutput::GetStatusString(qint32& StatusColor) {
    StatusColor = StatusColorWindow;
    return OutputStatusWord(StatusColumn::Standard, Status(), StatusColor);
}

QString clsZNTSerialOutput::GetInformationString() {
    return QStringLiteral("Port: ") + QString::number(CommPort);
}

void clsZNTSerialOutput::commControl_OnComm() {
    if (!m_commControl)
        return;
    const int event = m_commControl->CommEvent();
    if (event == SerialCommEvents::Receive) {
        LogDataReceived();
        return;
    }
    if (event >= SerialCommEvents::Send && event <= SerialCommEvents::EndOfFile)
        return;
    kLog.Line(QStringLiteral("RaiseEvent CommError:Serial: ") + QString::number(event) +
              QLatin1Char(',') + SerialCommEvents::errorText(event));
    if (event == SerialCommEvents::PortLost) {
        // The control has closed the port; the next PrepareOutput reopens it.
        kLog.Line(QStringLiteral("Serial: Port lost: ") + m_commControl->ErrorDescription());
        m_failed = true;
    }
}

void clsZNTSerialOutput::LogDataReceived() {
    while (m_commControl && m_commControl->InBufferCount() > 0) {
        const QByteArray data = m_commControl->Input();
        if (data.isEmpty())
            return;
        kLog.Line(QStringLiteral("Serial.DataRecieved: ") + Cp1252::decode(data));
    }
}

QString clsZNTSerialOutput::SendLogFileName() const {
    return SendLog::Today() + QStringLiteral("-Serial-") +
           QString::number(m_commControl->CommPort()).rightJustified(2, QLatin1Char('0')) +
           QStringLiteral(".log");
}

void clsZNTSerialOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeSerial, OutputNumber);
    settings.SaveLong("CommPort", CommPort, 0);
    settings.SaveText("Settings", Settings);
    settings.SaveLong("Handshaking", HandShaking, 0);
    settings.SaveText("SimpleTextFormat", SimpleTextFormat);
    settings.SaveText("AppendCharsFormat", AppendCharsFormat);
    settings.SaveText("AlternateStrings", AlternateStrings);
    settings.SaveText("AlternateStringsWhenEmpty", Flag(AlternateStringsWhenEmpty),
                      QStringLiteral("1"));
    settings.SaveText("TravelActivateFormat", TravelActivateFormat, kDefaultActivate);
    settings.SaveText("TravelDeactivateFormat", TravelDeactivateFormat, kDefaultDeactivate);
    settings.SaveText("MaxNumberChars", QString::number(MaxNumberChars), QStringLiteral("0"));
    settings.SaveText("UseSlowSend", Flag(UseSlowSend), QStringLiteral("0"));
}

void clsZNTSerialOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeSerial, OutputNumber);
    CommPort = qint16(settings.Long("CommPort", 1));
    Settings = settings.StoredText("Settings", kDefaultSettings);
    HandShaking = settings.Long("Handshaking", 0);
    SimpleTextFormat = settings.Text("SimpleTextFormat", clsZNTTemplate::DefaultSimpleTextFormat);
    AppendCharsFormat = settings.Text("AppendCharsFormat", QString());
    AlternateStrings = settings.Text("AlternateStrings", QString());
    AlternateStringsWhenEmpty =
        settings.Number("AlternateStringsWhenEmpty", QStringLiteral("1")) != 0;
    TravelActivateFormat = settings.Text("TravelActivateFormat", kDefaultActivate);
    TravelDeactivateFormat = settings.Text("TravelDeactivateFormat", kDefaultDeactivate);
    MaxNumberChars = RoundToInteger(settings.Number("MaxNumberChars", QStringLiteral("0")));
    UseSlowSend = settings.Number("UseSlowSend", QStringLiteral("0")) != 0;
}
