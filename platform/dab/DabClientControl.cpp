/*
 * Runs the client side of the DAB text protocol as a state machine: connect, log on, send texts,
 * close. Public calls start a step and return without waiting; the server's lines arrive through
 * onSocketReadyRead and handleLine, which move the state on. One single-shot timer serves the
 * nearest of the connect, close, reply and ping deadlines. Events passed to raise() during a
 * public call are held back until the event loop runs again. A caller without an event loop can
 * poll ConnectionState(), which takes in whatever is ready. Failures and closes both end in
 * dropSocket, which resets the connection's state.
 */
#include "platform/dab/DabClientControl.h"

#include "platform/dab/DabAuth.h"
#include "platform/dab/DabLineCodec.h"
#include "platform/dab/DabProtocol.h"
#include "platform/dab/DabTcpConnector.h"

#include <QPointer>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTimer>

#include <poll.h>
#include <unistd.h>

namespace {

// Counts how deeply calls or handlers are nested, and counts down again on every way out, early
// returns included. raise() relies on the call depth and takeInReady() on the handler depth.
class DepthScope {
public:
    explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

QString command(const char* word) {
    return QString::fromLatin1(word);
}

// Socket errors without a number of their own are reported as ErrSocket; the description passed
// along with it then tells them apart.
int errorNumberFor(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return DabClientControl::ErrConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return DabClientControl::ErrHostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return DabClientControl::ErrTimedOut;
    case QAbstractSocket::NetworkError:
        return DabClientControl::ErrNetworkUnreachable;
    case QAbstractSocket::RemoteHostClosedError:
        return DabClientControl::ErrConnectionReset;
    default:
        return DabClientControl::ErrSocket;
    }
}

// True when the descriptor is ready for `events` now (or has failed, which
// the socket then reports itself); never waits.
bool descriptorReady(qintptr descriptor, short events) {
    if (descriptor < 0)
        return false;
    // The zero time-out makes this a pure look. A result above zero also covers an error or
    // hang-up on the descriptor, while a failed poll counts as not ready.
    pollfd socket{int(descriptor), events, 0};
    return ::poll(&socket, 1, 0) > 0;
}

} // namespace

DabClientControl::DabClientControl(QObject* parent)
    : QObject(parent), m_connector(new DabTcpConnector(this)), m_timer(new QTimer(this)) {
    connect(m_connector, &DabTcpConnector::connected, this, &DabClientControl::onTcpConnected);
    connect(m_connector, &DabTcpConnector::failed, this, &DabClientControl::onTcpFailed);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Marks the timer as a handler, so that an event handler run from here that asks for
        // ConnectionState() does not enter the socket handling a second time.
        DepthScope handler(m_handlerDepth);
        checkTimeLimits();
    });
}

DabClientControl::~DabClientControl() {
    // Drops the connection without raising Closed.
    dropSocket();
}

// ---- members -------------------------------------------------------------

int DabClientControl::ConnectToServer(const QString& host, int port) {
    DepthScope call(m_callDepth);
    // Checked before anything is dropped, so a bad address leaves a running connection untouched.
    // The error is recorded and returned, but no Error event is raised.
    if (host.trimmed().isEmpty() || port < 1 || port > 65535)
        return recordError(ErrInvalidArgument,
                           QStringLiteral("Invalid server address %1:%2").arg(host).arg(port));
    // A connection still open is dropped here without a Closed event.
    dropSocket();
    m_host = host;
    // The limit belongs to the previous server and would otherwise still shorten the ping
    // interval.
    m_serverTimeoutSeconds = 0;
    setState(StateConnecting);
    m_stateDeadline = QDeadlineTimer(m_connectTimeoutMs);
    raise([this] { emit Connecting(); });
    // Started last: the connector's results are ignored unless the state is already
    // StateConnecting, and Connecting must be queued ahead of whatever they raise.
    m_connector->start(host, quint16(port));
    scheduleTimeLimits();
    return 0;
}

int DabClientControl::LogOn(const QString& serviceName, const QString& password) {
    DepthScope call(m_callDepth);
    if (m_state != StateConnected)
        return recordError(ErrWrongState, QStringLiteral("Log-on needs a connected control"));
    // Name and password are kept because the answer can be computed only when the challenge
    // arrives. The flag is cleared so that this log-on accepts one challenge.
    m_serviceName = serviceName;
    m_password = password;
    m_answeredChallenge = false;
    setState(StateLoggingOn);
    raise([this] { emit LoggingOn(); });
    send(command(DabProtocol::kLogOn),
         {QString::fromLatin1(DabProtocol::kVersion), QSysInfo::machineHostName(), serviceName});
    return 0;
}

int DabClientControl::SendDLSText(const QString& text) {
    DepthScope call(m_callDepth);
    if (m_state != StateLoggedOn)
        return recordError(ErrWrongState, QStringLiteral("DLS text needs a logged-on control"));
    // The line is encoded here just to measure it, since the limit applies to encoded bytes and
    // not to characters. One byte of the result is not counted against the limit.
    const QByteArray line = DabLineCodec::encodeLine(command(DabProtocol::kDls), {text});
    if (line.size() - 1 > DabProtocol::kMaxLineBytes) {
        // This refusal also raises Error, unlike the wrong-state one, yet the connection stays up
        // and later texts can still be sent.
        const QString description = QStringLiteral("DLS text too long to send");
        raise([this, description] { emit Error(ErrLineTooLong, description); });
        return recordError(ErrLineTooLong, description);
    }
    if (!send(command(DabProtocol::kDls), {text}))
        return recordError(ErrSocket, QStringLiteral("No connection to send the DLS text on"));
    // An acknowledgement carries no number, so texts are matched in the order sent: with 1 and 2
    // waiting, the first one answers 1 and the next answers 2.
    m_textsAwaiting.append(++m_lastTextSent);
    return 0;
}

int DabClientControl::CloseConnection() {
    DepthScope call(m_callDepth);
    switch (m_state) {
    case StateClosed:
    case StateClosing:
        return 0;
    case StateConnecting:
        // There is no socket to shut down yet, so the close completes within this call; Closing
        // and Closed are queued in that order.
        raise([this] { emit Closing(); });
        finishClose();
        return 0;
    default:
        break;
    }
    // No reply is expected to this line, so it starts no reply deadline.
    send(command(DabProtocol::kBye), {}, false);
    // Must be set before disconnecting: in any other open state the disconnection would be taken
    // for a lost connection and reported as an error.
    setState(StateClosing);
    m_stateDeadline = QDeadlineTimer(kCloseTimeoutMs);
    raise([this] { emit Closing(); });
    // When it does, finishClose has already cleared m_socket, so the pointer must not be used
    // after this line.
    m_socket->disconnectFromHost(); // may report the close at once
    scheduleTimeLimits();
    return 0;
}

QString DabClientControl::ConnectedHost() const {
    return m_state >= StateConnecting ? m_host : QString();
}

int DabClientControl::ConnectionState() {
    // Only the states that wait for the other side are driven forward here. Connected and
    // logged-on controls just report their state.
    if (m_state == StateClosing || m_state == StateConnecting || m_state == StateLoggingOn)
        takeInReady();
    return m_state;
}

// ---- socket side ---------------------------------------------------------

void DabClientControl::onTcpConnected(qintptr descriptor) {
    DepthScope handler(m_handlerDepth);
    auto* socket = new QTcpSocket(this);
    // A close or a new state may have overtaken the connector. The descriptor then belongs to no
    // socket object and has to be closed by hand; a failure is reported only if the control was
    // still connecting.
    if (m_state != StateConnecting || !socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        if (m_state == StateConnecting)
            fail(ErrSocket, QStringLiteral("The connection could not be taken over"));
        return;
    }
    m_socket = socket;
    m_socket->setReadBufferSize(DabProtocol::kSocketReadBufferBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &DabClientControl::onSocketReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &DabClientControl::onSocketDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &DabClientControl::onSocketError);
    setState(StateConnected);
    // The connect limit no longer applies, and an idle connected control may stay so without a
    // limit of its own. Pings run from this moment, before log-on too.
    m_stateDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    if (keepAliveIntervalMs() > 0)
        m_pingDue = QDeadlineTimer(keepAliveIntervalMs());
    raise([this] { emit Connected(); });
    scheduleTimeLimits();
}

void DabClientControl::onTcpFailed(int socketError, const QString& description) {
    DepthScope handler(m_handlerDepth);
    // A failure that arrives after the attempt was given up is ignored.
    if (m_state == StateConnecting)
        fail(errorNumberFor(QAbstractSocket::SocketError(socketError)), description);
}

void DabClientControl::onSocketReadyRead() {
    DepthScope handler(m_handlerDepth);
    // m_socket is tested again after each step because handling a line, or an event handler run by
    // it, can drop the connection.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        m_reader.append(m_socket->read(DabProtocol::kReadChunkBytes));
        while (m_socket) {
            const auto line = m_reader.takeLine();
            if (!line)
                break;
            handleLine(*line);
        }
        // Checked after the complete lines have been taken out, so a long run of short lines does
        // not count as one that is too long.
        if (m_socket && m_reader.overflowed())
            fail(ErrLineTooLong, QStringLiteral("The server sent a line that is too long"));
    }
}

void DabClientControl::onSocketDisconnected() {
    DepthScope handler(m_handlerDepth);
    // The same signal is the normal end after our own close and an error at any other time.
    if (m_state == StateClosing)
        finishClose();
    else if (m_state != StateClosed)
        fail(ErrConnectionReset, QStringLiteral("The server closed the connection"));
}

void DabClientControl::onSocketError() {
    DepthScope handler(m_handlerDepth);
    if (!m_socket || m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return; // reported as the disconnection
    if (m_socket->error() == QAbstractSocket::SocketTimeoutError)
        return; // a socket wait of ours found nothing; our own time limits decide
    // An error while closing merely ends the close, without an Error event.
    if (m_state == StateClosing)
        finishClose();
    else if (m_state != StateClosed)
        fail(errorNumberFor(m_socket->error()), m_socket->errorString());
}

void DabClientControl::handleLine(const QByteArray& bytes) {
    const auto line = DabLineCodec::decodeLine(bytes);
    if (!line) {
        fail(ErrProtocol, QStringLiteral("The server sent a line that is not UTF-8"));
        return;
    }
    const QString word = DabLineCodec::commandOf(*line);
    // Handled ahead of the reply counting, since it ends the connection whatever was awaited.
    if (word == QLatin1String(DabProtocol::kError)) {
        handleServerError(*line);
        return;
    }
    // Each line other than an error counts as the answer to one command. With two outstanding, the
    // first line leaves one and restarts the deadline, and the second removes it. The test for
    // zero first keeps the count from going negative.
    if (m_unanswered > 0 && --m_unanswered > 0)
        m_replyDeadline = QDeadlineTimer(m_replyTimeoutMs);
    else
        m_replyDeadline = QDeadlineTimer(QDeadlineTimer::Forever);

    // A pong or acknowledgement with fields attached is not accepted and ends as a protocol error
    // below.
    const bool plain = DabLineCodec::fieldsOf(*line, 0).has_value();
    if (word == QLatin1String(DabProtocol::kPong) && plain)
        ; // the connection is alive; nothing else to do
    else if (word == QLatin1String(DabProtocol::kAck) && plain && m_state == StateLoggedOn) {
        // Updated before TextAccepted is raised, so a handler run at once sees the number of the
        // text just answered.
        if (!m_textsAwaiting.isEmpty())
            m_lastTextAnswered = m_textsAwaiting.takeFirst();
        raise([this] { emit TextAccepted(); });
    } else if (word == QLatin1String(DabProtocol::kChallenge) && m_state == StateLoggingOn &&
               !m_answeredChallenge)
        handleChallenge(*line);
    else if (word == QLatin1String(DabProtocol::kOk) && m_state == StateLoggingOn &&
             m_answeredChallenge)
        handleOk(*line);
    else if (word == QLatin1String(DabProtocol::kDenied) && m_state == StateLoggingOn)
        handleDenied(*line);
    else
        fail(ErrProtocol, QStringLiteral("The server sent an unexpected line"));
    scheduleTimeLimits();
}

void DabClientControl::handleChallenge(const QString& line) {
    const auto fields = DabLineCodec::fieldsOf(line, 1);
    // An ill-formed challenge ends the log-on before anything is computed from the password.
    if (!fields || !DabAuth::isChallenge(fields->at(0))) {
        fail(ErrProtocol, QStringLiteral("The server sent an invalid challenge"));
        return;
    }
    const QString answer = DabAuth::response(fields->at(0), m_serviceName, m_password);
    // The password is not needed after this point. A second challenge could not be answered, and
    // handleLine treats one as a protocol error.
    m_password.clear();
    m_answeredChallenge = true;
    send(command(DabProtocol::kAuth), {answer});
}

void DabClientControl::handleOk(const QString& line) {
    const auto fields = DabLineCodec::fieldsOf(line, 1);
    bool ok = false;
    const int timeout = fields ? fields->at(0).toInt(&ok) : 0;
    // Zero is valid and means the server sets no limit on the ping interval.
    if (!ok || timeout < 0) {
        fail(ErrProtocol, QStringLiteral("The server sent an invalid log-on answer"));
        return;
    }
    m_serverTimeoutSeconds = timeout;
    setState(StateLoggedOn);
    // The server's limit may call for earlier pings than were planned at connect. With a
    // keep-alive of 60 seconds and a server limit of 30 the interval is 15 seconds, so a ping due
    // in 58 seconds is brought forward; one already nearer stays.
    if (keepAliveIntervalMs() > 0 && m_pingDue.remainingTime() > keepAliveIntervalMs())
        m_pingDue = QDeadlineTimer(keepAliveIntervalMs());
    raise([this] { emit LoggedOn(); });
}

void DabClientControl::handleDenied(const QString& line) {
    const auto fields = DabLineCodec::fieldsOf(line, 1);
    // Still in StateLoggingOn here, so fail() raises LogOnFailed and then Error. A line without
    // exactly one readable field still counts as a refusal.
    fail(ErrLogOnRefused, QStringLiteral("Log-on refused: %1")
                              .arg(fields ? fields->at(0) : QStringLiteral("no reason given")));
}

void DabClientControl::handleServerError(const QString& line) {
    const auto fields = DabLineCodec::fieldsOf(line, 1);
    fail(ErrServerError, QStringLiteral("The server reported an error: %1")
                             .arg(fields ? fields->at(0) : QStringLiteral("no reason given")));
}

// ---- our side ------------------------------------------------------------

bool DabClientControl::send(const QString& word, const QStringList& fields, bool expectsReply) {
    // False means there is no socket. True means the line was handed to the socket, not that the
    // server has received it.
    if (!m_socket)
        return false;
    m_socket->write(DabLineCodec::encodeLine(word, fields));
    m_socket->flush(); // out now: the caller may poll without an event loop
    // Any line sent shows the server we are alive, so the next ping is put off by a full interval.
    if (keepAliveIntervalMs() > 0)
        m_pingDue = QDeadlineTimer(keepAliveIntervalMs());
    // The deadline starts with the first unanswered command; further ones do not extend it, or
    // steady sending could hide a silent server.
    if (expectsReply && m_unanswered++ == 0)
        m_replyDeadline = QDeadlineTimer(m_replyTimeoutMs);
    scheduleTimeLimits();
    return true;
}

void DabClientControl::takeInReady() {
    if (m_handlerDepth > 0)
        return; // inside our own socket handling: it is progressing already
    // Whatever the socket handling raises below is queued, so the polling caller gets no such
    // event in the middle of its call.
    DepthScope call(m_callDepth);
    checkTimeLimits();
    if (m_state == StateConnecting) {
        // Until the connection stands there is no socket, and the connector has to be driven
        // instead.
        m_connector->takeInReady();
    } else if (QPointer<QTcpSocket> socket = m_socket) {
        // The socket's own waits are entered only once it is ready, with no
        // time to wait: they handle what is there and return at once.
        const qintptr descriptor = socket->socketDescriptor();
        if (socket->state() == QAbstractSocket::ConnectedState) {
            if (descriptorReady(descriptor, POLLIN))
                socket->waitForReadyRead(0);
        } else if (socket->state() == QAbstractSocket::ClosingState) {
            // Output counts too, because a closing socket may still have bytes to write before it
            // can disconnect.
            if (descriptorReady(descriptor, POLLIN | POLLOUT))
                socket->waitForDisconnected(0);
        }
    }
    checkTimeLimits();
}

void DabClientControl::checkTimeLimits() {
    // At most one limit is acted on per call. A close that takes too long is simply finished,
    // while the connect and reply limits are failures.
    if (m_state == StateConnecting && m_stateDeadline.hasExpired()) {
        fail(ErrTimedOut, QStringLiteral("Connection timed out"));
    } else if (m_state == StateClosing && m_stateDeadline.hasExpired()) {
        finishClose();
    } else if (m_state >= StateConnected && m_unanswered > 0 && m_replyDeadline.hasExpired()) {
        fail(ErrNoAnswer, m_state == StateLoggingOn
                              ? QStringLiteral("The server did not answer the log-on")
                              : QStringLiteral("The server stopped answering"));
    } else if (m_state >= StateConnected && keepAliveIntervalMs() > 0 && m_pingDue.hasExpired()) {
        // Sending also moves the ping deadline on, so the timer set below does not find it expired
        // again at once.
        send(command(DabProtocol::kPing));
    }
    scheduleTimeLimits();
}

void DabClientControl::scheduleTimeLimits() {
    qint64 next = -1;
    const auto consider = [&next](const QDeadlineTimer& deadline) {
        const qint64 remaining = deadline.remainingTime();
        // A deadline set to Forever reports -1 and is passed over; an expired one reports 0 and
        // wins. With a reply due in 4000 ms and a ping in 1500 ms, the timer is started with 1501.
        if (remaining >= 0 && (next < 0 || remaining < next))
            next = remaining;
    };
    if (m_state == StateConnecting || m_state == StateClosing)
        consider(m_stateDeadline);
    if (m_state >= StateConnected && m_unanswered > 0)
        consider(m_replyDeadline);
    if (m_state >= StateConnected && keepAliveIntervalMs() > 0)
        consider(m_pingDue);
    // The wait is capped at a day to fit the timer's int. Firing before a deadline does no harm:
    // checkTimeLimits finds nothing due and sets the timer again.
    if (next < 0)
        m_timer->stop();
    else
        m_timer->start(int(qMin<qint64>(next, 24 * 3600 * 1000)) + 1);
}

int DabClientControl::keepAliveIntervalMs() const {
    if (m_keepAliveSeconds <= 0)
        return 0;
    // Widened before multiplying, as the product may not fit an int. Half the server's limit
    // leaves room for a ping to arrive in time, and the floor of 100 ms keeps tiny limits from
    // flooding the line. Zero from this method means no pings.
    qint64 ms = qint64(m_keepAliveSeconds) * 1000;
    if (m_serverTimeoutSeconds > 0)
        ms = qMin<qint64>(ms, qint64(m_serverTimeoutSeconds) * 1000 / 2);
    return int(qMax<qint64>(ms, 100));
}

void DabClientControl::setState(int state) {
    if (m_state == state)
        return;
    // StateChanged goes out at once, even inside a public call, and so can come before queued
    // events such as Connecting. The new state is already in place when it does.
    m_state = state;
    emit StateChanged();
}

void DabClientControl::dropSocket() {
    if (m_socket) {
        // Disconnected first, because abort() can emit signals that would lead back into the close
        // handling. The object is deleted later, since this may run inside one of its own signals.
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_connector->cancel();
    m_reader.clear();
    // Covers a log-on that ended before its challenge came.
    m_password.clear();
    m_unanswered = 0;
    // Texts not yet acknowledged are forgotten; a later connection's acknowledgements must not be
    // matched to them.
    m_textsAwaiting.clear();
    m_stateDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_replyDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_pingDue = QDeadlineTimer(QDeadlineTimer::Forever);
    m_timer->stop();
}

void DabClientControl::finishClose() {
    // Dropping comes before the state change and the event, so a handler that connects again
    // starts from a clean slate and is not undone afterwards.
    dropSocket();
    setState(StateClosed);
    raise([this] { emit Closed(); });
}

void DabClientControl::fail(int number, const QString& description) {
    // Remembered because the state is about to become StateClosed, and the event to raise depends
    // on where the failure happened.
    const int failedIn = m_state;
    recordError(number, description);
    dropSocket();
    setState(StateClosed);
    // The caller asked for this close, so it hears Closed and no Error; the number and description
    // are recorded all the same.
    if (failedIn == StateClosing) {
        raise([this] { emit Closed(); });
        return;
    }
    if (failedIn == StateConnecting)
        raise([this] { emit ConnectFailed(); });
    else if (failedIn == StateLoggingOn)
        raise([this] { emit LogOnFailed(); });
    else
        raise([this] { emit ConnectionLost(); });
    // Follows the event that tells which step failed, so handlers get that one first.
    raise([this, number, description] { emit Error(number, description); });
}

// Returns the number so that a refusing method can record and return it in one statement. It
// raises nothing and leaves the connection alone.
int DabClientControl::recordError(int number, const QString& description) {
    m_errorNumber = number;
    m_errorDescription = description;
    return number;
}

void DabClientControl::raise(std::function<void()> emitter) {
    // Direct only when no public call is running and nothing is waiting. Otherwise a new event
    // would overtake older ones in the queue.
    if (m_callDepth == 0 && m_pendingEvents.isEmpty()) {
        emitter();
        return;
    }
    // One delivery is posted for the first event; those added before it runs go out with it.
    if (m_pendingEvents.isEmpty())
        QMetaObject::invokeMethod(this, &DabClientControl::raisePending, Qt::QueuedConnection);
    m_pendingEvents.append(std::move(emitter));
}

void DabClientControl::raisePending() {
    // A handler may delete this object, so the guard is tested before the list is touched again.
    // Each event leaves the list before it runs, and events its handler queues are picked up by
    // the same loop; the delivery posted for them then finds nothing left.
    const QPointer<DabClientControl> self(this);
    while (self && !m_pendingEvents.isEmpty())
        m_pendingEvents.takeFirst()();
}
