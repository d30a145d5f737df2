/*
 * Exercises DabServerControl over loopback TCP: its service list, log-on, refusals, time-outs and
 * the bound on unread replies. The tests that need a running server get one from a helper that
 * lets it pick its port, then talk to it either through DabClientControl or through plain sockets
 * that write protocol lines by hand, which allows input a proper client would not send. Waits for
 * network events mostly go through QTest::qWaitFor and the QTRY_ macros, because sockets living in
 * this thread make progress only while its event loop runs. The growth of the refusal delay is
 * checked separately, without sockets, on a clock moved by hand.
 */
#include "DabTestSupport.h"

#include "platform/Clock.h"
#include "platform/dab/DabAuth.h"
#include "platform/dab/DabProtocol.h"
#include "platform/dab/DabRefusalDelay.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace DabTest;

namespace {

// Returns nullptr when listening fails, so callers check the pointer before use. No port is set
// here; callers read the one in use from Port(). "Radio 1" is added twice with different
// passwords, which firstServiceOfANameWins depends on.
std::unique_ptr<DabServerControl> startServer(int msgTimeoutSeconds = 20) {
    auto server = std::make_unique<DabServerControl>();
    server->setListenAddress(QHostAddress::LocalHost);
    server->setMsgTimeout(msgTimeoutSeconds);
    server->AddService(QStringLiteral("Radio 1"), QStringLiteral("one"), QStringLiteral("Tag"));
    server->AddService(QStringLiteral("Radio 1"), QStringLiteral("shadowed"), QString());
    server->AddService(QStringLiteral("Radio2"), QStringLiteral("two"), QString());
    if (!server->Listen())
        return nullptr;
    return server;
}

// Returns the state the log-on settled in, or -1 when either wait runs out. LogOn() may be called
// only once the connection has reached state 30. The second wait relies on LogOn() having moved
// the state to 80 before it returns: were it still 30, the condition would hold at once and 30
// would be returned.
int logOn(DabClientControl& client, int port, const QString& service, const QString& password) {
    client.ConnectToServer(kHost, port);
    if (!QTest::qWaitFor([&] { return client.ConnectionState() == 30; }, kTimeoutMs))
        return -1;
    client.LogOn(service, password);
    if (!QTest::qWaitFor([&] { return client.ConnectionState() != 80; }, kTimeoutMs))
        return -1;
    return client.ConnectionState();
}

// Everything a raw peer received until the server closed on it.
QByteArray readUntilClosed(QTcpSocket& socket) {
    QByteArray received;
    // Reading inside the condition collects data as it arrives, and the state is looked at only
    // after each read.
    const bool closed = QTest::qWaitFor(
        [&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        kTimeoutMs);
    // Picks up bytes that arrived after the last read in the loop. If the wait ran out, the
    // appended marker makes any comparison with an expected answer fail, while still showing what
    // had been received.
    received += socket.readAll();
    return closed ? received : received + "(still open)";
}

// A peer with a receive window of a few kilobytes that never reads: what the
// server sends it piles up on the server's side.
std::unique_ptr<QTcpSocket> nonReadingPeer(int port) {
    // A raw descriptor is used because the receive buffer has to be set before the connection is
    // made, and QTcpSocket creates its own socket only when it connects.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // The window offered during the TCP handshake follows from this size, so it has to be set
    // before connect().
    const int windowBytes = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &windowBytes, sizeof windowBytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto socket = std::make_unique<QTcpSocket>();
    // Without this limit QTcpSocket would keep moving incoming data into its own unbounded buffer,
    // the kernel's buffer would never fill, and the server could go on sending.
    socket->setReadBufferSize(1024);
    // A blocking connect() works here although the server shares the thread: the kernel completes
    // the handshake for a listening socket before anyone accepts it. Once setSocketDescriptor()
    // succeeds, the QTcpSocket owns the descriptor and closes it.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !socket->setSocketDescriptor(fd)) {
        ::close(fd);
        return nullptr;
    }
    return socket;
}

// Logs on to `service` with a wrong password; the server's answer.
QByteArray failLogOn(QTcpSocket& peer, int port, const QString& service) {
    // An empty result means the proof was sent; a text in parentheses names the step that failed.
    // The refusal itself is left unread on the socket, so the caller can time its arrival.
    peer.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!peer.waitForConnected(kTimeoutMs))
        return "(no connection)";
    peer.write("LOGON 1 pc " + service.toUtf8() + "\n");
    if (!QTest::qWaitFor([&] { return peer.canReadLine(); }, kTimeoutMs))
        return "(no challenge)";
    // The prefix "CHALLENGE " is ten characters long, so mid(10) leaves the bare challenge.
    const QString challenge = QString::fromLatin1(peer.readLine().trimmed().mid(10));
    peer.write("AUTH " +
               DabAuth::response(challenge, service, QStringLiteral("guess-7Q")).toLatin1() + "\n");
    return {};
}

// Looks at the first argument of each recorded signal. An empty spy gives false, so a negated
// check proves something only when another check shows that messages were recorded.
bool anyContains(const QSignalSpy& spy, const QString& text) {
    return std::any_of(spy.begin(), spy.end(), [&](const QVariantList& args) {
        return args.at(0).toString().contains(text);
    });
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first to
// fill the rows of its namesake. No state is kept between tests: each makes the objects it needs.
class TestDabServer : public QObject {
    Q_OBJECT

private slots:
    void holdsServicesInTheOrderAdded();
    void firstServiceOfANameWins_data();
    void firstServiceOfANameWins();
    void listenReportsABusyPort();
    void stopListeningKeepsConnectedClients();
    void faultyLinesCloseOnlyThatConnection_data();
    void faultyLinesCloseOnlyThatConnection();
    void logOnRefusalDoesNotTellWhichPartWasWrong();
    void clearServicesEndsClients();
    void unreadRepliesAreBoundedThenTheConnectionCloses();
    void refusalsAreAnsweredLaterWithoutHoldingUpOthers();
    void refusalDelayGrowsPerAddress_data();
    void refusalDelayGrowsPerAddress();
};

void TestDabServer::holdsServicesInTheOrderAdded() {
    DabServerControl server;
    QCOMPARE(server.NumberOfServices(), 0);
    QCOMPARE(server.MsgTimeout(), 20);
    server.AddService(QStringLiteral("Service1"), QStringLiteral("pw"), QStringLiteral("Tag line"));
    server.AddService(QStringLiteral("Service2"), QString(), QString());
    QCOMPARE(server.NumberOfServices(), 2);
    // Indexes start at 1. With two services, 0 and 3 are both out of range and give an empty
    // string instead of failing.
    QCOMPARE(server.ServiceLoginName(1), QStringLiteral("Service1"));
    QCOMPARE(server.ServiceLoginName(2), QStringLiteral("Service2"));
    QCOMPARE(server.ServiceDefaultText(1), QStringLiteral("Tag line"));
    QCOMPARE(server.ServiceLoginName(0), QString());
    QCOMPARE(server.ServiceLoginName(3), QString());
    server.ClearServices();
    QCOMPARE(server.NumberOfServices(), 0);
    QCOMPARE(server.ServiceLoginName(1), QString());
}

void TestDabServer::firstServiceOfANameWins_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("state");
    // "one" belongs to the first "Radio 1" and ends in state 100, logged on. "shadowed" belongs to
    // the second entry of that name, is never accepted, and leaves the client in state 0.
    QTest::newRow("first service's password") << "one" << 100;
    QTest::newRow("second service's password") << "shadowed" << 0;
}

void TestDabServer::firstServiceOfANameWins() {
    QFETCH(QString, password);
    QFETCH(int, state);
    const auto server = startServer();
    QVERIFY(server);
    DabClientControl client;
    QCOMPARE(logOn(client, server->Port(), QStringLiteral("Radio 1"), password), state);
}

void TestDabServer::listenReportsABusyPort() {
    const auto first = startServer();
    QVERIFY(first);
    QVERIFY(first->IsListening());
    DabServerControl second;
    second.setListenAddress(QHostAddress::LocalHost);
    second.setPort(first->Port());
    // The spy has to exist before Listen(), which emits the message before it returns; the count
    // is compared without running the event loop.
    QSignalSpy messages(&second, &DabServerControl::StatusMessage);
    QVERIFY(!second.Listen());
    QVERIFY(!second.IsListening());
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.at(0).at(0).toString().startsWith(QStringLiteral("Cannot listen on port")));
}

void TestDabServer::stopListeningKeepsConnectedClients() {
    const auto server = startServer();
    QVERIFY(server);
    const int port = server->Port();
    DabClientControl client;
    QCOMPARE(logOn(client, port, QStringLiteral("Radio2"), QStringLiteral("two")), 100);

    server->StopListening();
    QVERIFY(!server->IsListening());
    DabClientControl late;
    QSignalSpy failed(&late, &DabClientControl::ConnectFailed);
    // The 0 says only that the attempt was started. That nobody listens any more is reported later
    // through ConnectFailed.
    QCOMPARE(late.ConnectToServer(kHost, port), 0);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kTimeoutMs);

    QSignalSpy received(server.get(), &DabServerControl::TextReceived);
    QCOMPARE(client.SendDLSText(QStringLiteral("still served")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kTimeoutMs);
}

// Each row gives the bytes a fresh connection sends and the one line it must get back before the
// server closes it.
void TestDabServer::faultyLinesCloseOnlyThatConnection_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("unknown word") << QByteArray("HELLO\n") << QByteArray("ERROR unexpected line\n");
    QTest::newRow("text before log-on")
        << QByteArray("DLS sneaked in\n") << QByteArray("ERROR unexpected line\n");
    QTest::newRow("proof before log-on")
        << QByteArray("AUTH 00\n") << QByteArray("ERROR unexpected line\n");
    QTest::newRow("log-on with fields missing")
        << QByteArray("LOGON 1\n") << QByteArray("ERROR unexpected line\n");
    // In the C++ literal this is a single backslash followed by q, which is not an escape the
    // server accepts.
    QTest::newRow("broken escape")
        << QByteArray("LOGON 1 pc Radio\\q\n") << QByteArray("ERROR unexpected line\n");
    // 0xE9 opens a three-byte sequence in UTF-8, but a line feed follows it, so the line cannot be
    // decoded.
    QTest::newRow("not UTF-8") << QByteArray("LOGON 1 pc caf\xE9\n")
                               << QByteArray("ERROR line is not UTF-8\n");
    QTest::newRow("PING with arguments")
        << QByteArray("PING now\n") << QByteArray("ERROR unexpected line\n");
    QTest::newRow("line too long") << QByteArray(9000, 'x') + "\n"
                                   << QByteArray("ERROR line too long\n");
    // No line feed is ever sent, so the server has to refuse on length alone instead of waiting
    // for the line to end.
    QTest::newRow("endless line") << QByteArray(100000, 'x') << QByteArray("ERROR line too long\n");
    QTest::newRow("unknown version") << QByteArray("LOGON 2 pc Radio 1\n")
                                     << QByteArray("DENIED unsupported protocol version\n");
    // Nothing is written; the answer comes from the one-second time-out the test gives the server.
    QTest::newRow("silent past the time-out")
        << QByteArray() << QByteArray("ERROR silent longer than the time-out\n");
}

void TestDabServer::faultyLinesCloseOnlyThatConnection() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, answer);
    const auto server = startServer(1);
    QVERIFY(server);
    DabClientControl client;
    QCOMPARE(logOn(client, server->Port(), QStringLiteral("Radio 1"), QStringLiteral("one")), 100);
    // Must stay at zero even though the faulty peer is dropped: the signal is not emitted for a
    // connection that never logged on.
    QSignalSpy disconnected(server.get(), &DabServerControl::ClientDisconnected);

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(server->Port()));
    QVERIFY(peer.waitForConnected(kTimeoutMs));
    // ClientCount() includes connections that have not logged on, hence 2 before the peer has sent
    // a byte. Waiting for it makes sure the later drop to 1 is the peer leaving.
    QTRY_COMPARE_WITH_TIMEOUT(server->ClientCount(), 2, kTimeoutMs);
    peer.write(bytes);
    QCOMPARE(readUntilClosed(peer), answer);
    QTRY_COMPARE_WITH_TIMEOUT(server->ClientCount(), 1, kTimeoutMs);

    // The logged-on client is untouched: it still sends, and was never dropped.
    QSignalSpy received(server.get(), &DabServerControl::TextReceived);
    QCOMPARE(client.SendDLSText(QStringLiteral("on air")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kTimeoutMs);
    QCOMPARE(client.ConnectionState(), 100);
    QCOMPARE(disconnected.count(), 0);
}

void TestDabServer::logOnRefusalDoesNotTellWhichPartWasWrong() {
    const auto server = startServer();
    QVERIFY(server);
    QByteArrayList refusals;
    // "Radio 9" does not exist, yet it must get a well-formed challenge and the same refusal as a
    // known service with a wrong password. Any difference would reveal which service names exist.
    for (const QString& service : {QStringLiteral("Radio 1"), QStringLiteral("Radio 9")}) {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, quint16(server->Port()));
        QVERIFY(peer.waitForConnected(kTimeoutMs));
        peer.write("LOGON 1 pc " + service.toUtf8() + "\n");
        QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine(), kTimeoutMs);
        const QByteArray challenge = peer.readLine().trimmed();
        QVERIFY(challenge.startsWith("CHALLENGE "));
        QVERIFY(DabAuth::isChallenge(QString::fromLatin1(challenge.mid(10))));
        peer.write("AUTH " +
                   DabAuth::response(QString::fromLatin1(challenge.mid(10)), service,
                                     QStringLiteral("wrong"))
                       .toLatin1() +
                   "\n");
        refusals << readUntilClosed(peer);
    }
    QCOMPARE(refusals.at(0), QByteArray("DENIED unknown service or wrong password\n"));
    QCOMPARE(refusals.at(1), refusals.at(0));
}

void TestDabServer::clearServicesEndsClients() {
    const auto server = startServer();
    QVERIFY(server);
    DabClientControl client;
    QSignalSpy lost(&client, &DabClientControl::ConnectionLost);
    QCOMPARE(logOn(client, server->Port(), QStringLiteral("Radio2"), QStringLiteral("two")), 100);
    QSignalSpy disconnected(server.get(), &DabServerControl::ClientDisconnected);

    server->ClearServices();
    QCOMPARE(server->NumberOfServices(), 0);
    // Compared without running the event loop, so ClearServices() has to emit ClientDisconnected
    // before it returns. The client learns of it through its socket, which is why its side is
    // waited for.
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("Radio2"));
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kTimeoutMs);
    QCOMPARE(client.ErrorNumber(), int(DabClientControl::ErrServerError));
}

// A peer that sends PING without end and never reads the replies: the server
// keeps at most its cap of them, stops reading meanwhile, and closes the
// connection when they stay unread.
void TestDabServer::unreadRepliesAreBoundedThenTheConnectionCloses() {
    const auto server = startServer(0);
    QVERIFY(server);
    QSignalSpy status(server.get(), &DabServerControl::StatusMessage);
    const auto peer = nonReadingPeer(server->Port());
    QVERIFY(peer);
    QTRY_COMPARE_WITH_TIMEOUT(server->ClientCount(), 1, kTimeoutMs);

    // One batch is 65,536 lines of 5 bytes, 327,680 bytes.
    const QByteArray pings = QByteArray("PING\n").repeated(64 * 1024);
    qint64 largest = 0;
    // Tops up when less than one batch is waiting, so the server never lacks input while the
    // peer's own backlog stays under two batches. The peak of the server's unsent bytes is sampled
    // on each pass.
    const auto flood = [&] {
        if (peer->bytesToWrite() < pings.size())
            peer->write(pings);
        largest = qMax(largest, server->UnsentBytes());
    };
    // Reaching the cap first is essential: without a real backlog, the upper bound checked at the
    // end would hold trivially.
    QVERIFY(QTest::qWaitFor(
        [&] {
            flood();
            return largest > DabProtocol::kMaxUnsentBytes;
        },
        6 * kTimeoutMs));
    QVERIFY(QTest::qWaitFor(
        [&] {
            flood();
            return server->ClientCount() == 0;
        },
        DabProtocol::kStalledSendMs + 2 * kTimeoutMs));
    // Over the cap by one reply and the closing ERROR line at most.
    QVERIFY2(largest <= DabProtocol::kMaxUnsentBytes + 64, qPrintable(QString::number(largest)));
    QVERIFY(anyContains(status, QStringLiteral("Closing connection from 127.0.0.1: replies left "
                                               "unread")));
}

// A wrong password is answered only after a pause that doubles with each
// refusal from the address; meanwhile the server serves everyone else. The
// refusal is reported, the password never.
void TestDabServer::refusalsAreAnsweredLaterWithoutHoldingUpOthers() {
    const auto server = startServer();
    QVERIFY(server);
    QSignalSpy status(server.get(), &DabServerControl::StatusMessage);
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, quint16(server->Port()));
    QVERIFY(other.waitForConnected(kTimeoutMs));

    // Both passes come from the same address and server, so the second refusal takes twice as
    // long. With a first delay of 500 ms the passes must last at least 450 and 900 ms.
    for (const int expectedMs :
         {DabRefusalDelay::kFirstDelayMs, 2 * DabRefusalDelay::kFirstDelayMs}) {
        QTcpSocket peer;
        QCOMPARE(failLogOn(peer, server->Port(), QStringLiteral("Radio 1")), QByteArray());
        QElapsedTimer waited;
        waited.start();
        // The PONG has to arrive while the refusal is pending, which shows that the pause does not
        // block the server.
        other.write("PING\n");
        QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine(), kTimeoutMs);
        QCOMPARE(other.readLine(), QByteArray("PONG\n"));
        QCOMPARE(peer.bytesAvailable(), 0); // still held back
        QCOMPARE(readUntilClosed(peer), QByteArray("DENIED unknown service or wrong password\n"));
        // Timers may fire a little early, never much.
        QVERIFY2(waited.elapsed() >= expectedMs * 9 / 10,
                 qPrintable(QString::number(waited.elapsed())));
    }
    QVERIFY(anyContains(status, QStringLiteral("Log-on from 127.0.0.1 to \"Radio 1\" refused: "
                                               "unknown service or wrong password")));
    // The earlier check found the refusal in the same spy, so this one is not passing on an empty
    // list.
    QVERIFY(!anyContains(status, QStringLiteral("guess-7Q")));
}

void TestDabServer::refusalDelayGrowsPerAddress_data() {
    QTest::addColumn<QStringList>("steps"); // "address" or "+ms" to move the clock
    QTest::addColumn<QList<int>>("delays");
    QTest::newRow("doubling up to the cap")
        << QStringList{"a", "a", "a", "a", "a"} << QList<int>{500, 1000, 2000, 4000, 4000};
    // The third "a" gets 2000 although "b" came in between: each address keeps its own count.
    QTest::newRow("each address its own")
        << QStringList{"a", "a", "b", "a"} << QList<int>{500, 1000, 500, 2000};
    QTest::newRow("a quiet minute starts again")
        << QStringList{"a", "a", "+60001", "a"} << QList<int>{500, 1000, 500};
    // The two steps add up to 118,000 ms, yet the delay keeps doubling, so the minute runs from
    // the latest refusal and not from the first.
    QTest::newRow("refusals within the minute count")
        << QStringList{"a", "+59000", "a", "+59000", "a"} << QList<int>{500, 1000, 2000};
}

void TestDabServer::refusalDelayGrowsPerAddress() {
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, delays);
    ManualClock clock;
    // Replaces the clock for this scope. It is declared after the clock it refers to and therefore
    // destroyed before it.
    ScopedClock installed(clock);
    DabRefusalDelay delay;
    QList<int> actual;
    for (const QString& step : steps) {
        // A clock step adds nothing to the results, so a row has one expected delay per address
        // step.
        if (step.startsWith(QLatin1Char('+')))
            clock.advanceMs(step.mid(1).toLongLong());
        else
            actual << delay.nextDelayMs(step);
    }
    QCOMPARE(actual, delays);
}

// Runs the tests under a QCoreApplication, enough for sockets and timers without a display. The
// moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDabServer)
#include "tst_dabserver.moc"
