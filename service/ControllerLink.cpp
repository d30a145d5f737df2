/*
 * Connects the control server and the bounce client to the window, and decides whether the bounce
 * link may connect at all. ConnectControllerLink wires the signals; ConnecttoZNTBounce then starts
 * the first check. CheckBounce finds out whether the target is one of this program's own control
 * ports on this machine, at once or after a lookup, and ApplyBounceCheck acts on the answer by
 * connecting, reconnecting or refusing. m_bounceLink holds the link's stage (None, Checking, Live
 * or Refused), and m_bounceChecks lets only the newest check count.
 */
#include "service/ServiceWindowCore.h"

#include "core/OwnControlPorts.h"
#include "core/ProgramLog.h"
#include "core/TextHelpers.h"
#include "platform/Wait.h"
#include "steerlink/NetworkControlClient.h"
#include "steerlink/NetworkControlServer.h"

// The window's side of the network-control link: the controller's grant and
// end, its messages, the help and status replies; and the bounce client that
// holds control of another copy's server.

namespace {

const QString kGetInformation = QStringLiteral("GET_INFORMATION");

// The lines are sent in this order, and GetHelpMessage walks the whole array, so a new entry needs
// no count changed.
const char* const kHelpLines[] = {
    "-",
    "-Commands:",
    "-   HELP                 :   Displays this help message",
    "-   LIST                 :   Displays a test message",
    "-   SERVICE_NAME?        :   Displays the service name of VLX ",
    "-   STATUS?              :   Displays the current status of VLX and ",
    "-                            details of other connections",
    "-   VERSION?             :   Displays the current version of VLX ",
    "-",
    "-Castrel Control Commands:",
    "-   NET_CONTROL?         :   Shows the name of the current Controller ",
    "-   NET_CONTROL_LOGON    :   Request to make yourself the Controller ",
    "-   NET_CONTROL_LOGOFF   :   Request to release yourself as Controller ",
};

} // namespace

void ServiceWindowCore::ConnectControllerLink() {
    using steerlink::NetworkControlClient;
    using steerlink::NetworkControlServer;
    NetworkControlServer* server = m_steerlinkServer.get();
    connect(server, &NetworkControlServer::NetworkControlGranted, this,
            [this](const QString& controllerName, const QString&) {
                StatusBar1.SetText(QStringLiteral("steerlink"),
                                   controllerName + QStringLiteral(" has Control"));
                // A new controller is asked for its information at once, so the slots need not
                // wait for its next change.
                m_steerlinkServer->SendActiveNetworkController(kGetInformation);
            });
    connect(server, &NetworkControlServer::NetworkControlEnded, this, [this] {
        StatusBar1.SetText(QStringLiteral("steerlink"), QStringLiteral("No controller connected"));
    });
    connect(server, &NetworkControlServer::MessageFromController, this,
            &ServiceWindowCore::HandleControllerMessage);
    // The reply travels back through the reference argument, so this handler must run before the
    // server's emit returns. That needs a direct connection, with both objects in one thread; the
    // status reply below depends on the same.
    connect(server, &NetworkControlServer::GetHelpMessageText, this,
            [this](QString& helpText) { helpText = GetHelpMessage(); });
    connect(server, &NetworkControlServer::GetStatusMessageText, this, [this](QString& statusText) {
        statusText = QStringLiteral("-Service Name       : ") + m_service->ServiceName +
                     QStringLiteral("\r\n");
    });

    NetworkControlClient* bounce = m_steerlinkBounceClient.get();
    // Only the pointer to the text is captured, so panel must be given string literals or other
    // text that outlives the connection.
    const auto panel = [this](const char* text) {
        return [this, text] {
            StatusBar1.SetText(QStringLiteral("bouncecontrol"), QString::fromLatin1(text));
        };
    };
    connect(bounce, &NetworkControlClient::ConnectingToNetworkMaster, this,
            panel("Bounce Connecting.."));
    connect(bounce, &NetworkControlClient::ConnectedToNetworkMaster, this,
            panel("Bounce Connected.."));
    connect(bounce, &NetworkControlClient::NetworkControlFail, this,
            panel("Bounce has refused Control.."));
    connect(bounce, &NetworkControlClient::NetworkControlEnded, this,
            panel("Bounce Control Ended.."));
    connect(bounce, &NetworkControlClient::DisconnectedFromNetworkMaster, this,
            panel("Bounce Disconnected.."));
    connect(bounce, &NetworkControlClient::NetworkControlTaken, this, [this] {
        StatusBar1.SetText(QStringLiteral("bouncecontrol"),
                           QStringLiteral("Have Bounce Control.."));
        // HandleControllerMessage relays messages only while the bounce link has control. Asking
        // again now lets the controller's answer reach the peer, which got nothing sent before
        // this point.
        m_steerlinkServer->SendActiveNetworkController(kGetInformation);
    });
    // The link is checked again before each reconnect and whenever this
    // program's control ports change: a port it reached before may now be
    // one of this program's.
    connect(bounce, &NetworkControlClient::ReconnectDue, this,
            &ServiceWindowCore::BounceReconnectDue);
    WhenControlPortsChange(this, [this] { CheckBounceAgain(); });
}

void ServiceWindowCore::ConnecttoZNTBounce() {
    if (!m_service->UseBounce)
        return;
    // The stage must leave None before the check starts, because the answer to a lookup is thrown
    // away while it is None.
    m_bounceLink = BounceLink::Checking;
    CheckBounce();
}

// Returns true when the answer was known and has been applied, false when a lookup is still
// running and will apply it later.
bool ServiceWindowCore::CheckBounce() {
    // Each check takes a new number. If check 5 starts while the lookup of check 4 is running, the
    // answer to 4 finds the counter at 5 and is dropped.
    const quint64 check = ++m_bounceChecks;
    const int port = kControlPortBase + m_service->Bounce_Port;
    // A port that is not among this program's control ports cannot lead back here whatever the
    // address, so no address check is needed.
    if (!ServiceControlPorts().contains(port)) {
        ApplyBounceCheck(port, false);
        return true;
    }
    // The condition tests whether there is an answer, not what it says: a known "false" also
    // enters the branch. An empty optional means that the lookup below has to decide.
    if (const std::optional<bool> thisMachine = AddressIsThisMachine(m_service->Bounce_Server)) {
        ApplyBounceCheck(port, *thisMachine);
        return true;
    }
    LookUpThisMachine(m_service->Bounce_Server, this, [this, check, port](bool thisMachine) {
        // The window may have been unloaded or the link dropped while the lookup ran, so both are
        // tested again before the answer is used.
        if (check != m_bounceChecks || bUnloaded || m_bounceLink == BounceLink::None)
            return;
        ApplyBounceCheck(port, thisMachine);
    });
    return false;
}

// A link that leads here is shut (once: its panel and log line stay); one
// that does not is connected, or its held reconnect made.
void ServiceWindowCore::ApplyBounceCheck(int port, bool leadsHere) {
    if (leadsHere) {
        if (m_bounceLink != BounceLink::Refused)
            RefuseOwnBounce(port);
    } else if (m_bounceLink == BounceLink::Live) {
        m_steerlinkBounceClient->Reconnect();
    } else {
        // Reached from Checking or from Refused, so a refused link connects once its port is no
        // longer this program's. The stage is set before connecting because BounceReconnectDue
        // ignores a link that is not Live.
        m_bounceLink = BounceLink::Live;
        ConnectBounceClient();
    }
}

void ServiceWindowCore::CheckBounceAgain() {
    // Nothing connects once the program's close has begun.
    if (m_bounceLink == BounceLink::None || bUnloaded || WaitsCancelled())
        return;
    CheckBounce();
}

void ServiceWindowCore::BounceReconnectDue(bool& hold) {
    if (m_bounceLink != BounceLink::Live || bUnloaded)
        return;
    // While a lookup is pending the client is told to hold its reconnect, and ApplyBounceCheck
    // makes it once the answer allows. For a link that is not Live, hold stays as the client
    // passed it.
    hold = !CheckBounce();
}

void ServiceWindowCore::RefuseOwnBounce(int port) {
    // The stage changes before the close, so a ReconnectDue raised by closing finds the link no
    // longer Live and starts no new check. The panel text is set after the close, so it replaces a
    // "Bounce Disconnected.." shown during it.
    m_bounceLink = BounceLink::Refused;
    m_steerlinkBounceClient->CloseNetConnection();
    // The panel shows the configured number and the log line the full port: for a Bounce_Port of
    // 3, the panel says 3 and the log kControlPortBase + 3.
    StatusBar1.SetText(
        QStringLiteral("bouncecontrol"),
        QStringLiteral("Bounce Not Connected: own Port %1..").arg(port - kControlPortBase));
    WriteLogAlways(QStringLiteral("Service %1: bounce link to %2 on port %3 not connected: that is "
                                  "a control port of this ZNT, every message would come back "
                                  "for ever")
                       .arg(ServiceNumber)
                       .arg(m_service->Bounce_Server)
                       .arg(port));
}

void ServiceWindowCore::ConnectBounceClient() {
    // GetNextField needs start and foundAt as variables, but only the returned field matters here:
    // "ZNT." and the first word of the service name form the name given to the peer.
    int start = 1;
    int foundAt = 0;
    const QString firstWord =
        GetNextField(m_service->ServiceName, start, QStringLiteral(" "), foundAt, true, true);
    m_steerlinkBounceClient->ConnectToNetworkController(
        m_service->Bounce_Server, kControlPortBase + m_service->Bounce_Port, steerlink::qsrqSilent,
        steerlink::qsrlWaitRelease, QStringLiteral("ZNT.") + firstWord);
}

QString ServiceWindowCore::GetHelpMessage() const {
    QString help;
    // Every line ends with a carriage return and line feed, the last one included.
    for (const char* line : kHelpLines)
        help += QString::fromLatin1(line) + QStringLiteral("\r\n");
    return help;
}
