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
#include "platform/Cp1252.h"
#include "platform/Wait.h"
#include "platform/serial/SerialCommEvents.h"
#include "platform/serial/SerialPortControl.h"
#include "sources/TemplateEngine.h"

#include <QPointer>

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
    m_commControl = qobject_cast<SerialPortControl*>(NewControlObject);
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

bool clsZNTSerialOutput::StopOutput() {
    kLog.Started("StopOutput");
    if (m_commControl && m_commControl->PortOpen())
        m_commControl->setPortOpen(false);
    m_commControl.clear();
    m_status = OutputStatusOff;
    m_failed = false;
    kLog.Finished("StopOutput");
    return true;
}

bool clsZNTSerialOutput::PrepareOutput(clsZNTService&) {
    kLog.Started("PrepareOutput");
    if (!m_commControl) {
        kLog.Exit(QStringLiteral("no CommControl"));
        return false;
    }
    bool open = m_commControl->PortOpen();
    if (!open) {
        kLog.Line(QStringLiteral("Serial: Port is closed, attempting to open"));
        open = OpenPort(QStringLiteral("Serial: failed to open: "));
    }
    kLog.Finished("PrepareOutput");
    return open;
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

bool clsZNTSerialOutput::UpdateOutput(clsZNTService& ParentService) {
    kLog.Started("UpdateOutput");
    if (!m_commControl || !m_commControl->PortOpen()) {
        kLog.Exit(QStringLiteral("Port closed"));
        return false;
    }
    const OutputTextSettings settings{SimpleTextFormat, AlternateStrings, AlternateStringsWhenEmpty,
                                      AppendCharsFormat, MaxNumberChars};
    const QString text = ChooseOutputText(settings, ParentService, false, m_textSources);
    if (text.isEmpty())
        return false; // the choice has logged why and closed the indent
    const bool sent = SendString(ParentService, text);
    kLog.Finished("UpdateOutput");
    return sent;
}

bool clsZNTSerialOutput::SendString(clsZNTService& ParentService, const QString& strString) {
    kLog.Started("SendString");
    if (!m_commControl) {
        kLog.Exit(QStringLiteral("no CommControl"));
        return false;
    }
    if (!m_commControl->PortOpen()) {
        if (!strString.isEmpty())
            SendLog::Append(ParentService, SendLogFileName(), EncodeSpecialCodes(strString),
                            SendLog::Outcome::NotSent);
        kLog.Exit(QStringLiteral("Port Closed"));
        return false;
    }
    if (strString.isEmpty()) {
        kLog.Finished("SendString");
        return false;
    }

    const QString escaped = EncodeSpecialCodes(strString);
    const QByteArray bytes = StringToByteArray(strString);
    // A slow send waits on the event loop: the service may be gone after it.
    const QPointer<clsZNTService> service(&ParentService);
    SendResult result;
    if (UseSlowSend) {
        kLog.Line(QStringLiteral("Slow sending Serial '") + escaped + QLatin1Char('\''));
        result = SendSlowly(bytes);
    } else {
        kLog.Line(QStringLiteral("Sending serial '") + escaped + QLatin1Char('\''));
        result = SendWhole(bytes);
    }
    if (service) {
        SendLog::Append(*service, SendLogFileName(), escaped,
                        result == SendResult::Sent  ? SendLog::Outcome::Sent
                        : result == SendResult::Cut ? SendLog::Outcome::PartlySent
                                                    : SendLog::Outcome::NotSent);
    }
    m_failed = result != SendResult::Sent;
    kLog.Line(QStringLiteral("Finished serial send."));
    kLog.Finished("SendString");
    return result == SendResult::Sent;
}

clsZNTSerialOutput::SendResult clsZNTSerialOutput::SendWhole(const QByteArray& bytes) {
    if (m_commControl->Output(bytes))
        return SendResult::Sent;
    kLog.Line(QStringLiteral("Problem sending string: ") + m_commControl->ErrorDescription());
    return SendResult::Failed;
}

// Slices of kSliceLength bytes, each drained out of the port before a short
// pause. A slice that fails or does not drain in time ends the send: the rest
// of the line is dropped rather than sent with a hole in it.
clsZNTSerialOutput::SendResult clsZNTSerialOutput::SendSlowly(const QByteArray& bytes) {
    for (qsizetype start = 0; start < bytes.size(); start += kSliceLength) {
        const SendResult stopped = start == 0 ? SendResult::Failed : SendResult::Cut;
        if (!m_commControl) {
            kLog.Line(QStringLiteral("Problem sending string: the port was taken away"));
            return stopped;
        }
        if (!m_commControl->Output(bytes.mid(start, kSliceLength))) {
            kLog.Line(QStringLiteral("Problem sending string: ") +
                      m_commControl->ErrorDescription());
            return stopped;
        }
        if (!WaitForDrain()) {
            kLog.Line(
                QStringLiteral("Problem sending string: the port did not take the text within %1 "
                               "seconds, the rest of the line was dropped")
                    .arg(kDrainLimitMs / 1000));
            return SendResult::Cut;
        }
        if (!m_commControl || !m_commControl->PortOpen()) {
            kLog.Line(QStringLiteral("Problem sending string: ") +
                      (m_commControl ? m_commControl->ErrorDescription()
                                     : QStringLiteral("the port was taken away")));
            return SendResult::Cut;
        }
        WaitProcessingEvents(kSlicePauseMs / 1000.0);
    }
    return SendResult::Sent;
}

// Waits, processing events, until the port has sent what it holds; false
// when it still holds bytes after kDrainLimitMs. A lost port, or one taken
// away meanwhile, holds none.
bool clsZNTSerialOutput::WaitForDrain() {
    return WaitUntil([this] { return !m_commControl || m_commControl->OutBufferCount() == 0; },
                     kDrainLimitMs);
}

void clsZNTSerialOutput::SetTravelFlagActivated(clsZNTService& ParentService) {
    SendTravelString(ParentService, TravelActivateFormat, "SetTravelFlagActivated");
}

void clsZNTSerialOutput::SetTravelFlagCleared(clsZNTService& ParentService) {
    SendTravelString(ParentService, TravelDeactivateFormat, "SetTravelFlagCleared");
}

void clsZNTSerialOutput::SendTravelString(clsZNTService& ParentService, const QString& format,
                                          const char* member) {
    kLog.Started(member);
    if (!m_commControl) {
        kLog.Exit(QStringLiteral("no CommControl"));
        return;
    }
    QStringList unused;
    const QString text =
        ExpandTemplate(DecodeSpecialCodes(format), ParentService, QString(), unused, false);
    if (!text.isEmpty())
        SendString(ParentService, text);
    kLog.Finished(member);
}

bool clsZNTSerialOutput::FinishOutput(clsZNTService&) {
    kLog.Started("FinishOutput");
    kLog.Finished("FinishOutput");
    return true;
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
