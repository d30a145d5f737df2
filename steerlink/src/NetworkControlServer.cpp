#include "steerlink/NetworkControlServer.h"

#include "LineBuffer.h"
#include "LineFields.h"
#include "ServerReplies.h"
#include "steerlink/Version.h"

#include "platform/Cp1252.h"
#include "platform/Prompter.h"
#include "platform/net/SocketControl.h"

#include <QPointer>

#include <array>

namespace steerlink {
namespace {

const QString kDefaultCaption = QStringLiteral("Network Server Status:");
const QString kDefaultTerminator = QStringLiteral("\r");

// Bytes read from a connection at a time.
constexpr qint64 kReadChunk = 8 * 1024;
// Replies a connection may leave unread before the server stops reading its
// commands; reading resumes once the peer has taken some.
constexpr qint64 kMaxReplyBacklog = 256 * 1024;
// Lines of one connection handled before the event loop gets its turn, so
// that a flooding peer holds up neither the other connections nor the windows.
constexpr int kLinesPerTurn = 16;

bool isQuietConnectionError(int number) {
    return number == SocketControl::ErrConnectionRefused ||
           number == SocketControl::ErrConnectionAborted ||
           number == SocketControl::ErrConnectionReset || number == SocketControl::ErrTimedOut;
}

// Whether a connection may still bring lines: it is connected, or its peer
// closed and what it sent is not all handled yet.
bool bringsLines(const SocketControl& connection) {
    return connection.State() == SocketControl::StateConnected ||
           connection.State() == SocketControl::StateClosing;
}

} // namespace

// Who holds control. A controller exists exactly when the address is set.
struct Controller {
    int slot = 0;
    QString name;
    QString address;
    qint32 mode = qsrlWaitRelease;

    bool exists() const { return !address.isEmpty(); }
};

// What the connection on one slot sent, and how far it is handled.
struct Incoming {
    LineBuffer buffer;
    // Counts the connections the slot has taken, so that work left over from
    // one connection never touches the next.
    quint64 connection = 0;
    // The peer's address, kept for the lines handled after the peer closed.
    QString address;
    bool readingPaused = false;
    bool pumpQueued = false;
};

struct NetworkControlServer::Private {
    SocketControl listener;
    // Connection slots 1 to 5; element 0 is unused (the listener).
    std::array<SocketControl, kConnectionSlots + 1> connections;
    std::array<Incoming, kConnectionSlots + 1> incoming;

    qint32 status = ncsOff;
    QString terminator = kDefaultTerminator;
    bool stripLineFeeds = true;
    QString caption = kDefaultCaption;
    int listenPort = 0;
    Controller controller;
    bool sendTracking = false;
    int trackedSlot = 0;
    bool showBootButton = true;
    bool showListenButton = true;
    QString labelText;
    StatusColour labelColour = StatusColour::ButtonFace;

    // Clears the controller and returns who it was.
    Controller takeController() {
        Controller previous = controller;
        controller = Controller();
        status &= ~ncsControlled;
        return previous;
    }
};

NetworkControlServer::NetworkControlServer(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    connect(&d->listener, &SocketControl::ConnectionRequest, this,
            &NetworkControlServer::onConnectionRequest);
    for (int slot = 1; slot <= kConnectionSlots; ++slot) {
        SocketControl* connection = &d->connections[slot];
        // Lines are handled after the socket's own read handler has returned: a
        // line whose handling waits (an output run) then leaves the socket free
        // to announce the next lines, so its controller is still answered.
        connect(
            connection, &SocketControl::DataArrival, this, [this, slot] { pump(slot); },
            Qt::QueuedConnection);
        // A peer's close ends the connection once the lines it sent before
        // are handled.
        connect(connection, &SocketControl::Closed, this, [this, slot] { pumpNextTurn(slot); });
        connect(connection, &SocketControl::Error, this, &NetworkControlServer::onConnectionError);
        connect(
            connection, &SocketControl::SendProgress, this,
            [this, slot](qint64 sent, qint64 remaining) { onSendProgress(slot, sent, remaining); });
        connect(connection, &SocketControl::SendComplete, this,
                [this, slot] { onSendComplete(slot); });
    }
    refreshStatusDisplay();
}

NetworkControlServer::~NetworkControlServer() {
    EndListen();
    if (hasController())
        sendToConnection(d->controller.slot, QStringLiteral("NET_CONTROL_END"));
    TerminateConnections();
}

bool NetworkControlServer::StripLineFeeds() const {
    return d->stripLineFeeds;
}
void NetworkControlServer::setStripLineFeeds(bool strip) {
    d->stripLineFeeds = strip;
}

QString NetworkControlServer::Caption() const {
    return d->caption;
}
void NetworkControlServer::setCaption(const QString& caption) {
    d->caption = caption;
    emit displayChanged();
}

QString NetworkControlServer::EndMessageCharacter() const {
    return d->terminator;
}
void NetworkControlServer::setEndMessageCharacter(const QString& terminator) {
    d->terminator = terminator;
}

int NetworkControlServer::ListenPort() const {
    return d->listenPort;
}
void NetworkControlServer::setListenPort(int port) {
    if (!(d->status & ncsListening))
        d->listenPort = port;
}

QString NetworkControlServer::NetworkController() const {
    return d->controller.name;
}
QString NetworkControlServer::NetworkControllerIP() const {
    return d->controller.address;
}
enQNetworkRelMode NetworkControlServer::NetworkControllerMode() const {
    return enQNetworkRelMode(d->controller.mode);
}

bool NetworkControlServer::ShowBootButton() const {
    return d->showBootButton;
}
void NetworkControlServer::setShowBootButton(bool show) {
    d->showBootButton = show;
    emit displayChanged();
}
bool NetworkControlServer::ShowListenButton() const {
    return d->showListenButton;
}
void NetworkControlServer::setShowListenButton(bool show) {
    d->showListenButton = show;
    emit displayChanged();
}

enNCSStatus NetworkControlServer::Status() const {
    return enNCSStatus(d->status);
}

void NetworkControlServer::EndListen() {
    if (d->listener.State() != SocketControl::StateClosed)
        d->listener.Close();
    d->status &= ~ncsListening;
    refreshStatusDisplay();
}

bool NetworkControlServer::Listen(qint32 PortNumber) {
    if (d->listener.State() != SocketControl::StateClosed)
        d->listener.Close();
    d->status &= ~ncsListening;
    if (PortNumber < 0 || PortNumber > 65535) { // not a TCP port
        refreshStatusDisplay();
        return false;
    }
    d->listenPort = PortNumber;
    d->listener.setLocalPort(quint16(PortNumber));
    if (d->listener.Listen()) {
        d->status |= ncsListening;
    } else {
        const QPointer<NetworkControlServer> self(this);
        Prompter::current().message(
            QStringLiteral("There was a problem starting the Network Control Server.\n"
                           "The error was ") +
                d->listener.ErrorDescription() + QLatin1Char('(') +
                QString::number(d->listener.ErrorNumber()) + QLatin1Char(')'),
            PromptIcon::None, PromptButtons::Ok);
        if (!self)
            return false;
    }
    refreshStatusDisplay();
    return d->status & ncsListening;
}

void NetworkControlServer::SendActiveNetworkController(const QString& message) {
    const Controller& controller = d->controller;
    if (controller.slot <= 0)
        return;
    const SocketControl& connection = d->connections[controller.slot];
    if (connection.State() != SocketControl::StateConnected ||
        connection.RemoteHostIP() != controller.address)
        return;
    d->sendTracking = true;
    d->trackedSlot = controller.slot;
    sendToConnection(controller.slot, message);
}

void NetworkControlServer::TerminateConnections() {
    d->sendTracking = false;
    for (int slot = 1; slot <= kConnectionSlots; ++slot) {
        d->incoming[slot].buffer.clear();
        if (d->connections[slot].State() != SocketControl::StateClosed)
            d->connections[slot].Close();
    }
    if (hasController()) {
        const QPointer<NetworkControlServer> self(this);
        const Controller previous = d->takeController();
        emit NetworkControlEnded(previous.name, previous.address);
        if (!self)
            return;
    }
    refreshStatusDisplay();
}

void NetworkControlServer::ReadProperties(const QVariantMap& stored) {
    setEndMessageCharacter(
        stored.value(QStringLiteral("EndMessageCharacter"), kDefaultTerminator).toString());
    setCaption(stored.value(QStringLiteral("Caption"), kDefaultCaption).toString());
    setListenPort(stored.value(QStringLiteral("ListenPort"), 0).toInt());
    setStripLineFeeds(stored.value(QStringLiteral("StripLineFeeds"), true).toBool());
}

QVariantMap NetworkControlServer::WriteProperties() const {
    return {{QStringLiteral("EndMessageCharacter"), d->terminator},
            {QStringLiteral("Caption"), d->caption},
            {QStringLiteral("ListenPort"), d->listenPort},
            {QStringLiteral("StripLineFeeds"), d->stripLineFeeds}};
}

QString NetworkControlServer::statusLabelText() const {
    return d->labelText;
}
StatusColour NetworkControlServer::statusLabelColour() const {
    return d->labelColour;
}

QString NetworkControlServer::listenButtonCaption() const {
    return (d->status & ncsListening) ? QStringLiteral("Deafen") : QStringLiteral("Listen");
}

void NetworkControlServer::clickListenButton() {
    if (d->status & ncsListening)
        EndListen();
    else
        Listen(d->listenPort);
}

void NetworkControlServer::clickBootButton() {
    TerminateConnections();
}

qint64 NetworkControlServer::bufferedBytes() const {
    qint64 total = 0;
    for (int slot = 1; slot <= kConnectionSlots; ++slot) {
        total += d->incoming[slot].buffer.size() + d->connections[slot].BytesReceived() +
                 d->connections[slot].BytesPending();
    }
    return total;
}

void NetworkControlServer::refreshStatusDisplay() {
    if (!hasController()) {
        const bool listening = d->listener.State() != SocketControl::StateClosed;
        d->labelText = listening ? QStringLiteral("Listening") : QStringLiteral("Off");
        d->labelColour = listening ? StatusColour::Yellow : StatusColour::ButtonFace;
    } else {
        d->labelText = QStringLiteral("Cont : ") + d->controller.address + QLatin1Char(' ') +
                       d->controller.name;
        d->labelColour = StatusColour::Green;
    }
    emit displayChanged();
}

// A connection request takes the first free slot; with all five busy it is
// not accepted.
void NetworkControlServer::onConnectionRequest(int requestID) {
    for (int slot = 1; slot <= kConnectionSlots; ++slot) {
        if (d->connections[slot].State() == SocketControl::StateClosed) {
            Incoming& incoming = d->incoming[slot];
            incoming.buffer.clear();
            ++incoming.connection;
            incoming.readingPaused = false;
            incoming.address = d->connections[slot].Accept(requestID)
                                   ? d->connections[slot].RemoteHostIP()
                                   : QString();
            return;
        }
    }
}

// Handles the finished lines of a slot and reads more, until nothing is left,
// the peer has too many unread replies or this turn's lines are done (the
// rest follow on the event loop's next turn). When the peer has closed, the
// connection ends once its last finished line is handled.
void NetworkControlServer::pump(int slot) {
    const QPointer<NetworkControlServer> self(this);
    SocketControl& connection = d->connections[slot];
    Incoming& incoming = d->incoming[slot];
    const quint64 serving = incoming.connection;
    int handled = 0;
    while (self && incoming.connection == serving && bringsLines(connection)) {
        const bool peerClosed = connection.State() == SocketControl::StateClosing;
        // A closed peer takes no replies; its lines are handled all the same.
        if (!peerClosed && connection.BytesPending() > kMaxReplyBacklog) {
            incoming.readingPaused = true;
            return;
        }
        incoming.readingPaused = false;
        if (handled == kLinesPerTurn) {
            pumpNextTurn(slot);
            return;
        }
        QString line;
        if (incoming.buffer.takeLine(d->terminator, &line)) {
            ++handled;
            // What follows is taken up on the event loop's next turn too: a
            // line whose handling waits (an output run) then does not hold up
            // the lines that came with it.
            if (incoming.buffer.size() > 0 || connection.BytesReceived() > 0)
                pumpNextTurn(slot);
            handleLine(slot, line);
            continue;
        }
        // A line over the cap ends the connection once the lines before it
        // are handled.
        if (incoming.buffer.overflowed()) {
            endConnection(slot);
            return;
        }
        if (connection.BytesReceived() > 0) {
            if (!readChunk(slot))
                return;
            continue;
        }
        // Nothing left to hand over: the connection ends now, even while a
        // line further out is still being handled (an output run waiting on
        // its peer), so that a controller coming back gets control at once.
        if (peerClosed)
            endConnection(slot);
        return;
    }
}

void NetworkControlServer::pumpNextTurn(int slot) {
    if (d->incoming[slot].pumpQueued)
        return;
    d->incoming[slot].pumpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, slot] {
            d->incoming[slot].pumpQueued = false;
            pump(slot);
        },
        Qt::QueuedConnection);
}

// Reads one chunk into the slot's buffer; false when the connection ended
// meanwhile.
bool NetworkControlServer::readChunk(int slot) {
    const QPointer<NetworkControlServer> self(this);
    SocketControl& connection = d->connections[slot];
    Incoming& incoming = d->incoming[slot];
    const quint64 reading = incoming.connection;
    const QString text = Cp1252::decode(connection.GetData(kReadChunk));
    emit RawNetworkMessage(text);
    if (!self || incoming.connection != reading || !bringsLines(connection))
        return false;
    incoming.buffer.append(text, d->stripLineFeeds, d->terminator);
    return true;
}

void NetworkControlServer::handleLine(int slot, const QString& line) {
    const QString word = commandWord(line);
    const QString command = word.toUpper();
    if (command == QLatin1String("NET_CONTROL_LOGON")) {
        logon(slot, line, word.size());
    } else if (command == QLatin1String("NET_CONTROL_LOGOFF")) {
        if (hasController() && d->controller.slot == slot)
            logoff(slot);
    } else if (command == QLatin1String("NET_CONTROL?")) {
        const Controller& c = d->controller;
        sendToConnection(slot, c.exists() ? QStringLiteral("NET_CONTROL ") +
                                                (c.name.isEmpty() ? c.address : c.name) +
                                                QLatin1Char(' ') + QString::number(c.mode)
                                          : QStringLiteral("NET_CONTROL "));
    } else if (command == QLatin1String("HELP")) {
        QString text = buildHelpText(d->terminator);
        const QPointer<NetworkControlServer> self(this);
        emit GetHelpMessageText(text);
        if (self)
            sendToConnection(slot, text);
    } else if (command == QLatin1String("STATUS?")) {
        QString text = buildStatusText(d->controller.address, d->controller.name, d->terminator);
        const QPointer<NetworkControlServer> self(this);
        emit GetStatusMessageText(text);
        if (self)
            sendToConnection(slot, text);
    } else if (command == QLatin1String("VERSION?")) {
        sendToConnection(slot, QStringLiteral("VERSION ") + versionText());
    } else if (command == QLatin1String("LIST")) {
        for (const QString& reply : buildListReply(trimBlanks(parameters(line)).toUpper()))
            sendToConnection(slot, reply);
    } else if (hasController() && d->controller.slot == slot) {
        emit MessageFromController(line);
    }
}

// "NET_CONTROL_LOGON " name " " release "," request: grants, refuses or
// hands control over by the controller's release mode and the request mode.
void NetworkControlServer::logon(int slot, const QString& line, qsizetype wordLength) {
    const QPointer<NetworkControlServer> self(this);
    const QString blank = QStringLiteral(" ");
    qsizetype position = 0;
    const QString name = extractField(line, wordLength + 1, blank, &position, true).toUpper();
    const qint32 release =
        leadingNumber(extractField(line, position + 1, QStringLiteral(","), &position, true));
    const qint32 request = leadingNumber(extractField(line, position + 1, blank, &position, true));
    const QString address = d->incoming[slot].address;

    if (hasController() && d->controller.slot != slot &&
        (d->controller.mode == qsrlImmedRelease || request == qsrqForce)) {
        sendToConnection(d->controller.slot, QStringLiteral("NET_CONTROL_END"));
        const Controller previous = d->takeController();
        refreshStatusDisplay();
        emit NetworkControlEnded(previous.name, previous.address);
        if (!self)
            return;
    }
    if (hasController() && d->controller.slot != slot) {
        sendToConnection(slot, QStringLiteral("NET_CONTROL_FAIL ") + d->controller.name +
                                   QLatin1Char(' ') + QString::number(d->controller.mode));
        emit NetworkControlDenied(name, address);
        return;
    }
    d->controller = Controller{slot, name, address, release};
    sendToConnection(slot, QStringLiteral("NET_CONTROL_START"));
    d->status |= ncsControlled;
    emit NetworkControlGranted(name, address);
    if (self)
        refreshStatusDisplay();
}

void NetworkControlServer::logoff(int slot) {
    const QPointer<NetworkControlServer> self(this);
    const Controller previous = d->takeController();
    refreshStatusDisplay();
    sendToConnection(slot, QStringLiteral("NET_CONTROL_END"));
    emit NetworkControlEnded(previous.name, previous.address);
    if (self)
        sendToConnection(0, QStringLiteral("NET_CONTROL_AVAILABLE"));
}

// The text and a terminator to one connected slot, or with slot 0 to every
// connected slot.
void NetworkControlServer::sendToConnection(int slot, const QString& text) {
    const QByteArray bytes = Cp1252::encode(text + d->terminator);
    for (int i = slot == 0 ? 1 : slot; i <= (slot == 0 ? kConnectionSlots : slot); ++i) {
        if (d->connections[i].State() == SocketControl::StateConnected)
            d->connections[i].SendData(bytes);
    }
}

// The peer of slot `slot` closed and what it sent before is handled, or it
// sent a line too long to keep: the connection ends, its unfinished line is
// dropped, and a controller there loses control, which everyone left is told.
void NetworkControlServer::endConnection(int slot) {
    d->incoming[slot].buffer.clear();
    d->incoming[slot].readingPaused = false;
    if (d->connections[slot].State() != SocketControl::StateClosed)
        d->connections[slot].Close();
    if (!hasController() || d->controller.slot != slot)
        return;
    const QPointer<NetworkControlServer> self(this);
    d->sendTracking = false;
    const Controller previous = d->takeController();
    refreshStatusDisplay();
    emit NetworkControlEnded(previous.name, previous.address);
    if (self)
        sendToConnection(0, QStringLiteral("NET_CONTROL_AVAILABLE"));
}

// A failed connection is closed by the close that follows; the usual ways a
// connection breaks are not shown.
void NetworkControlServer::onConnectionError(int number, const QString& description) {
    if (isQuietConnectionError(number))
        return;
    Prompter::current().message(
        QStringLiteral("There was a problem with the connection from a Network System.\n"
                       "The error was : ") +
            description + QLatin1Char('\n'),
        PromptIcon::Information, PromptButtons::Ok);
}

void NetworkControlServer::onSendProgress(int slot, qint64 bytesSent, qint64 bytesRemaining) {
    if (d->sendTracking && slot == d->trackedSlot)
        emit SendProgress(bytesSent, bytesRemaining);
    if (d->incoming[slot].readingPaused && bytesRemaining <= kMaxReplyBacklog)
        QMetaObject::invokeMethod(
            this, [this, slot] { pump(slot); }, Qt::QueuedConnection);
}

void NetworkControlServer::onSendComplete(int slot) {
    if (!d->sendTracking || slot != d->trackedSlot)
        return;
    d->sendTracking = false;
    emit SendComplete();
}

bool NetworkControlServer::hasController() const {
    return d->controller.exists();
}

} // namespace steerlink
