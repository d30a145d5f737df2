/*
 * Plays the far end of a DabClientControl by script, so that a test decides byte for byte what the
 * server says or leaves unsaid. Tests that need a log-on in progress go through startLogOn, which
 * leaves the client in state 80, and then watch how state, ErrorNumber() and events settle. Client
 * and ScriptedPeer share the test's thread, so the peer accepts, reads and answers only while
 * events are processed, in qWait, qWaitFor or the QTRY macros. Event logs and spies are attached
 * before the step they observe, as they record nothing from earlier.
 */
#include "DabTestSupport.h"
#include "LoopGapMeter.h"

#include "platform/dab/DabAuth.h"

#include <QSignalSpy>
#include <QTest>

using namespace DabTest;

namespace {

const QString kService = QStringLiteral("Radio 1");
// Distinctive on purpose: passwordNeverCrossesTheWire searches the peer's received bytes for it.
const QString kPassword = QStringLiteral("never-on-the-wire");
// Has the form of a real challenge, 64 lower-case hex digits ('c' is one); a malformed one such as
// "xyz" ends the connection with ErrProtocol.
const QByteArray kChallenge(64, 'c');

// Connects to the peer and starts the log-on; false when it did not get that far.
bool startLogOn(DabClientControl& client, const ScriptedPeer& peer) {
    // A return of 0 means just that the attempt has started. LogOn is accepted once the state
    // reads 30, and the wait for it also runs the events that let the peer accept.
    if (client.ConnectToServer(kHost, peer.port()) != 0 ||
        !QTest::qWaitFor([&] { return client.ConnectionState() == 30; }, kTimeoutMs))
        return false;
    client.LogOn(kService, kPassword);
    // LogOn moves the state to 80 before it returns. The peer cannot have answered yet, because no
    // event has run on this shared thread since the call.
    return client.ConnectionState() == 80;
}

// A peer that takes the client through log-on the way the server does.
QByteArray answerLikeAServer(const QByteArray& line) {
    // The peer has already cut the LF off `line`, so the replies have to add their own.
    if (line.startsWith("LOGON "))
        return "CHALLENGE " + kChallenge + "\n";
    // The proof is accepted unchecked. The 0 is what ServerTimeoutSeconds() returns afterwards.
    if (line.startsWith("AUTH "))
        return "OK 0\n";
    // Other lines, PING among them, get an empty array, which puts no bytes on the wire;
    // serverThatStopsAnsweringIsDropped depends on that silence.
    return {};
}

} // namespace

// Every test builds its own client, and the class has no fields, so nothing carries over from one
// row or test to the next.
class TestDabClientPeers : public QObject {
    Q_OBJECT

private slots:
    void silentServerEndsTheLogOn_data();
    void silentServerEndsTheLogOn();
    void readingTheStateNeverHoldsTheEventLoop();
    void passwordNeverCrossesTheWire();
    void faultyServerLinesEndTheConnection_data();
    void faultyServerLinesEndTheConnection();
    void serverThatStopsAnsweringIsDropped();
    void failedConnectionsAreReported_data();
    void failedConnectionsAreReported();
    void callsInTheWrongStateDoNothing();
};

// Both rows must end alike: the reply time-out has to work for a caller that never returns to the
// event loop as well as for one that does.
void TestDabClientPeers::silentServerEndsTheLogOn_data() {
    QTest::addColumn<bool>("blocking");
    QTest::newRow("caller blocks") << true;
    QTest::newRow("event loop runs") << false;
}

void TestDabClientPeers::silentServerEndsTheLogOn() {
    QFETCH(bool, blocking);
    ScriptedPeer peer; // accepts and never says a word
    QVERIFY(peer.listen());
    DabClientControl client;
    // Long enough that a loaded machine still polls before it runs out.
    client.setReplyTimeoutMs(1500);
    // Attached before startLogOn, or "Connecting" and "Connected" would be missing from the list
    // compared below.
    EventLog events(client);
    QVERIFY(startLogOn(client, peer));

    // The caller's 3-second wait ends on its limit with the state unchanged...
    if (blocking)
        QCOMPARE(pollWithoutEvents(
                     client, [](int s) { return s >= 100; }, 100),
                 80);
    // ...and the control gives up by itself, so the next attempt starts afresh.
    if (blocking)
        QCOMPARE(pollWithoutEvents(
                     client, [](int s) { return s != 80; }, kTimeoutMs),
                 0);
    else
        QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
    // The error number outlives the return to state 0, so a caller that merely polls can still
    // learn why the attempt ended.
    QCOMPARE(client.ErrorNumber(), int(DabClientControl::ErrNoAnswer));
    // In the blocking row no event has been delivered so far. "Error 20002" is the last of the
    // five names, so once it is there the whole order can be compared.
    QTRY_VERIFY_WITH_TIMEOUT(events.names.contains(QStringLiteral("Error 20002")), kTimeoutMs);
    QCOMPARE(events.names,
             QStringList({"Connecting", "Connected", "LoggingOn", "LogOnFailed", "Error 20002"}));
    // The peer reads only when events run, which a blocking caller never lets happen.
    QTRY_VERIFY_WITH_TIMEOUT(peer.received.endsWith(" Radio 1\n"), kTimeoutMs);
    // Just the two ends of the line are compared, since the field between them depends on the
    // machine. The service name comes last and so keeps its blank unescaped.
    QVERIFY(peer.received.startsWith("LOGON 1 "));
}

// Status displays and waits read the state again and again (a service
// window with many DAB outputs, a wait looking every few milliseconds);
// while the server is silent no read holds the thread.
void TestDabClientPeers::readingTheStateNeverHoldsTheEventLoop() {
    ScriptedPeer peer; // accepts and never says a word
    QVERIFY(peer.listen());
    DabClientControl client;
    QVERIFY(startLogOn(client, peer));
    LoopGapMeter meter;
    meter.start();
    // The reads run back to back without returning to the event loop, so their costs add up: a
    // wait of 2 ms in each would make 600 ms. The state must also still be 80 at the end, so the
    // default reply time-out has to outlast the loop.
    for (int read = 0; read < 300; ++read)
        QCOMPARE(client.ConnectionState(), 80);
    QVERIFY2(meter.stopAndReport("300 reads of the state") < 500,
             "reading the state held the event loop");
}

void TestDabClientPeers::passwordNeverCrossesTheWire() {
    ScriptedPeer peer;
    peer.answer = answerLikeAServer;
    QVERIFY(peer.listen());
    DabClientControl client;
    QVERIFY(startLogOn(client, peer));
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 100, kTimeoutMs);
    QCOMPARE(client.ServerTimeoutSeconds(), 0);

    QVERIFY(!peer.received.contains(kPassword.toUtf8()));
    // The expected proof is worked out from the same challenge, service and password. The LF on
    // either side in the search below pins a complete AUTH line that carries the proof and no
    // further field.
    const QByteArray proof =
        DabAuth::response(QString::fromLatin1(kChallenge), kService, kPassword).toLatin1();
    QVERIFY(peer.received.contains("\nAUTH " + proof + "\n"));
}

void TestDabClientPeers::faultyServerLinesEndTheConnection_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("error");
    QTest::newRow("line too long") << QByteArray(9000, 'x') + "\n"
                                   << int(DabClientControl::ErrLineTooLong);
    // No LF ever comes, so the client has to give up on the number of bytes gathered instead of
    // waiting for the line to end.
    QTest::newRow("endless line") << QByteArray(20000, 'x')
                                  << int(DabClientControl::ErrLineTooLong);
    QTest::newRow("unknown word") << QByteArray("HELLO there\n")
                                  << int(DabClientControl::ErrProtocol);
    QTest::newRow("bad challenge")
        << QByteArray("CHALLENGE xyz\n") << int(DabClientControl::ErrProtocol);
    // C3 opens a two-byte UTF-8 sequence, but 28 is "(" and cannot continue it.
    QTest::newRow("not UTF-8") << QByteArray("CHALLENGE \xC3\x28\n")
                               << int(DabClientControl::ErrProtocol);
    // Well formed but out of order: the client has sent no proof yet, so an OK must not log it on.
    QTest::newRow("OK before challenge")
        << QByteArray("OK 20\n") << int(DabClientControl::ErrProtocol);
    // This row and the next are proper answers, not faults of form, and each has an error number
    // of its own.
    QTest::newRow("server error") << QByteArray("ERROR busy\n")
                                  << int(DabClientControl::ErrServerError);
    QTest::newRow("refused") << QByteArray("DENIED no\n") << int(DabClientControl::ErrLogOnRefused);
}

void TestDabClientPeers::faultyServerLinesEndTheConnection() {
    QFETCH(QByteArray, reply);
    QFETCH(int, error);
    ScriptedPeer peer;
    // The reply goes out for whatever line arrives first, which is the client's LOGON. It is
    // captured by value, so the function does not depend on the fetched variable.
    peer.answer = [reply](const QByteArray&) { return reply; };
    QVERIFY(peer.listen());
    DabClientControl client;
    QSignalSpy failed(&client, &DabClientControl::LogOnFailed);
    QVERIFY(startLogOn(client, peer));

    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
    QCOMPARE(client.ErrorNumber(), error);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kTimeoutMs);
    // State 0 alone would not show that the socket was closed, so the peer's end has to see the
    // disconnect too.
    QTRY_VERIFY_WITH_TIMEOUT(!peer.connected(), kTimeoutMs);
}

void TestDabClientPeers::serverThatStopsAnsweringIsDropped() {
    ScriptedPeer peer; // logs the client on, then ignores its pings
    peer.answer = answerLikeAServer;
    QVERIFY(peer.listen());
    DabClientControl client;
    // The peer's "OK 0" announces no time-out, so the client's own interval counts: a ping after 1
    // s, then 300 ms for the answer, so the drop is due about 1.3 s after log-on, well within
    // kTimeoutMs.
    client.setKeepAliveSeconds(1);
    client.setReplyTimeoutMs(300);
    QSignalSpy lost(&client, &DabClientControl::ConnectionLost);
    QVERIFY(startLogOn(client, peer));
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 100, kTimeoutMs);

    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
    QVERIFY(peer.received.contains("\nPING\n"));
    QCOMPARE(client.ErrorNumber(), int(DabClientControl::ErrNoAnswer));
    // After a completed log-on the end is reported as ConnectionLost; before it, the same silence
    // gives LogOnFailed.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kTimeoutMs);
}

void TestDabClientPeers::failedConnectionsAreReported_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("error");
    // The -1 is a marker that the test replaces with a free port. The result is 0 because the
    // attempt does start; the refusal arrives later, through state and events.
    QTest::newRow("nobody listening")
        << kHost << -1 << 0 << int(DabClientControl::ErrConnectionRefused);
    QTest::newRow("empty host") << "" << 4000 << int(DabClientControl::ErrInvalidArgument)
                                << int(DabClientControl::ErrInvalidArgument);
    QTest::newRow("port 0") << kHost << 0 << int(DabClientControl::ErrInvalidArgument)
                            << int(DabClientControl::ErrInvalidArgument);
    // Cut to 16 bits, 70000 would become port 4464, so the range has to be checked before any
    // narrowing.
    QTest::newRow("port above 65535") << kHost << 70000 << int(DabClientControl::ErrInvalidArgument)
                                      << int(DabClientControl::ErrInvalidArgument);
}

void TestDabClientPeers::failedConnectionsAreReported() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, result);
    QFETCH(int, error);
    // The probe must be destroyed at the closing brace, before the client connects, or the
    // connection would succeed.
    if (port < 0) { // a port that was free a moment ago
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    DabClientControl client;
    EventLog events(client);
    QCOMPARE(client.ConnectToServer(host, port), result);
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
    QCOMPARE(client.ErrorNumber(), error);
    QCOMPARE(client.ConnectedHost(), QString());
    // An attempt that started reports its failure by events. Rejected arguments are reported by
    // return value and ErrorNumber() alone.
    if (result == 0)
        QTRY_COMPARE_WITH_TIMEOUT(
            events.names,
            QStringList({"Connecting", "ConnectFailed", QStringLiteral("Error %1").arg(error)}),
            kTimeoutMs);
    else
        QVERIFY(events.names.isEmpty());
}

void TestDabClientPeers::callsInTheWrongStateDoNothing() {
    ScriptedPeer peer;
    QVERIFY(peer.listen());
    DabClientControl client;
    // In state 0 both calls are refused through their return value and leave the state as it was.
    QCOMPARE(client.LogOn(kService, kPassword), int(DabClientControl::ErrWrongState));
    QCOMPARE(client.SendDLSText(QStringLiteral("x")), int(DabClientControl::ErrWrongState));
    QCOMPARE(client.ConnectionState(), 0);

    QCOMPARE(client.ConnectToServer(kHost, peer.port()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 30, kTimeoutMs);
    QCOMPARE(client.SendDLSText(QStringLiteral("too early")), int(DabClientControl::ErrWrongState));
    // Gives stray bytes time to arrive, as the peer reads only while events run. The client must
    // not speak before LogOn, so even the refused text may leave no trace.
    QTest::qWait(50);
    QVERIFY(peer.received.isEmpty());
    QCOMPARE(client.ConnectionState(), 30);
}

// Supplies a QCoreApplication, so sockets and timers work without a display. The .moc include has
// to follow because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDabClientPeers)
#include "tst_dabclientpeers.moc"
