#include "outputs/SerialOutput.h"

#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "core/TextHelpers.h"
#include "core/ZNTTemplate.h"
#include "outputs/SendLog.h"
#include "platform/Cp1252.h"
#include "platform/serial/SerialCommEvents.h"
#include "platform/serial/SerialPortControl.h"
#include "sources/TemplateEngine.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

const QString kDefaultSettings = QStringLiteral("9600,n,8,1");
const QString kDefaultActivate = QStringLiteral("TA=1{0D}{0A}");
const QString kDefaultDeactivate = QStringLiteral("TA=0{0D}{0A}");

void Log(const QString& text, qint32 indentMode = LogIndentNone) {
    WriteLogEx(text, 5, indentMode);
}
void LogStarted(const char* member) {
    Log(QStringLiteral("Started Serial.") + QLatin1String(member), LogIndentDeeper);
}
void LogFinished(const char* member) {
    Log(QStringLiteral("Finished Serial.") + QLatin1String(member), LogIndentBack);
}
void LogExit(const QString& why) {
    Log(QStringLiteral("Exit as ") + why, LogIndentBack);
}

QString SerialKey(qint16 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber) +
           QLatin1Char('\\') + OutputTypeSubkey(OutputTypeSerial);
}

QString Flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

clsZNTSerialOutput::clsZNTSerialOutput()
    : SimpleTextFormat(clsZNTTemplate::DefaultSimpleTextFormat) {}

bool clsZNTSerialOutput::StartOutput(QObject* NewControlObject) {
    LogStarted("StartOutput");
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
                Log(QStringLiteral("Serial: Port Opened OK"));
        }
    }
    LogFinished("StartOutput");
    return true;
}

bool clsZNTSerialOutput::StopOutput() {
    LogStarted("StopOutput");
    if (m_commControl && m_commControl->PortOpen())
        m_commControl->setPortOpen(false);
    m_commControl.clear();
    m_status = OutputStatusOff;
    m_failed = false;
    LogFinished("StopOutput");
    return true;
}

bool clsZNTSerialOutput::PrepareOutput(clsZNTService&) {
    LogStarted("PrepareOutput");
    if (!m_commControl) {
        LogExit(QStringLiteral("no CommControl"));
        return false;
    }
    bool open = m_commControl->PortOpen();
    if (!open) {
        Log(QStringLiteral("Serial: Port is closed, attempting to open"));
        open = OpenPort(QStringLiteral("Serial: failed to open: "));
    }
    LogFinished("PrepareOutput");
    return open;
}

// Opens the port with the settings the control holds; a failure is logged
// after `failurePrefix` and shows as an error until a send succeeds.
bool clsZNTSerialOutput::OpenPort(const QString& failurePrefix) {
    const bool ownPort = m_commControl->CommPort() == CommPort;
    if (!ownPort || !m_commControl->setPortOpen(true)) {
        Log(failurePrefix +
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
    LogStarted("UpdateOutput");
    if (!m_commControl || !m_commControl->PortOpen()) {
        LogExit(QStringLiteral("Port closed"));
        return false;
    }
    const OutputTextSettings settings{SimpleTextFormat, AlternateStrings, AlternateStringsWhenEmpty,
                                      AppendCharsFormat, MaxNumberChars};
    const QString text = ChooseOutputText(settings, ParentService, false, m_textSources);
    if (text.isEmpty())
        return false; // the choice has logged why and closed the indent
    const bool sent = SendString(ParentService, text);
    LogFinished("UpdateOutput");
    return sent;
}

bool clsZNTSerialOutput::SendString(clsZNTService& ParentService, const QString& strString) {
    LogStarted("SendString");
    if (!m_commControl) {
        LogExit(QStringLiteral("no CommControl"));
        return false;
    }
    if (!m_commControl->PortOpen()) {
        if (!strString.isEmpty())
            SendLog::Append(ParentService, SendLogFileName(), strString, SendLog::Outcome::NotSent);
        LogExit(QStringLiteral("Port Closed"));
        return false;
    }
    if (strString.isEmpty()) {
        LogFinished("SendString");
        return false;
    }

    const QString escaped = EncodeSpecialCodes(strString);
    const QByteArray bytes = StringToByteArray(strString);
    SendResult result;
    if (UseSlowSend) {
        Log(QStringLiteral("Slow sending Serial '") + escaped + QLatin1Char('\''));
        result = SendSlowly(bytes);
    } else {
        Log(QStringLiteral("Sending serial '") + escaped + QLatin1Char('\''));
        result = SendWhole(bytes);
    }
    SendLog::Append(ParentService, SendLogFileName(), strString,
                    result == SendResult::Sent  ? SendLog::Outcome::Sent
                    : result == SendResult::Cut ? SendLog::Outcome::PartlySent
                                                : SendLog::Outcome::NotSent);
    m_failed = result != SendResult::Sent;
    Log(QStringLiteral("Finished serial send."));
    LogFinished("SendString");
    return result == SendResult::Sent;
}

clsZNTSerialOutput::SendResult clsZNTSerialOutput::SendWhole(const QByteArray& bytes) {
    if (m_commControl->Output(bytes))
        return SendResult::Sent;
    Log(QStringLiteral("Problem sending string: ") + m_commControl->ErrorDescription());
    return SendResult::Failed;
}

// Slices of kSliceLength bytes, each drained out of the port before a short
// pause. A slice that fails or does not drain in time ends the send: the rest
// of the line is dropped rather than sent with a hole in it.
clsZNTSerialOutput::SendResult clsZNTSerialOutput::SendSlowly(const QByteArray& bytes) {
    for (qsizetype start = 0; start < bytes.size(); start += kSliceLength) {
        const SendResult stopped = start == 0 ? SendResult::Failed : SendResult::Cut;
        if (!m_commControl->Output(bytes.mid(start, kSliceLength))) {
            Log(QStringLiteral("Problem sending string: ") + m_commControl->ErrorDescription());
            return stopped;
        }
        if (!WaitForDrain()) {
            Log(QStringLiteral("Problem sending string: the port did not take the text within %1 "
                               "seconds, the rest of the line was dropped")
                    .arg(kDrainLimitMs / 1000));
            return SendResult::Cut;
        }
        if (!m_commControl->PortOpen()) {
            Log(QStringLiteral("Problem sending string: ") + m_commControl->ErrorDescription());
            return SendResult::Cut;
        }
        QThread::msleep(kSlicePauseMs);
    }
    return SendResult::Sent;
}

// Waits, without processing events, until the port has sent what it holds;
// false when it still holds bytes after kDrainLimitMs. A lost port holds none.
bool clsZNTSerialOutput::WaitForDrain() {
    QElapsedTimer waited;
    waited.start();
    while (m_commControl->OutBufferCount() > 0) {
        if (waited.elapsed() >= kDrainLimitMs)
            return false;
        QThread::usleep(200);
    }
    return true;
}

void clsZNTSerialOutput::SetTravelFlagActivated(clsZNTService& ParentService) {
    SendTravelString(ParentService, TravelActivateFormat, "SetTravelFlagActivated");
}

void clsZNTSerialOutput::SetTravelFlagCleared(clsZNTService& ParentService) {
    SendTravelString(ParentService, TravelDeactivateFormat, "SetTravelFlagCleared");
}

void clsZNTSerialOutput::SendTravelString(clsZNTService& ParentService, const QString& format,
                                          const char* member) {
    LogStarted(member);
    if (!m_commControl) {
        LogExit(QStringLiteral("no CommControl"));
        return;
    }
    QStringList unused;
    const QString text =
        ExpandTemplate(DecodeSpecialCodes(format), ParentService, QString(), unused, false);
    if (!text.isEmpty())
        SendString(ParentService, text);
    LogFinished(member);
}

bool clsZNTSerialOutput::FinishOutput(clsZNTService&) {
    LogStarted("FinishOutput");
    LogFinished("FinishOutput");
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
    Log(QStringLiteral("RaiseEvent CommError:Serial: ") + QString::number(event) +
        QLatin1Char(',') + SerialCommEvents::errorText(event));
    if (event == SerialCommEvents::PortLost) {
        // The control has closed the port; the next PrepareOutput reopens it.
        Log(QStringLiteral("Serial: Port lost: ") + m_commControl->ErrorDescription());
        m_failed = true;
    }
}

void clsZNTSerialOutput::LogDataReceived() {
    while (m_commControl && m_commControl->InBufferCount() > 0) {
        const QByteArray data = m_commControl->Input();
        if (data.isEmpty())
            return;
        Log(QStringLiteral("Serial.DataRecieved: ") + Cp1252::decode(data));
    }
}

QString clsZNTSerialOutput::SendLogFileName() const {
    return SendLog::Today() + QStringLiteral("-Serial-") +
           QString::number(m_commControl->CommPort()).rightJustified(2, QLatin1Char('0')) +
           QStringLiteral(".log");
}

void clsZNTSerialOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const QString key = SerialKey(ServiceNumber);
    const QString m = QString::number(OutputNumber);
    const auto text = [&](const char* name, const QString& value, const QString& writeDefault) {
        SaveRegistryString(HKEY_LOCAL_MACHINE, key, QLatin1String(name) + m, value, writeDefault);
    };
    SaveRegistryLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("CommPort") + m, CommPort, 0);
    text("Settings", Settings, QString());
    SaveRegistryLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("Handshaking") + m, HandShaking, 0);
    text("SimpleTextFormat", SimpleTextFormat, QString());
    text("AppendCharsFormat", AppendCharsFormat, QString());
    text("AlternateStrings", AlternateStrings, QString());
    text("AlternateStringsWhenEmpty", Flag(AlternateStringsWhenEmpty), QStringLiteral("1"));
    text("TravelActivateFormat", TravelActivateFormat, kDefaultActivate);
    text("TravelDeactivateFormat", TravelDeactivateFormat, kDefaultDeactivate);
    text("MaxNumberChars", QString::number(MaxNumberChars), QStringLiteral("0"));
    text("UseSlowSend", Flag(UseSlowSend), QStringLiteral("0"));
}

void clsZNTSerialOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const QString key = SerialKey(ServiceNumber);
    const QString m = QString::number(OutputNumber);
    const auto text = [&](const char* name, const QString& readDefault) {
        return GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, key, QLatin1String(name) + m,
                                          readDefault);
    };
    CommPort = qint16(GetRegistryLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("CommPort") + m, 1));
    Settings = GetRegistryString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Settings") + m,
                                 kDefaultSettings);
    HandShaking = GetRegistryLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("Handshaking") + m, 0);
    SimpleTextFormat = text("SimpleTextFormat", clsZNTTemplate::DefaultSimpleTextFormat);
    AppendCharsFormat = text("AppendCharsFormat", QString());
    AlternateStrings = text("AlternateStrings", QString());
    AlternateStringsWhenEmpty =
        LeadingNumber(text("AlternateStringsWhenEmpty", QStringLiteral("1"))) != 0;
    TravelActivateFormat = text("TravelActivateFormat", kDefaultActivate);
    TravelDeactivateFormat = text("TravelDeactivateFormat", kDefaultDeactivate);
    MaxNumberChars = RoundToInteger(LeadingNumber(text("MaxNumberChars", QStringLiteral("0"))));
    UseSlowSend = LeadingNumber(text("UseSlowSend", QStringLiteral("0"))) != 0;
}
