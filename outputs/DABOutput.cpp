/*
 * Sends a service's formatted text to a DAB server through a DabClientControl that the caller
 * supplies and that may vanish at any time. StartOutput attaches the control and begins
 * connecting, PrepareOutput brings it to the logged-on state, UpdateOutput sends the text and
 * waits for the answer, and FinishOutput ends the frame. The waits are coroutines on the event
 * loop, so the control can be replaced or let go of during each of them; the code after a wait
 * therefore checks Holds before going on. An update that found the control not logged on is
 * remembered and made up for when the log-on arrives.
 */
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

QString WithinLimit(const QString& cause) {
    // Whole seconds: the integer division drops any remainder.
    return cause + QStringLiteral(" within ") +
           QString::number(clsZNTDABOutput::kWaitLimitMs / 1000) + QStringLiteral(" s");
}

// Waits on the event loop until `done` holds for the state of `client`, the
// state falls to 0 (unless waiting for 0) or the client is gone: true; false
// after kWaitLimitMs, or at once when the program is closing. Touches nothing
// but the client: the control progresses through the event loop, and so does
// the rest of the program.
QCoro::Task<bool> SettleState(QPointer<DabClientControl> client, std::function<bool(int)> done) {
    // Asking `done` about the closed state shows what the caller waits for. For any other goal, a
    // fall to closed ends the wait early, since that goal cannot be reached without a new
    // connection.
    const bool waitingForClosed = done(State::StateClosed);
    // The captures are copies, so the test does not depend on the caller's variables or on the
    // output object.
    const auto settled = [client, done, waitingForClosed] {
        if (!client)
            return true;
        const int state = client->ConnectionState();
        return done(state) || (state == State::StateClosed && !waitingForClosed);
    };
    co_return co_await AwaitCondition(settled, clsZNTDABOutput::kWaitLimitMs,
                                      {WakeOn(client, &DabClientControl::StateChanged)});
}

bool IsClosed(int state) {
    return state == State::StateClosed;
}

} // namespace

clsZNTDABOutput::clsZNTDABOutput() : SimpleTextFormat(clsZNTTemplate::DefaultSimpleTextFormat) {}

// Returns true when a connection exists, has been started, or will be started once an old one has
// closed. It does not mean logged on; PrepareOutput sees to that.
bool clsZNTDABOutput::StartOutput(QObject* NewControlObject) {
    kLog.Started("StartOutput");
    // Without this, starting again with the same control would leave two LoggedOn connections, and
    // a replaced control could still call into this output.
    if (m_client)
        QObject::disconnect(m_client, nullptr, m_clientEvents.get(), nullptr);
    m_client = qobject_cast<DabClientControl*>(NewControlObject);
    m_inFrame = false;
    if (m_client)
        QObject::connect(m_client, &DabClientControl::LoggedOn, m_clientEvents.get(),
                         [this] { OnLoggedOn(); });
    if (!m_client) {
        kLog.Exit(QStringLiteral("no Control Object"));
        return false;
    }
    // Idle links are kept open by the control's pings; below 1 keeps its default.
    m_client->setKeepAliveSeconds(PollSeconds > 0 ? PollSeconds
                                                  : DabClientControl::kDefaultKeepAliveSeconds);

    const QString host = m_client->ConnectedHost();
    // An existing link to the wanted server is kept. One to another server has to close first, as
    // the control holds one connection.
    if (!host.isEmpty() && host != ServerName) {
        kLog.Line(QStringLiteral("Closing existing connection to ") + host);
        m_client->CloseConnection();
        if (m_client->ConnectionState() != State::StateClosed) {
            // The close ends through the event loop; the new connection is
            // made from there, so the caller is not held.
            ConnectOnceClosed(m_alive, m_client);
            kLog.Finished("StartOutput");
            return true;
        }
    }
    bool result = true;
    // The host is read again because the close above may have completed at once.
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
        QObject::disconnect(m_client, nullptr, m_clientEvents.get(), nullptr);
        // Letting go of a logged-on control leaves a text owed, which TakeOwedWork reports. This
        // has to be read before CloseConnection changes the state.
        if (m_client->ConnectionState() == State::StateLoggedOn)
            m_owesText = true;
        if (m_client->ConnectionState() != State::StateClosed) {
            kLog.Line(QStringLiteral("Closing Connection to ") + m_client->ConnectedHost());
            m_client->CloseConnection();
        }
        // Must come before RecheckWaits: the waiting send ends because Holds no longer finds its
        // control here.
        m_client.clear();
    }
    m_failed = false;
    kLog.Finished("StopOutput");
    RecheckWaits(); // a send waiting on the control it let go of ends now
    return true;
}

// Reading the flag also resets it, so one stop is reported once and a second call returns an empty
// list.
std::vector<OwedWork> clsZNTDABOutput::TakeOwedWork() {
    if (!std::exchange(m_owesText, false))
        return {};
    return {OwedWork::Run};
}

// Makes up for an update that came too early. Nothing is done inside a frame, whose own
// UpdateOutput can still send, or before a PrepareOutput has supplied the service.
void clsZNTDABOutput::OnLoggedOn() {
    if (!m_updateMissed || m_inFrame || !m_service)
        return;
    // Cleared before the call is queued, so another log-on does not queue a second update for the
    // same miss.
    m_updateMissed = false;
    kLog.Line(QStringLiteral("Logged on after an update found it not logged on: updating"));
    // From the event loop, not inside the control's event.
    QMetaObject::invokeMethod(
        m_clientEvents.get(),
        [service = m_service] {
            if (service)
                service->UpdateOutputType(OutputTypeDAB);
        },
        Qt::QueuedConnection);
}

// Success means that the control took the request, where 0 stands for no error. The state may
// still be connecting afterwards, which is why PrepareOutput goes on to wait.
bool clsZNTDABOutput::ConnectToLumacast() {
    kLog.Started("ConnectToLumacast");
    if (WaitsCancelled()) {
        kLog.Exit(QStringLiteral("the program is closing"));
        return false;
    }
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

// Sends the log-on and returns without waiting for the answer; PrepareOutput waits for it.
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

// The parameters are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> clsZNTDABOutput::ConnectOnceClosed(std::weak_ptr<const bool> alive,
                                                 QPointer<DabClientControl> client) {
    const bool closed = co_await SettleState(client, IsClosed);
    // Nothing of the output is touched once it is gone.
    if (alive.expired() || !Holds(client) || WaitsCancelled())
        co_return;
    if (!closed)
        kLog.Line(WithinLimit(QStringLiteral("the connection to the DAB server did not close")));
    // Another call may have connected to the wanted server during the wait; then there is nothing
    // left to do.
    if (client->ConnectedHost() != ServerName)
        ConnectToLumacast();
}

// False means that the caller must stop, because the control was let go of or the program is
// closing. A time-out is logged but still gives true: PrepareOutput then reads the state again and
// ends as not logged on if the goal was missed.
QCoro::Task<bool> clsZNTDABOutput::WaitForState(QPointer<DabClientControl> client,
                                                std::function<bool(int)> done,
                                                QString timeOutCause) {
    const bool settled = co_await SettleState(client, std::move(done));
    if (!Holds(client)) {
        kLog.Exit(QStringLiteral("no Control Object"));
        co_return false;
    }
    if (!settled) {
        if (WaitsCancelled()) {
            kLog.Exit(QStringLiteral("the program is closing"));
            co_return false;
        }
        kLog.Line(WithinLimit(timeOutCause));
    }
    co_return true;
}

bool clsZNTDABOutput::Holds(const QPointer<DabClientControl>& client) const {
    return client && m_client == client;
}

// Takes the control one step after another towards "logged on"; each step
// reads the state afresh, so one call can go from closed to logged on. The
// steps stay on the control they began on: an output that lets go of it
// meanwhile ends.
QCoro::Task<bool> clsZNTDABOutput::PrepareOutput(clsZNTService& ParentService) {
    kLog.Started("PrepareOutput");
    // Stays set across the steps below and holds OnLoggedOn back, so the log-on made here does not
    // trigger an extra update.
    m_inFrame = true;
    m_service = &ParentService;
    const auto atLeast = [](int wanted) { return [wanted](int state) { return state >= wanted; }; };
    // A copy is kept because m_client can change at each co_await; the steps compare the two
    // through Holds.
    const QPointer<DabClientControl> client = m_client;
    if (!client) {
        kLog.Exit(QStringLiteral("no Control Object"));
        co_return false;
    }

    // The order of these blocks follows the order of the states, so each one can hand over to the
    // next. From closed, for example, the call connects, waits for connected, logs on, and waits
    // for logged on.
    if (client->ConnectionState() == State::StateClosing) {
        kLog.Line(QStringLiteral("Connection is closing"));
        const bool goOn = co_await WaitForState(
            client, IsClosed, QStringLiteral("the connection to the DAB server did not close"));
        if (!goOn)
            co_return false;
    }
    if (client->ConnectionState() == State::StateClosed) {
        kLog.Line(QStringLiteral("Connection is closed"));
        // The result is not needed here: after a failure the state matches none of the later
        // steps, and the call ends with loggedOn false.
        ConnectToLumacast();
    }
    if (client->ConnectionState() == State::StateConnecting) {
        kLog.Line(QStringLiteral("Connection is connecting"));
        const bool goOn = co_await WaitForState(client, atLeast(State::StateConnected),
                                                QStringLiteral("no connection to the DAB server"));
        if (!goOn)
            co_return false;
    }
    if (client->ConnectionState() == State::StateConnected) {
        kLog.Line(QStringLiteral("Connection is connected"));
        LoginToLumacast();
        const bool goOn =
            co_await WaitForState(client, atLeast(State::StateLoggedOn),
                                  QStringLiteral("no answer to the log-on from the DAB server"));
        if (!goOn)
            co_return false;
    }
    // Reached when a log-on was already under way at the start, or is still unanswered after the
    // wait above ran out.
    if (client->ConnectionState() == State::StateLoggingOn) {
        kLog.Line(QStringLiteral("Connection is logging on"));
        const bool goOn =
            co_await WaitForState(client, atLeast(State::StateLoggedOn),
                                  QStringLiteral("no answer to the log-on from the DAB server"));
        if (!goOn)
            co_return false;
    }
    const bool loggedOn = client->ConnectionState() == State::StateLoggedOn;
    if (loggedOn)
        kLog.Line(QStringLiteral("Connection is logged on"));
    // Status turns this into an error when the control is closed or closing.
    m_failed = !loggedOn;
    kLog.Finished("PrepareOutput");
    co_return loggedOn;
}

QCoro::Task<bool> clsZNTDABOutput::UpdateOutput(clsZNTService& ParentService) {
    kLog.Started("UpdateOutput");
    if (!m_client || m_client->ConnectionState() != State::StateLoggedOn) {
        // With a control present, the missed update is caught up by OnLoggedOn. Without one there
        // is no log-on to wait for.
        m_updateMissed = m_client != nullptr;
        kLog.Exit(QStringLiteral("not logged on"));
        co_return false;
    }
    const OutputTextSettings settings{SimpleTextFormat, AlternateStrings, AlternateStringsWhenEmpty,
                                      AppendCharsFormat, MaxNumberChars};
    const QString text = ChooseOutputText(settings, ParentService, true, m_textSources);
    if (text.isEmpty())
        co_return false; // the choice has logged why and closed the indent

    kLog.Line(QStringLiteral("Sending DLS '") + EncodeSpecialCodes(text) + QLatin1Char('\''));
    const QPointer<DabClientControl> client = m_client;
    // The log's name and place are fixed before the wait, so the entry belongs to the moment of
    // sending, and ParentService is not used after the coroutine has been suspended.
    const QString logName = SendLogFileName();
    const SendLog::Place logPlace = SendLog::PlaceOf(ParentService);
    // A return of 0 only says that the control took the text. It counts as sent once WaitForAnswer
    // has seen the server's answer.
    bool sent = client->SendDLSText(text) == 0;
    if (!sent)
        kLog.Line(QStringLiteral("Problem sending DLS text: ") + client->ErrorDescription());
    else
        sent = co_await WaitForAnswer(client);
    if (sent)
        m_updateMissed = false;
    SendLog::Append(logPlace, logName, SendLog::LineSafe(text),
                    sent ? SendLog::Outcome::Sent : SendLog::Outcome::NotSent, this);
    kLog.Line(QStringLiteral("Finished DLS send"));
    kLog.Finished("UpdateOutput");
    co_return sent;
}

// Compares the number of the text just sent with the highest one answered. If 7 was sent, an
// answered count of 6 keeps waiting, while 7 or more ends the wait with true.
QCoro::Task<bool> clsZNTDABOutput::WaitForAnswer(QPointer<DabClientControl> client) {
    const quint64 number = client->LastTextSent();
    const auto answered = [client, number] {
        return client && client->LastTextAnswered() >= number;
    };
    // Losing the control or the log-on also ends the wait, since no answer can then be expected.
    const auto settled = [this, client, answered] {
        return answered() || !Holds(client) || client->ConnectionState() != State::StateLoggedOn;
    };
    // The limit is longer than the control's own reply time-out, which gives the control time to
    // act on a missing answer first.
    co_await AwaitCondition(settled, client->ReplyTimeoutMs() + kWaitLimitMs,
                            {WakeOn(client, &DabClientControl::TextAccepted),
                             WakeOn(client, &DabClientControl::StateChanged)});
    // The answer is tested before the reasons for failure, so a text that was answered counts as
    // sent even if the control was let go of right afterwards.
    if (answered())
        co_return true;
    kLog.Line(QStringLiteral("Problem sending DLS text: ") +
              (!Holds(client)     ? QStringLiteral("the control was let go of before the server "
                                                       "answered")
               : WaitsCancelled() ? QStringLiteral("the program is closing")
                                  : QStringLiteral("the server did not answer it")));
    co_return false;
}

QCoro::Task<bool> clsZNTDABOutput::FinishOutput(clsZNTService&) {
    kLog.Started("FinishOutput");
    // From here on a log-on may again trigger a missed update.
    m_inFrame = false;
    kLog.Finished("FinishOutput");
    co_return true;
}

// Read from the control at each call, so it follows the connection without any event. The default
// branch covers closed and closing, where m_failed tells a failed attempt from an output that is
// simply not connected.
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

// The server is added in brackets when one is set; otherwise the service name stands alone,
// without empty brackets.
QString clsZNTDABOutput::GetInformationString() {
    if (ServerName.isEmpty())
        return ServiceName;
    return ServiceName + QStringLiteral(" (") + ServerName + QLatin1Char(')');
}

QString clsZNTDABOutput::SendLogFileName() const {
    return SendLog::Today() + QStringLiteral("-DAB-") + ServiceName + QLatin1Char('(') +
           ServerName + QStringLiteral(").log");
}

// The keys must match those in GetOutputInformation, and so must the values "1" and "128" given as
// third arguments, which are the defaults used there.
void clsZNTDABOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeDAB, OutputNumber);
    settings.SaveText("ServerName", ServerName);
    settings.SaveText("ServerPort", QString::number(ServerPort));
    settings.SaveText("ServiceName", ServiceName);
    // Reading makes the same ScramblePassword call with the same flag, so a change on one side
    // alone would garble stored passwords.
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
    // Settings that hold DefaultText but no AlternateStrings still load their text; saving then
    // writes it under AlternateStrings.
    AlternateStrings = settings.Text("AlternateStrings", settings.Text("DefaultText", QString()));
    AlternateStringsWhenEmpty =
        settings.Number("AlternateStringsWhenEmpty", QStringLiteral("1")) != 0;
    MaxNumberChars = RoundToInteger(settings.Number("MaxNumberChars", QStringLiteral("128")));
}
