#include "outputs/DABOutput.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "core/TextHelpers.h"
#include "core/ZNTTemplate.h"
#include "outputs/SendLog.h"
#include "platform/dab/DabClientControl.h"

#include <QElapsedTimer>

namespace {

using State = DabClientControl::StateNumber;

void Log(const QString& text, qint32 indentMode = LogIndentNone) {
    WriteLogEx(text, 5, indentMode);
}
void LogStarted(const char* member) {
    Log(QStringLiteral("Started DAB.") + QLatin1String(member), LogIndentDeeper);
}
void LogFinished(const char* member) {
    Log(QStringLiteral("Finished DAB.") + QLatin1String(member), LogIndentBack);
}
void LogExit(const QString& why) {
    Log(QStringLiteral("Exit as ") + why, LogIndentBack);
}

QString DABKey(qint16 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber) +
           QLatin1Char('\\') + OutputTypeSubkey(OutputTypeDAB);
}

} // namespace

clsZNTDABOutput::clsZNTDABOutput() : SimpleTextFormat(clsZNTTemplate::DefaultSimpleTextFormat) {}

bool clsZNTDABOutput::StartOutput(QObject* NewControlObject) {
    LogStarted("StartOutput");
    m_client = qobject_cast<DabClientControl*>(NewControlObject);
    if (!m_client) {
        LogExit(QStringLiteral("no Control Object"));
        return false;
    }
    // Idle links are kept open by the control's pings; below 1 keeps its default.
    m_client->setKeepAliveSeconds(PollSeconds > 0 ? PollSeconds
                                                  : DabClientControl::kDefaultKeepAliveSeconds);

    const QString host = m_client->ConnectedHost();
    if (!host.isEmpty() && host != ServerName) {
        Log(QStringLiteral("Closing existing connection to ") + host);
        if (m_client->CloseConnection() == 0 &&
            !WaitForState([](int state) { return state == State::StateClosed; })) {
            LogExit(QStringLiteral("no Control Object"));
            return false;
        }
    }
    bool result = true;
    if (m_client->ConnectedHost() != ServerName) {
        result = ConnectToLumacast();
    } else {
        Log(QStringLiteral("Already Connected"));
    }
    LogFinished("StartOutput");
    return result;
}

bool clsZNTDABOutput::StopOutput() {
    LogStarted("StopOutput");
    if (m_client) {
        if (m_client->ConnectionState() != State::StateClosed) {
            Log(QStringLiteral("Closing Connection to ") + m_client->ConnectedHost());
            m_client->CloseConnection();
        }
        m_client.clear();
    }
    m_failed = false;
    LogFinished("StopOutput");
    return true;
}

bool clsZNTDABOutput::ConnectToLumacast() {
    LogStarted("ConnectToLumacast");
    const bool connected = m_client->ConnectToServer(ServerName, ServerPort) == 0;
    if (connected) {
        Log(QStringLiteral("Connected OK"));
        m_status = OutputStatusConnected;
    } else {
        Log(QStringLiteral("Failed to Connect"));
        m_status = OutputStatusError;
    }
    m_failed = !connected;
    LogFinished("ConnectToLumacast");
    return connected;
}

void clsZNTDABOutput::LoginToLumacast() {
    LogStarted("LoginToLumacast");
    if (!m_client) {
        LogExit(QStringLiteral("no Control Object"));
        return;
    }
    if (m_client->ConnectionState() < State::StateConnected) {
        LogExit(QStringLiteral("not connected"));
        return;
    }
    m_client->LogOn(ServiceName, ServicePassword);
    Log(QStringLiteral("Finised DAB.LoginToLumacast"), LogIndentBack);
}

bool clsZNTDABOutput::WaitForState(const std::function<bool(int)>& done) {
    const bool waitingForClosed = done(State::StateClosed);
    QElapsedTimer waited;
    waited.start();
    while (m_client) {
        const int state = m_client->ConnectionState();
        if (done(state) || (state == State::StateClosed && !waitingForClosed) ||
            waited.elapsed() >= kWaitLimitMs)
            return true;
    }
    return false;
}

// Takes the control one step after another towards "logged on"; each step
// reads the state afresh, so one call can go from closed to logged on.
bool clsZNTDABOutput::PrepareOutput(clsZNTService&) {
    LogStarted("PrepareOutput");
    const auto atLeast = [](int wanted) { return [wanted](int state) { return state >= wanted; }; };
    const auto stillHeld = [this](bool held) {
        if (!held)
            LogExit(QStringLiteral("no Control Object"));
        return held;
    };
    if (!stillHeld(m_client))
        return false;

    if (m_client->ConnectionState() == State::StateClosing) {
        Log(QStringLiteral("Connection is closing"));
        if (!stillHeld(WaitForState([](int state) { return state == State::StateClosed; })))
            return false;
    }
    if (m_client->ConnectionState() == State::StateClosed) {
        Log(QStringLiteral("Connection is closed"));
        ConnectToLumacast();
    }
    if (m_client->ConnectionState() == State::StateConnecting) {
        Log(QStringLiteral("Connection is connecting"));
        if (!stillHeld(WaitForState(atLeast(State::StateConnected))))
            return false;
    }
    if (m_client->ConnectionState() == State::StateConnected) {
        Log(QStringLiteral("Connection is connected"));
        LoginToLumacast();
        if (!stillHeld(WaitForState(atLeast(State::StateLoggedOn))))
            return false;
    }
    if (m_client->ConnectionState() == State::StateLoggingOn) {
        Log(QStringLiteral("Connection is logging on"));
        if (!stillHeld(WaitForState(atLeast(State::StateLoggedOn))))
            return false;
    }
    const bool loggedOn = m_client->ConnectionState() == State::StateLoggedOn;
    if (loggedOn)
        Log(QStringLiteral("Connection is logged on"));
    m_failed = !loggedOn;
    LogFinished("PrepareOutput");
    return loggedOn;
}

bool clsZNTDABOutput::UpdateOutput(clsZNTService& ParentService) {
    LogStarted("UpdateOutput");
    if (!m_client || m_client->ConnectionState() != State::StateLoggedOn) {
        LogExit(QStringLiteral("not logged on"));
        return false;
    }
    const OutputTextSettings settings{SimpleTextFormat, AlternateStrings, AlternateStringsWhenEmpty,
                                      AppendCharsFormat, MaxNumberChars};
    const QString text = ChooseOutputText(settings, ParentService, true, m_textSources);
    if (text.isEmpty())
        return false; // the choice has logged why and closed the indent

    Log(QStringLiteral("Sending DLS '") + EncodeSpecialCodes(text) + QLatin1Char('\''));
    const bool sent = m_client->SendDLSText(text) == 0;
    if (!sent)
        Log(QStringLiteral("Problem sending DLS text: ") + m_client->ErrorDescription());
    SendLog::Append(ParentService, SendLogFileName(), text,
                    sent ? SendLog::Outcome::Sent : SendLog::Outcome::NotSent);
    Log(QStringLiteral("Finished DLS send"));
    LogFinished("UpdateOutput");
    return sent;
}

bool clsZNTDABOutput::FinishOutput(clsZNTService&) {
    LogStarted("FinishOutput");
    LogFinished("FinishOutput");
    return true;
}

qint32 clsZNTDABOutput::Status() {
    if (!m_client)
        return OutputStatusOff;
    switch (m_client->ConnectionState()) {
    case State::StateConnecting:
        return OutputStatusConnecting;
    case State::StateConnected:
        return OutputStatusConnected;
    case State::StateLoggingOn:
        return OutputStatusLoggingOn;
    case State::StateLoggedOn:
        return OutputStatusOK;
    default:
        return m_failed ? OutputStatusError : OutputStatusOff;
    }
}

QString clsZNTDABOutput::GetShortTypeDescription() {
    return QStringLiteral("DAB");
}

QString clsZNTDABOutput::GetStatusString(qint32& StatusColor) {
    StatusColor = StatusColorWindow;
    return OutputStatusWord(StatusColumn::Standard, Status(), StatusColor);
}

QString clsZNTDABOutput::GetInformationString() {
    if (ServerName.isEmpty())
        return ServiceName;
    return ServiceName + QStringLiteral(" (") + ServerName + QLatin1Char(')');
}

QString clsZNTDABOutput::SendLogFileName() const {
    return SendLog::Today() + QStringLiteral("-DAB-") + ServiceName + QLatin1Char('(') +
           ServerName + QStringLiteral(").log");
}

void clsZNTDABOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const QString key = DABKey(ServiceNumber);
    const QString m = QString::number(OutputNumber);
    const auto text = [&](const char* name, const QString& value, const QString& writeDefault) {
        SaveRegistryString(HKEY_LOCAL_MACHINE, key, QLatin1String(name) + m, value, writeDefault);
    };
    text("ServerName", ServerName, QString());
    text("ServerPort", QString::number(ServerPort), QString());
    text("ServiceName", ServiceName, QString());
    text("ServicePassword", ScramblePassword(ServicePassword, true), QString());
    text("PollSeconds", QString::number(PollSeconds), QString());
    text("SimpleTextFormat", SimpleTextFormat, QString());
    text("AppendCharsFormat", AppendCharsFormat, QString());
    text("AlternateStrings", AlternateStrings, QString());
    text("AlternateStringsWhenEmpty",
         AlternateStringsWhenEmpty ? QStringLiteral("1") : QStringLiteral("0"),
         QStringLiteral("1"));
    text("MaxNumberChars", QString::number(MaxNumberChars), QStringLiteral("128"));
}

void clsZNTDABOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const QString key = DABKey(ServiceNumber);
    const QString m = QString::number(OutputNumber);
    const auto text = [&](const char* name, const QString& readDefault) {
        return GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, key, QLatin1String(name) + m,
                                          readDefault);
    };
    const auto number = [&](const char* name, const QString& readDefault) {
        return RoundToInteger(LeadingNumber(text(name, readDefault)));
    };
    ServerName = text("ServerName", QString());
    ServerPort = RoundToLong(LeadingNumber(text("ServerPort", QStringLiteral("4000"))));
    ServiceName = text("ServiceName", QString());
    ServicePassword = ScramblePassword(text("ServicePassword", QString()), true);
    PollSeconds = number("PollSeconds", QStringLiteral("20"));
    SimpleTextFormat = text("SimpleTextFormat", clsZNTTemplate::DefaultSimpleTextFormat);
    AppendCharsFormat = text("AppendCharsFormat", QString());
    AlternateStrings = text("AlternateStrings", text("DefaultText", QString()));
    AlternateStringsWhenEmpty = LeadingNumber(text("AlternateStringsWhenEmpty", "1")) != 0;
    MaxNumberChars = number("MaxNumberChars", QStringLiteral("128"));
}
