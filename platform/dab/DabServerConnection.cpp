/*
 * Runs the server's side of one client conversation as a state machine over a socket. Received
 * bytes pass through the line reader to handleLine(), which picks a handler by command word and
 * m_phase; the handlers reply through send() and raise signals for the owner. Apart from
 * destruction, closing goes through finish(), which raises ended at once, while finished follows
 * when the socket is down. Single-shot timers bound the peer's silence, its unread replies, the
 * held-back refusal and the close itself.
 */
#include "platform/dab/DabServerConnection.h"

#include "platform/dab/DabAuth.h"
#include "platform/dab/DabLineCodec.h"
#include "platform/dab/DabProtocol.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Time a closing connection gets to deliver its last line.
constexpr int kLingerMs = 3000;

QString command(const char* word) {
    return QString::fromLatin1(word);
}

bool is(const QString& word, const char* expected) {
    return word == QLatin1String(expected);
}

// A name the peer sent, made safe for one log line: control characters
// become '?' and a long name is cut.
QString loggableName(const QString& name) {
    // A name of 64 units passes whole; one of 70 is logged as its first 64 followed by "...", 67
    // in all.
    constexpr qsizetype kLongest = 64;
    QString text = name.left(kLongest);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return name.size() > kLongest ? text + QStringLiteral("...") : text;
}

// Gives an IPv4 client that arrives on an IPv6 socket (IPv4-mapped address) its plain IPv4 form,
// so that it has one text both in the messages and as the key for the refusal delay.
QString addressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

// passwordOf must hold a function, since handleProof() calls it untested; refusalDelay may be
// empty. The address is kept as text so that it can still be read after the socket has closed and
// dropped its peer address.
DabServerConnection::DabServerConnection(QTcpSocket* socket, int timeoutSeconds,
                                         PasswordLookup passwordOf, RefusalDelay refusalDelay,
                                         QObject* parent)
    : QObject(parent), m_socket(socket), m_silence(new QTimer(this)), m_linger(new QTimer(this)),
      m_stalled(new QTimer(this)), m_refusal(new QTimer(this)), m_passwordOf(std::move(passwordOf)),
      m_refusalDelay(std::move(refusalDelay)), m_timeoutSeconds(qMax(timeoutSeconds, 0)),
      m_address(addressText(socket->peerAddress())) {
    m_socket->setParent(this);
    // With a limited buffer the socket stops taking bytes while onReadyRead() holds off, so TCP
    // makes the peer wait instead of its input piling up here.
    m_socket->setReadBufferSize(DabProtocol::kSocketReadBufferBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &DabServerConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &DabServerConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(false); });

    m_silence->setSingleShot(true);
    m_silence->setInterval(m_timeoutSeconds * 1000);
    connect(m_silence, &QTimer::timeout, this,
            [this] { end(QStringLiteral("silent longer than the time-out")); });
    if (m_timeoutSeconds > 0)
        m_silence->start();

    m_linger->setSingleShot(true);
    m_linger->setInterval(kLingerMs);
    connect(m_linger, &QTimer::timeout, this, [this] {
        m_socket->abort();
        emitFinished();
    });

    m_stalled->setSingleShot(true);
    m_stalled->setInterval(DabProtocol::kStalledSendMs);
    connect(m_stalled, &QTimer::timeout, this,
            [this] { end(QStringLiteral("replies left unread")); });

    m_refusal->setSingleShot(true);
    connect(m_refusal, &QTimer::timeout, this, [this] { refuse(m_refusalReason); });

    // Bytes that came before the connects above may raise no further readyRead. The call is queued
    // so that the owner can connect to our signals before the first line is handled.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &DabServerConnection::onReadyRead, Qt::QueuedConnection);
}

DabServerConnection::~DabServerConnection() {
    // abort() can raise disconnected, whose handler would run finish() and emit signals from an
    // object being destroyed.
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
}

void DabServerConnection::end(const QString& reason) {
    if (m_phase == Phase::Ending)
        return;
    // Written before finish(), whose disconnectFromHost() still delivers what is already queued.
    send(command(DabProtocol::kError), {reason});
    emit message(QStringLiteral("Closing connection from %1: %2").arg(m_address, reason));
    finish(false);
}

void DabServerConnection::refuse(const QString& reason) {
    send(command(DabProtocol::kDenied), {reason});
    // Still empty when the version was refused, because handleLogOn() stores the name after that
    // test; the message then leaves the service out.
    const QString service = m_serviceName.isEmpty()
                                ? QString()
                                : QStringLiteral(" to \"%1\"").arg(loggableName(m_serviceName));
    emit message(QStringLiteral("Log-on from %1%2 refused: %3").arg(m_address, service, reason));
    finish(false);
}

// Answers the refusal after the delay for this address; lines sent meanwhile
// are not read.
void DabServerConnection::refuseLater(const QString& reason) {
    const int delayMs = m_refusalDelay ? m_refusalDelay(m_address) : 0;
    if (delayMs <= 0) {
        refuse(reason);
        return;
    }
    // This phase stops the read loop. The silence timer stops too, or a short time-out could send
    // ERROR before DENIED is due. If the peer closes first, finish() stops the delay and no answer
    // goes out.
    m_phase = Phase::Refusing;
    m_refusalReason = reason;
    m_silence->stop();
    m_refusal->start(delayMs);
}

// Can be entered again from inside itself: with nothing left to write, disconnectFromHost() closes
// the socket at once and raises disconnected, which calls finish() in the Ending phase. That inner
// call emits finished, and the emitFinished() at the bottom then does nothing.
void DabServerConnection::finish(bool clean) {
    if (m_phase == Phase::Ending) {
        // The socket has closed after we ended the connection.
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            emitFinished();
        return;
    }
    // Read before the phase changes, as isLoggedOn() is derived from it. The phase is set before
    // ended is raised, so handlers already see this connection as ending and no longer logged on.
    const bool wasLoggedOn = isLoggedOn();
    m_phase = Phase::Ending;
    m_silence->stop();
    m_stalled->stop();
    m_refusal->stop();
    disconnect(m_socket, &QTcpSocket::readyRead, this, &DabServerConnection::onReadyRead);
    emit ended(clean, wasLoggedOn);
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_linger->start(); // finished follows the close, or the abort at the limit
        return;
    }
    emitFinished();
}

// One close can lead here twice: abort() at the linger limit raises disconnected, which arrives
// through finish() before the timer's own call. The flag lets the owner hear finished once.
void DabServerConnection::emitFinished() {
    if (m_finishedSent)
        return;
    m_finishedSent = true;
    m_linger->stop();
    emit finished();
}

// Handles the received lines, reading more as they run out, until none is
// left or the peer has too many unread replies.
void DabServerConnection::onReadyRead() {
    // Tested again before each line because handling one may end or refuse the connection. It also
    // stops a queued call that arrives after the end.
    while (m_phase != Phase::Ending && m_phase != Phase::Refusing) {
        if (sendBacklogFull()) {
            // The timer is not restarted while it runs, so a peer that keeps sending without
            // reading its replies gains no extra time.
            if (!m_stalled->isActive())
                m_stalled->start();
            return;
        }
        if (const auto line = m_reader.takeLine()) {
            handleLine(*line);
            continue;
        }
        // Asked once takeLine() has nothing more to give, so lines it still yields are handled
        // first.
        if (m_reader.overflowed()) {
            end(QStringLiteral("line too long"));
            return;
        }
        if (m_socket->bytesAvailable() <= 0)
            return;
        m_reader.append(m_socket->read(DabProtocol::kReadChunkBytes));
    }
}

// The peer has taken replies: reading goes on once they are under the limit.
void DabServerConnection::onBytesWritten() {
    // A running m_stalled timer marks that reading is paused. Resuming needs a call of its own,
    // since bytes already buffered raise no new readyRead; queueing it keeps line handling out of
    // the bytesWritten signal.
    if (!m_stalled->isActive() || sendBacklogFull())
        return;
    m_stalled->stop();
    QMetaObject::invokeMethod(this, &DabServerConnection::onReadyRead, Qt::QueuedConnection);
}

qint64 DabServerConnection::unsentBytes() const {
    return m_socket->bytesToWrite();
}

bool DabServerConnection::sendBacklogFull() const {
    return unsentBytes() > DabProtocol::kMaxUnsentBytes;
}

void DabServerConnection::handleLine(const QByteArray& bytes) {
    // Restarted by a whole line, not by bytes: a peer that trickles an unfinished line still runs
    // into the time-out.
    if (m_timeoutSeconds > 0)
        m_silence->start();
    const auto line = DabLineCodec::decodeLine(bytes);
    if (!line) {
        end(QStringLiteral("line is not UTF-8"));
        return;
    }
    const QString word = DabLineCodec::commandOf(*line);
    const bool plain = DabLineCodec::fieldsOf(*line, 0).has_value();
    // Means that the line has been dealt with, a refused log-on included; false closes the
    // connection with ERROR below.
    bool accepted = false;
    if (is(word, DabProtocol::kPing) && plain) {
        send(command(DabProtocol::kPong));
        accepted = true;
    } else if (is(word, DabProtocol::kBye) && plain) {
        finish(true);
        return;
    } else if (is(word, DabProtocol::kLogOn) && m_phase == Phase::AwaitLogOn) {
        accepted = handleLogOn(*line);
    } else if (is(word, DabProtocol::kAuth) && m_phase == Phase::AwaitProof) {
        accepted = handleProof(*line);
    } else if (is(word, DabProtocol::kDls) && m_phase == Phase::LoggedOn) {
        accepted = handleText(*line);
    }
    if (!accepted)
        end(QStringLiteral("unexpected line"));
}

bool DabServerConnection::handleLogOn(const QString& line) {
    const auto fields = DabLineCodec::fieldsOf(line, 3);
    if (!fields)
        return false;
    if (fields->at(0) != QLatin1String(DabProtocol::kVersion)) {
        refuse(QStringLiteral("unsupported protocol version"));
        return true;
    }
    m_clientName = fields->at(1);
    m_serviceName = fields->at(2);
    // A challenge whether or not the service exists: the answer to the proof
    // tells nobody which of name and password was wrong.
    m_challenge = DabAuth::newChallenge();
    m_phase = Phase::AwaitProof;
    send(command(DabProtocol::kChallenge), {m_challenge});
    return true;
}

bool DabServerConnection::handleProof(const QString& line) {
    const auto fields = DabLineCodec::fieldsOf(line, 1);
    if (!fields)
        return false;
    const auto password = m_passwordOf(m_serviceName);
    if (!password || !DabAuth::verify(m_challenge, m_serviceName, *password, fields->at(0))) {
        // True is returned although the log-on failed: false would make handleLine() send ERROR at
        // once and cut the delay short. As the phase leaves AwaitProof either way, a challenge
        // serves for one well-formed proof.
        refuseLater(QStringLiteral("unknown service or wrong password"));
        return true;
    }
    m_phase = Phase::LoggedOn;
    send(command(DabProtocol::kOk), {QString::number(m_timeoutSeconds)});
    emit loggedOn();
    return true;
}

bool DabServerConnection::handleText(const QString& line) {
    const auto fields = DabLineCodec::fieldsOf(line, 1);
    if (!fields)
        return false;
    // Queued ahead of the signal, so the ACK still precedes the ERROR line if a handler ends the
    // connection.
    send(command(DabProtocol::kAck));
    emit textReceived(fields->at(0));
    return true;
}

void DabServerConnection::send(const QString& word, const QStringList& fields) {
    m_socket->write(DabLineCodec::encodeLine(word, fields));
}
