/*
 * Drives one TCP link to a control server through its states: connecting, connected, requesting,
 * having and releasing control. Socket signals enter at the slots wired in the constructor;
 * received bytes are decoded, gathered in the line buffer and passed line by line to handleLine,
 * which changes the status and may send a new request. A lost link can lead through reconnectLater
 * and its timer to onReconnectDue, where the host may hold the attempt until it calls Reconnect.
 * Signals can run host code that disconnects or deletes this object, hence the QPointer checks
 * before d is used again.
 */
#include "steerlink/NetworkControlClient.h"

#include "LineBuffer.h"
#include "LineFields.h"
#include "ReconnectBackoff.h"

#include "platform/Cp1252.h"
#include "platform/Prompter.h"
#include "platform/net/SocketControl.h"

#include <QHostInfo>
#include <QPointer>
#include <QTimer>

namespace steerlink {
namespace {

const QString kDefaultCaption = QStringLiteral("Network Client Status:");
const QString kDefaultTerminator = QStringLiteral("\r");

// At most 8192 bytes are taken from the socket per round, which also bounds how far the buffer can
// grow past the line cap before append checks it.
constexpr qint64 kReadChunk = 8 * 1024;

// Errors after which a client that wants to stay connected tries again.
bool isRetryableError(int number) {
    switch (number) {
    case SocketControl::ErrConnectionRefused:
    case SocketControl::ErrConnectionAborted:
    case SocketControl::ErrConnectionReset:
    case SocketControl::ErrTimedOut:
    case SocketControl::ErrHostNotFound:
    case SocketControl::ErrHostNotFoundTryAgain:
        return true;
    default:
        return false;
    }
}

} // namespace

struct NetworkControlClient::Private {
    SocketControl socket;
    QTimer reconnectTimer;
    // The host holds the reconnect that is due (ReconnectDue).
    bool reconnectHeld = false;
    // Grows the pause between attempts; reset by a new ConnectToNetworkController call and by any
    // line from the server.
    ReconnectBackoff backoff;
    LineBuffer buffer;

    enNCCStatus status = nccDisconnected;
    QString terminator = kDefaultTerminator;
    bool stripLineFeeds = true;
    QString caption = kDefaultCaption;
    // Whether a lost link may be retried and control requested again. enterConnecting sets it,
    // DisconnectFromNetworkController clears it, and CloseNetConnection leaves it alone so that
    // its caller can still decide.
    bool keepConnected = false;
    enQNetworkReqMode requestMode = qsrqPolite;
    enQNetworkRelMode releaseMode = qsrlWaitRelease;
    // Empty means that there is no server to connect to; openSocket and reconnectStillDue then
    // refuse to go on.
    QString address;
    qint32 port = 0;
    QString connectName;
    // Limits SendProgress and SendComplete to sends begun by SendMessageToNetwork, so that a logon
    // line sent on its own raises neither.
    bool sendTracking = false;
    QString labelText = QStringLiteral("Disconnected");
    StatusColour labelColour = StatusColour::ButtonFace;
};

NetworkControlClient::NetworkControlClient(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->reconnectTimer.setSingleShot(true);
    connect(&d->reconnectTimer, &QTimer::timeout, this, &NetworkControlClient::onReconnectDue);
    connect(&d->socket, &SocketControl::Connected, this, &NetworkControlClient::onConnected);
    connect(&d->socket, &SocketControl::DataArrival, this, &NetworkControlClient::onDataArrival);
    connect(&d->socket, &SocketControl::Closed, this, &NetworkControlClient::onClosedByServer);
    connect(&d->socket, &SocketControl::Error, this, &NetworkControlClient::onSocketError);
    connect(&d->socket, &SocketControl::SendProgress, this, &NetworkControlClient::onSendProgress);
    connect(&d->socket, &SocketControl::SendComplete, this, &NetworkControlClient::onSendComplete);
}

// Runs while d still exists, so a client with control can still send its logoff line and the
// closing signals are still emitted.
NetworkControlClient::~NetworkControlClient() {
    DisconnectFromNetworkController();
}

enNCCStatus NetworkControlClient::Status() const {
    return d->status;
}
// Changes the stored status alone: the label stays as it is and no signal is emitted.
void NetworkControlClient::setStatus(enNCCStatus status) {
    d->status = status;
}
enQNetworkRelMode NetworkControlClient::ReleaseMode() const {
    return d->releaseMode;
}
enQNetworkReqMode NetworkControlClient::RequestMode() const {
    return d->requestMode;
}

// Prefers the remote host name and falls back to the address when the name is blank; a closed
// socket gives "".
QString NetworkControlClient::NetworkMaster() const {
    if (d->socket.State() == SocketControl::StateClosed)
        return QString();
    const QString host = d->socket.RemoteHost();
    if (!trimBlanks(host).isEmpty())
        return host;
    const QString address = d->socket.RemoteHostIP();
    return trimBlanks(address).isEmpty() ? QString() : address;
}

QString NetworkControlClient::NetworkMasterRemotePort() const {
    if (d->socket.State() == SocketControl::StateClosed)
        return QString();
    return QString::number(d->socket.RemotePort());
}

QString NetworkControlClient::NetworkMasterIP() const {
    if (d->socket.State() == SocketControl::StateClosed)
        return QString();
    return d->socket.RemoteHostIP();
}

QString NetworkControlClient::EndMessageCharacter() const {
    return d->terminator;
}
void NetworkControlClient::setEndMessageCharacter(const QString& terminator) {
    d->terminator = terminator;
}
bool NetworkControlClient::StripLineFeeds() const {
    return d->stripLineFeeds;
}
void NetworkControlClient::setStripLineFeeds(bool strip) {
    d->stripLineFeeds = strip;
}
QString NetworkControlClient::Caption() const {
    return d->caption;
}
void NetworkControlClient::setCaption(const QString& caption) {
    d->caption = caption;
    emit displayChanged();
}

void NetworkControlClient::ConnectToNetworkController(const QString& ComputerAddress,
                                                      qint32 ComputerPort,
                                                      enQNetworkReqMode NetworkRequestMode,
                                                      enQNetworkRelMode NetworkReleaseMode,
                                                      const QString& ConnectName) {
    if (ComputerAddress.isEmpty() || ComputerPort <= 0 || ComputerPort > 65535)
        return; // no server, or not a TCP port
    if (socketOpen()) {
        // For the same server, a client with control has nothing to do and a connected one asks
        // again over the open link. Any other state, including a reconnect that is waiting, is
        // torn down below and started afresh.
        if (ComputerAddress == d->address && ComputerPort == d->port) {
            if (d->status == nccHasControl)
                return;
            if (d->status == nccConnected) {
                requestControl();
                return;
            }
        }
        // The disconnect emits signals whose handlers may delete this object; self then becomes
        // null and d must not be touched.
        const QPointer<NetworkControlClient> self(this);
        DisconnectFromNetworkController();
        if (!self)
            return;
    }
    // The new target is stored only after the disconnect above, which clears address and port.
    d->keepConnected = false;
    d->address = ComputerAddress;
    d->port = ComputerPort;
    d->requestMode = NetworkRequestMode;
    d->releaseMode = NetworkReleaseMode;
    d->connectName = ConnectName.isEmpty() ? QHostInfo::localHostName() : ConnectName;
    d->backoff.reset();
    connectSocket();
}

void NetworkControlClient::DisconnectFromNetworkController() {
    // Cleared first, so that nothing run by the signals below takes the link as still wanted and
    // schedules a reconnect.
    d->keepConnected = false;
    if (d->status == nccHasControl) {
        // Set before the signal, so a handler that disconnects again skips this block. The signal
        // comes before the logoff line, while the host can still send its last messages as
        // controller.
        d->status = nccReleasing;
        setDisplay(QStringLiteral("Releasing.."), StatusColour::ButtonFace);
        const QPointer<NetworkControlClient> self(this);
        emit ReleasingNetworkControl();
        if (!self)
            return;
        sendLine(QStringLiteral("NET_CONTROL_LOGOFF"));
    }
    d->address.clear();
    d->port = 0;
    if (socketOpen())
        CloseNetConnection();
}

// Drops the link and any waiting reconnect, but keeps address, port and keepConnected, which
// onClosedByServer needs for a retry. The state is settled before the two signals go out.
// NetworkControlEnded carries true here, also when control was never held, and false when the
// server ends control but the link stays open.
void NetworkControlClient::CloseNetConnection() {
    d->status = nccDisconnected;
    setDisplay(QStringLiteral("Disconnected"), StatusColour::ButtonFace);
    d->sendTracking = false;
    // A running timer or a held reconnect counts as open in socketOpen and would make a later
    // reconnectLater return at once.
    d->reconnectTimer.stop();
    d->reconnectHeld = false;
    d->socket.Close();
    d->buffer.clear();
    const QPointer<NetworkControlClient> self(this);
    emit NetworkControlEnded(true);
    if (self)
        emit DisconnectedFromNetworkMaster();
}

void NetworkControlClient::SendMessageToNetwork(const QString& message) {
    // Set before sending, so that progress reported during the send is already passed on.
    d->sendTracking = true;
    sendLine(message);
}

void NetworkControlClient::Reconnect() {
    if (!d->reconnectHeld)
        return;
    // Must be cleared before the check, since reconnectStillDue is false while the flag is set.
    d->reconnectHeld = false;
    if (reconnectStillDue())
        openSocket();
}

void NetworkControlClient::ReadProperties(const QVariantMap& stored) {
    setEndMessageCharacter(
        stored.value(QStringLiteral("EndMessageCharacter"), kDefaultTerminator).toString());
    setCaption(stored.value(QStringLiteral("Caption"), kDefaultCaption).toString());
    setStripLineFeeds(stored.value(QStringLiteral("StripLineFeeds"), true).toBool());
}

QVariantMap NetworkControlClient::WriteProperties() const {
    return {{QStringLiteral("StripLineFeeds"), d->stripLineFeeds},
            {QStringLiteral("EndMessageCharacter"), d->terminator},
            {QStringLiteral("Caption"), d->caption}};
}

QString NetworkControlClient::statusLabelText() const {
    return d->labelText;
}
StatusColour NetworkControlClient::statusLabelColour() const {
    return d->labelColour;
}

void NetworkControlClient::setDisplay(const QString& text, StatusColour colour) {
    d->labelText = text;
    d->labelColour = colour;
    emit displayChanged();
}

// The socket is open, or a reconnect is waiting for its turn (its pause, or
// the host that holds it).
bool NetworkControlClient::socketOpen() const {
    return d->socket.State() != SocketControl::StateClosed || d->reconnectTimer.isActive() ||
           d->reconnectHeld;
}

void NetworkControlClient::connectSocket() {
    if (socketOpen())
        return;
    enterConnecting();
    openSocket();
}

void NetworkControlClient::enterConnecting() {
    // Stands before the early return, so a retry in the connecting state renews the wish too. A
    // run of failed attempts thus shows "Connecting.." and raises the signal once, not per
    // attempt.
    d->keepConnected = true;
    if (d->status == nccConnecting)
        return;
    d->status = nccConnecting;
    setDisplay(QStringLiteral("Connecting.."), StatusColour::Yellow);
    emit ConnectingToNetworkMaster();
}

void NetworkControlClient::openSocket() {
    d->reconnectTimer.stop();
    // Tested again because connectSocket and onReconnectDue emit signals first: a handler may have
    // disconnected, which empties the address, or opened the socket itself.
    if (d->socket.State() != SocketControl::StateClosed || d->address.isEmpty())
        return;
    d->buffer.clear();
    d->socket.setLocalPort(0);
    // The cast keeps the value, as ConnectToNetworkController accepts only ports 1 to 65535.
    d->socket.Connect(d->address, quint16(d->port));
}

// Connects again after the back-off pause, showing "Connecting.." meanwhile.
void NetworkControlClient::reconnectLater() {
    if (socketOpen())
        return;
    const QPointer<NetworkControlClient> self(this);
    enterConnecting();
    // A handler of ConnectingToNetworkMaster may have disconnected, which clears keepConnected; no
    // timer may start then.
    if (self && d->keepConnected)
        d->reconnectTimer.start(d->backoff.nextDelayMs());
}

// The pause before a reconnect has passed: the host may check the server
// first, and stop or hold the reconnect.
void NetworkControlClient::onReconnectDue() {
    // The timer is single-shot and so no longer active here, which reconnectStillDue requires.
    if (!reconnectStillDue())
        return;
    // Handlers receive this variable by reference; if none sets it, the reconnect goes ahead at
    // once.
    bool hold = false;
    const QPointer<NetworkControlClient> self(this);
    emit ReconnectDue(hold);
    if (!self || !reconnectStillDue())
        return; // the host stopped it, or connected anew
    if (hold) {
        // Stays set until the host calls Reconnect or the link is closed; meanwhile socketOpen
        // reports true and no second reconnect is scheduled.
        d->reconnectHeld = true;
        return;
    }
    openSocket();
}

// A reconnect is wanted and nothing else has taken its place.
bool NetworkControlClient::reconnectStillDue() const {
    return d->keepConnected && d->status == nccConnecting && !d->address.isEmpty() &&
           d->socket.State() == SocketControl::StateClosed && !d->reconnectTimer.isActive() &&
           !d->reconnectHeld;
}

void NetworkControlClient::requestControl() {
    // Leaving nccConnected right away keeps a second trigger, such as a repeated
    // NET_CONTROL_AVAILABLE, from sending another logon while one is pending.
    if (d->status != nccConnected)
        return;
    d->status = nccRequestingControl;
    setDisplay(QStringLiteral("Requesting Control.."), StatusColour::Yellow);
    const QPointer<NetworkControlClient> self(this);
    emit TakingNetworkControl();
    if (!self)
        return;
    // With connect name "Desk", release mode value 1 and request mode value 0 the line is
    // "NET_CONTROL_LOGON Desk 1,0", followed by the terminator.
    sendLine(QStringLiteral("NET_CONTROL_LOGON ") + d->connectName + QLatin1Char(' ') +
             QString::number(d->releaseMode) + QLatin1Char(',') + QString::number(d->requestMode));
}

// Text is dropped silently unless the socket is connected, so callers need not check first.
void NetworkControlClient::sendLine(const QString& text) {
    if (d->socket.State() == SocketControl::StateConnected)
        d->socket.SendData(Cp1252::encode(text + d->terminator));
}

// The back-off starts again only once the server has answered (handleLine):
// a server that accepts and closes at once is retried ever more slowly.
void NetworkControlClient::onConnected() {
    const QPointer<NetworkControlClient> self(this);
    emit ConnectedToNetworkMaster();
    if (!self)
        return;
    // requestControl acts only in this state, so it must be set before the call. Handlers of the
    // signal above still see the earlier status.
    d->status = nccConnected;
    setDisplay(QStringLiteral("Connected"), StatusColour::ButtonFace);
    requestControl();
}

void NetworkControlClient::onDataArrival() {
    const QPointer<NetworkControlClient> self(this);
    SocketControl& socket = d->socket;
    while (socket.State() == SocketControl::StateConnected && socket.BytesReceived() > 0) {
        const QString text = Cp1252::decode(socket.GetData(kReadChunk));
        emit RawNetworkMessage(text);
        // self is tested first because socket refers into d, which is gone once this object is
        // deleted. If a handler closed the link, the chunk is discarded and does not reach the
        // cleared buffer.
        if (!self || socket.State() != SocketControl::StateConnected)
            return;
        d->buffer.append(text, d->stripLineFeeds, d->terminator);
        QString line;
        // The state is checked before each line, since handling one may close the link; the lines
        // behind it are then not processed.
        while (socket.State() == SocketControl::StateConnected &&
               d->buffer.takeLine(d->terminator, &line)) {
            handleLine(line);
            if (!self)
                return;
        }
        if (d->buffer.overflowed() && socket.State() == SocketControl::StateConnected) {
            // Nothing after a line over the cap can be trusted: once the
            // lines before it are handled, the connection is dropped as if
            // the server had closed it.
            onClosedByServer();
            return;
        }
    }
}

void NetworkControlClient::handleLine(const QString& line) {
    d->backoff.reset();
    if (line.startsWith(QLatin1Char('-')))
        return; // help, status and list replies
    const QString word = commandWord(line);
    // Commands match in any letter case; a line that is no command is passed to the host
    // unchanged.
    const QString command = word.toUpper();
    const QPointer<NetworkControlClient> self(this);
    if (command == QLatin1String("NET_CONTROLLER") || command == QLatin1String("VERSION")) {
        return;
    } else if (command == QLatin1String("NET_CONTROL_START")) {
        d->status = nccHasControl;
        setDisplay(QStringLiteral("Have Network Control"), StatusColour::Green);
        emit NetworkControlTaken();
    } else if (command == QLatin1String("NET_CONTROL_END")) {
        // The link is still open, so the status goes back to connected, which also lets
        // requestControl act below.
        d->status = nccConnected;
        setDisplay(QStringLiteral("Connected"), StatusColour::ButtonFace);
        emit NetworkControlEnded(false);
        if (!self)
            return;
        // A silent client stays and asks again at once; the other request modes give up the
        // connection when control ends.
        if (d->requestMode == qsrqSilent && d->keepConnected)
            requestControl();
        else
            DisconnectFromNetworkController();
    } else if (command == QLatin1String("NET_CONTROL_FAIL")) {
        onRefused(line, word.size());
    } else if (command == QLatin1String("NET_CONTROL_AVAILABLE")) {
        // The server offers control: a client waiting after a refusal asks again here.
        // requestControl does nothing if a request is already pending.
        if (d->status != nccHasControl && d->keepConnected)
            requestControl();
    } else {
        emit Message(line);
    }
}

// "NET_CONTROL_FAIL " name " " mode: what to do depends on our request mode
// and, for a polite client, on the controller's release mode.
void NetworkControlClient::onRefused(const QString& line, qsizetype wordLength) {
    const QString blank = QStringLiteral(" ");
    qsizetype position = 0;
    // In "NET_CONTROL_FAIL Bob 1" the word has 16 characters, so reading starts at 17, skips the
    // blank and finds "Bob" with position 21. The second read starts at 22 and gives mode 1.
    const QString controller = extractField(line, wordLength + 1, blank, &position, true);
    const qint32 controllerMode =
        leadingNumber(extractField(line, position + 1, blank, &position, true));

    switch (d->requestMode) {
    case qsrqPolite: {
        d->status = nccConnected;
        setDisplay(QStringLiteral("Failed to get Control"), StatusColour::Red);
        const QPointer<NetworkControlClient> self(this);
        emit NetworkControlFail(controller);
        if (!self)
            return;
        // Only after the host has heard of the refusal is the next step chosen: wait-release
        // restores "Connected" and keeps the link, never-release disconnects. With another mode
        // the link stays open and the red text remains.
        if (controllerMode == qsrlWaitRelease)
            setDisplay(QStringLiteral("Connected"), StatusColour::ButtonFace);
        else if (controllerMode == qsrlNeverRelease)
            DisconnectFromNetworkController();
        break;
    }
    case qsrqSilent:
        if (d->keepConnected) {
            // Back to connected, so that a later NET_CONTROL_AVAILABLE can trigger a new request.
            d->status = nccConnected;
            setDisplay(QStringLiteral("Awaiting Control Release"), StatusColour::ButtonFace);
        } else {
            DisconnectFromNetworkController();
        }
        break;
    case qsrqForce:
        DisconnectFromNetworkController();
        break;
    default:
        break;
    }
}

void NetworkControlClient::onClosedByServer() {
    const QPointer<NetworkControlClient> self(this);
    CloseNetConnection();
    if (!self)
        return;
    // keepConnected is read after the signals, so a handler that disconnected prevents the retry.
    // Only silent clients come back after the server closes; for the others the disconnect clears
    // the target.
    if (d->keepConnected && d->requestMode == qsrqSilent)
        reconnectLater();
    else
        DisconnectFromNetworkController();
}

void NetworkControlClient::onSocketError(int number, const QString& description) {
    d->sendTracking = false;
    // The socket is closed before reconnectLater, which returns without starting its timer while
    // the socket is open.
    d->socket.Close();
    d->buffer.clear();
    // Unlike a close by the server, a retryable error is tried again in every request mode, as
    // long as the connection is wanted.
    if (isRetryableError(number) && d->keepConnected) {
        reconnectLater();
        return;
    }
    d->status = nccDisconnected;
    setDisplay(QStringLiteral("Disconnected"), StatusColour::ButtonFace);
    // A retryable error on a connection no longer wanted ends here, without a message box.
    if (isRetryableError(number))
        return;
    const QPointer<NetworkControlClient> self(this);
    Prompter::current().message(
        QStringLiteral("There was a problem with the connection to the Network Control "
                       "Computer.\nThe error was : ") +
            description,
        PromptIcon::Information, PromptButtons::Ok);
    // Clears keepConnected and the target after the message, so an error outside the retryable
    // list is not tried again.
    if (self)
        DisconnectFromNetworkController();
}

void NetworkControlClient::onSendProgress(qint64 bytesSent, qint64 bytesRemaining) {
    // Reports reach the host only while one of its own messages is tracked.
    if (d->sendTracking)
        emit SendProgress(bytesSent, bytesRemaining);
}

void NetworkControlClient::onSendComplete() {
    if (!d->sendTracking)
        return;
    // Cleared before the signal, so a handler that sends its next message at once keeps the
    // tracking it has just started.
    d->sendTracking = false;
    emit SendComplete();
}

} // namespace steerlink
