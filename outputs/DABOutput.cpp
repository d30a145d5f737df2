#include "outputs/DABOutput.h"

#include "core/FileHelpers.h"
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
#include "platform/Wait.h"
#include "platform/dab/DabClientControl.h"

namespace {

using State = DabClientControl::StateNumber;

constexpr MemberLog kLog("DAB");

} // namespace

clsZNTDABOutput::clsZNTDABOutput() : SimpleTextFormat(clsZNTTemplate::DefaultSimpleTextFormat) {}

bool clsZNTDABOutput::StartOutput(QObject* NewControlObject) {
    kLog.Started("StartOutput");
    m_client = qobject_cast<DabClientControl*>(NewControlObject);
    if (!m_client) {
        kLog.Exit(QStringLiteral("no Control Object"));
        return false;
    }
    // Idle links are kept open by the control's pings; below 1 keeps its default.
    m_client->setKeepAliveSeconds(PollSeconds > 0 ? PollSeconds
                                                  : DabClientControl::kDefaultKeepAliveSeconds);

    const QString host = m_client->ConnectedHost();
    if (!host.isEmpty() && host != ServerName) {
        kLog.Line(QStringLiteral("Closing existing connection to ") + host);
        if (m_client->CloseConnection() == 0 &&
            !WaitForState([](int state) { return state == State::StateClosed; },
                          QStringLiteral("the connection to the DAB server did not close"))) {
            kLog.Exit(QStringLiteral("no Control Object"));
            return false;
        }
    }
    bool result = true;
    if (m_client->ConnectedHost() != ServerName) {
        result = ConnectToLumacast();
    } else {
        kLog.Line(QStringLiteral("Already Connected"));
    }
    kLog.Finished("StartOutput");
    return result;
}

bool clsZNTDABOutput::StopOutput() {
    kLog.Started("StopOutput");
    if (m_client) {
        if (m_client->ConnectionState() != State::StateClosed) {
            kLog.Line(QStringLiteral("Closing Connection to ") + m_client->ConnectedHost());
            m_client->CloseConnection();
        }
        m_client.clear();
    }
    m_failed = false;
    kLog.Finished("StopOutput");
    return true;
}

bool clsZNTDABOutput::ConnectToLumacast() {
    kLog.Started("ConnectToLumacast");
    const bool connected = m_client->ConnectToServer(ServerName, ServerPort) == 0;
    if (connected) {
        kLog.Line(QStringLiteral("Connected OK"));
        m_status = OutputStatusConnected;
    } else {
        kLog.Line(QStringLiteral("Failed to Connect"));
        m_status = OutputStatusError;
    }
    m_failed = !connected;
    kLog.Finished("ConnectToLumacast");
    return connected;
}

void clsZNTDABOutput::LoginToLumacast() {
    kLog.Started("LoginToLumacast");
    if (!m_client) {
        kLog.Exit(QStringLiteral("no Control Object"));
        return;
    }
    if (m_client->ConnectionState() < State::StateConnected) {
        kLog.Exit(QStringLiteral("not connected"));
        return;
    }
    m_client->LogOn(ServiceName, ServicePassword);
    kLog.Line(QStringLiteral("Finised DAB.LoginToLumacast"), LogIndentBack);
}

bool clsZNTDABOutput::WaitForState(const std::function<bool(int)>& done,
                                   const QString& timeOutCause) {
    const bool waitingForClosed = done(State::StateClosed);
    const auto settled = [&] {
        if (!m_client)
            return true;
        const int state = m_client->ConnectionState();
        return done(state) || (state == State::StateClosed && !waitingForClosed);
    };
    // The event loop runs meanwhile: the control progresses through it, and
    // so does the rest of the program.
    if (!WaitUntil(settled, kWaitLimitMs) && m_client)
        kLog.Line(timeOutCause + QStringLiteral(" within ") + QString::number(kWaitLimitMs / 1000) +
                  QStringLiteral(" s"));
    return !m_client.isNull();
}

// Takes the control one step after another towards "logged on"; each step
// reads the state afresh, so one call can go from closed to logged on.
bool clsZNTDABOutput::PrepareOutput(clsZNTService&) {
    kLog.Started("PrepareOutput");
    const auto atLeast = [](int wanted) { return [wanted](int state) { return state >= wanted; }; };
    const auto stillHeld = [this](bool held) {
        if (!held)
            kLog.Exit(QStringLiteral("no Control Object"));
        return held;
    };
    if (!stillHeld(m_client))
        return false;

    if (m_client->ConnectionState() == State::StateClosing) {
        kLog.Line(QStringLiteral("Connection is closing"));
        if (!stillHeld(
                WaitForState([](int state) { return state == State::StateClosed; },
                             QStringLiteral("the connection to the DAB server did not close"))))
            return false;
    }
    if (m_client->ConnectionState() == State::StateClosed) {
        kLog.Line(QStringLiteral("Connection is closed"));
        ConnectToLumacast();
    }
    if (m_client->ConnectionState() == State::StateConnecting) {
        kLog.Line(QStringLiteral("Connection is connecting"));
        if (!stillHeld(WaitForState(atLeast(State::StateConnected),
                                    QStringLiteral("no connection to the DAB server"))))
            return false;
    }
    if (m_client->ConnectionState() == State::StateConnected) {
        kLog.Line(QStringLiteral("Connection is connected"));
        LoginToLumacast();
        if (!stillHeld(WaitForState(atLeast(State::StateLoggedOn),
                                    QStringLiteral("no answer to the log-on from the DAB server"))))
            return false;
    }
    if (m_client->ConnectionState() == State::StateLoggingOn) {
        kLog.Line(QStringLiteral("Connection is logging on"));
        if (!stillHeld(WaitForState(atLeast(State::StateLoggedOn),
                                    QStringLiteral("no answer to the log-on from the DAB server"))))
            return false;
    }
    const bool loggedOn = m_client->ConnectionState() == State::StateLoggedOn;
    if (loggedOn)
        kLog.Line(QStringLiteral("Connection is logged on"));
    m_failed = !loggedOn;
    kLog.Finished("PrepareOutput");
    return loggedOn;
}

bool clsZNTDABOutput::UpdateOutput(clsZNTService& ParentService) {
    kLog.Started("UpdateOutput");
    if (!m_client || m_client->ConnectionState() != State::StateLoggedOn) {
        kLog.Exit(QStringLiteral("not logged on"));
        return false;
    }
    const OutputTextSettings settings{SimpleTextFormat, AlternateStrings, AlternateStringsWhenEmpty,
                                      AppendCharsFormat, MaxNumberChars};
    const QString text = ChooseOutputText(settings, ParentService, true, m_textSources);
    if (text.isEmpty())
        return false; // the choice has logged why and closed the indent

    kLog.Line(QStringLiteral("Sending DLS '") + EncodeSpecialCodes(text) + QLatin1Char('\''));
    const bool sent = m_client->SendDLSText(text) == 0;
    if (!sent)
        kLog.Line(QStringLiteral("Problem sending DLS text: ") + m_client->ErrorDescription());
    SendLog::Append(ParentService, SendLogFileName(), SendLog::LineSafe(text),
                    sent ? SendLog::Outcome::Sent : SendLog::Outcome::NotSent);
    kLog.Line(QStringLiteral("Finished DLS send"));
    kLog.Finished("UpdateOutput");
    return sent;
}

bool clsZNTDABOutput::FinishOutput(clsZNTService&) {
    kLog.Started("FinishOutput");
    kLog.Finished("FinishOutput");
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
    const OutputSettings settings(ServiceNumber, OutputTypeDAB, OutputNumber);
    settings.SaveText("ServerName", ServerName);
    settings.SaveText("ServerPort", QString::number(ServerPort));
    settings.SaveText("ServiceName", ServiceName);
    settings.SaveText("ServicePassword", ScramblePassword(ServicePassword, true));
    settings.SaveText("PollSeconds", QString::number(PollSeconds));
    settings.SaveText("SimpleTextFormat", SimpleTextFormat);
    settings.SaveText("AppendCharsFormat", AppendCharsFormat);
    settings.SaveText("AlternateStrings", AlternateStrings);
    settings.SaveText("AlternateStringsWhenEmpty",
                      AlternateStringsWhenEmpty ? QStringLiteral("1") : QStringLiteral("0"),
                      QStringLiteral("1"));
    settings.SaveText("MaxNumberChars", QString::number(MaxNumberChars), QStringLiteral("128"));
}

void clsZNTDABOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeDAB, OutputNumber);
    ServerName = settings.Text("ServerName", QString());
    ServerPort = RoundToLong(settings.Number("ServerPort", QStringLiteral("4000")));
    ServiceName = settings.Text("ServiceName", QString());
    ServicePassword = ScramblePassword(settings.Text("ServicePassword", QString()), true);
    PollSeconds = RoundToInteger(settings.Number("PollSeconds", QStringLiteral("20")));
    SimpleTextFormat = settings.Text("SimpleTextFormat", clsZNTTemplate::DefaultSimpleTextFormat);
    AppendCharsFormat = settings.Text("AppendCharsFormat", QString());
    AlternateStrings = settings.Text("AlternateStrings", settings.Text("DefaultText", QString()));
    AlternateStringsWhenEmpty =
        settings.Number("AlternateStringsWhenEmpty", QStringLiteral("1")) != 0;
    MaxNumberChars = RoundToInteger(settings.Number("MaxNumberChars", QStringLiteral("128")));
}
