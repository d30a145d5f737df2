/*
 * Exercises SocketControl over real loopback TCP connections, with both ends living in one thread.
 * Most cases build a ConnectedPair, whose open() links the listener's request signal to the
 * accepting control and waits until both ends are connected. They then check State() numbers, byte
 * counts and recorded signals. Network results arrive through the event loop, so tests must use
 * the waiting macros before they check what the other side saw.
 */
#include "platform/net/SocketControl.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

// An upper limit in milliseconds: waits return as soon as their condition holds.
constexpr int kTimeoutMs = 5000;

// A listener, a client connected to it, and the control that accepted the
// client's connection.
struct ConnectedPair {
    SocketControl listener;
    SocketControl client;
    SocketControl accepted;

    // The request handler is connected before Listen() and Connect(), so the request cannot arrive
    // unanswered. Accept() runs inside the signal, while the id is still valid. Returns false if
    // listening fails or either end has not reached state 7 in time. Call it once per pair, since
    // a second call would connect the handler again.
    bool open() {
        QObject::connect(&listener, &SocketControl::ConnectionRequest, &accepted,
                         [this](int id) { accepted.Accept(id); });
        if (!listener.Listen())
            return false;
        client.Connect(QStringLiteral("127.0.0.1"), listener.LocalPort());
        return QTest::qWaitFor([this] { return client.State() == 7 && accepted.State() == 7; },
                               kTimeoutMs);
    }
};

} // namespace

class TestSocketControl : public QObject {
    Q_OBJECT

private slots:
    void listensConnectsAndAccepts();
    void carriesBytesBothWays();
    void peerCloseIsReportedOnlyToTheOtherSide_data();
    void peerCloseIsReportedOnlyToTheOtherSide();
    void closeDeliversQueuedBytesFirst();
    void refusedConnectionReportsError();
    void listenOnBusyPortFails();
    void requestNotAcceptedIsClosed();
    void refusesCallsInTheWrongState();
};

void TestSocketControl::listensConnectsAndAccepts() {
    ConnectedPair pair;
    QVERIFY(pair.open());
    QCOMPARE(pair.listener.State(), 2);
    QVERIFY(pair.listener.LocalPort() > 0);
    QCOMPARE(pair.client.State(), 7);
    QCOMPARE(pair.client.RemoteHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(pair.client.RemoteHostIP(), QStringLiteral("127.0.0.1"));
    QCOMPARE(pair.client.RemotePort(), pair.listener.LocalPort());
    QCOMPARE(pair.accepted.RemoteHostIP(), QStringLiteral("127.0.0.1"));
    // The ports mirror each other: each end's remote port is the other's local port.
    QCOMPARE(pair.accepted.RemotePort(), pair.client.LocalPort());

    pair.listener.Close();
    QCOMPARE(pair.listener.State(), 0);
    QCOMPARE(pair.client.State(), 7); // connections outlive the listener
}

void TestSocketControl::carriesBytesBothWays() {
    ConnectedPair pair;
    QVERIFY(pair.open());
    QSignalSpy arrived(&pair.accepted, &SocketControl::DataArrival);
    QSignalSpy complete(&pair.client, &SocketControl::SendComplete);
    // The explicit length of 7 covers five letters, \r and the byte E9, without the terminating
    // zero. A non-ASCII byte shows that data passes unconverted.
    QVERIFY(pair.client.SendData(QByteArray("hello\r\xE9", 7)));
    QTRY_VERIFY_WITH_TIMEOUT(pair.accepted.BytesReceived() == 7, kTimeoutMs);
    // TCP may deliver the bytes in several pieces, so only a minimum is certain.
    QVERIFY(arrived.count() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(complete.count() >= 1, kTimeoutMs);
    // Reading consumes: 3 of the 7 bytes go here, the call without a length takes the other 4, and
    // the count drops to 0.
    QCOMPARE(pair.accepted.GetData(3), QByteArray("hel"));
    QCOMPARE(pair.accepted.GetData(), QByteArray("lo\r\xE9", 4));
    QCOMPARE(pair.accepted.BytesReceived(), 0);

    QVERIFY(pair.accepted.SendData("back"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.client.BytesReceived(), 4, kTimeoutMs);
    QCOMPARE(pair.client.GetData(), QByteArray("back"));
}

void TestSocketControl::peerCloseIsReportedOnlyToTheOtherSide_data() {
    QTest::addColumn<bool>("clientCloses");
    QTest::newRow("client closes") << true;
    QTest::newRow("accepting side closes") << false;
}

void TestSocketControl::peerCloseIsReportedOnlyToTheOtherSide() {
    QFETCH(bool, clientCloses);
    ConnectedPair pair;
    QVERIFY(pair.open());
    SocketControl& closer = clientCloses ? pair.client : pair.accepted;
    SocketControl& peer = clientCloses ? pair.accepted : pair.client;
    QSignalSpy closerClosed(&closer, &SocketControl::Closed);
    QSignalSpy peerClosed(&peer, &SocketControl::Closed);

    closer.Close();
    QCOMPARE(closer.State(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(peerClosed.count(), 1, kTimeoutMs);
    QCOMPARE(peer.State(), 8);
    // Keeps the event loop running so that a late Closed signal on the closing side would be
    // counted.
    QTest::qWait(50);
    QCOMPARE(closerClosed.count(), 0);

    // After the peer's close this side stays in state 8 until its own Close(), which also clears
    // the remote address.
    peer.Close();
    QCOMPARE(peer.State(), 0);
    QCOMPARE(peer.RemoteHostIP(), QString());
}

void TestSocketControl::closeDeliversQueuedBytesFirst() {
    ConnectedPair pair;
    QVERIFY(pair.open());
    const QByteArray payload(2 * 1024 * 1024, 'x');
    QByteArray received;
    QObject::connect(&pair.client, &SocketControl::DataArrival,
                     [&] { received += pair.client.GetData(); });
    QSignalSpy closed(&pair.client, &SocketControl::Closed);

    // The event loop does not run between SendData() and Close(), so the client has read none of
    // the 2,097,152 bytes when the close is requested.
    QVERIFY(pair.accepted.SendData(payload));
    pair.accepted.Close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kTimeoutMs);
    // Collects anything left unread after the last DataArrival; it adds nothing if the buffer is
    // empty.
    received += pair.client.GetData();
    QCOMPARE(received.size(), payload.size());
}

void TestSocketControl::refusedConnectionReportsError() {
    QTcpServer probe; // find a port nobody listens on
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    SocketControl client;
    QSignalSpy errors(&client, &SocketControl::Error);
    QSignalSpy closed(&client, &SocketControl::Closed);
    // Connect() returns true because the attempt has only started; the refusal comes later through
    // Error, with Winsock's number 10061, and without Closed.
    QVERIFY(client.Connect(QStringLiteral("127.0.0.1"), port));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kTimeoutMs);
    QCOMPARE(errors.at(0).at(0).toInt(), 10061);
    QVERIFY(!errors.at(0).at(1).toString().isEmpty());
    QCOMPARE(client.State(), 9);
    QCOMPARE(closed.count(), 0);
    client.Close();
    QCOMPARE(client.State(), 0);
}

void TestSocketControl::listenOnBusyPortFails() {
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::Any));
    SocketControl listener;
    listener.setLocalPort(other.serverPort());
    // Unlike a refused connection, a busy port is reported at once by the return value, and the
    // control stays in state 0.
    QVERIFY(!listener.Listen());
    QCOMPARE(listener.ErrorNumber(), 10048);
    QVERIFY(!listener.ErrorDescription().isEmpty());
    QCOMPARE(listener.State(), 0);
}

void TestSocketControl::requestNotAcceptedIsClosed() {
    SocketControl listener;
    QSignalSpy requests(&listener, &SocketControl::ConnectionRequest);
    QVERIFY(listener.Listen());
    SocketControl client;
    QSignalSpy closed(&client, &SocketControl::Closed);
    client.Connect(QStringLiteral("127.0.0.1"), listener.LocalPort());
    // The spy only records the request and nothing calls Accept(), so the client sees its
    // connection closed.
    QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, kTimeoutMs);

    SocketControl late;
    QVERIFY(!late.Accept(requests.at(0).at(0).toInt())); // the request is gone
    QCOMPARE(late.State(), 0);
}

void TestSocketControl::refusesCallsInTheWrongState() {
    SocketControl closed;
    QVERIFY(!closed.SendData("x"));
    QCOMPARE(closed.ErrorNumber(), 40006);
    QCOMPARE(closed.GetData(), QByteArray());

    ConnectedPair pair;
    QVERIFY(pair.open());
    // The port is irrelevant here: the call is refused because the client is already connected,
    // and that connection must survive it.
    QVERIFY(!pair.client.Connect(QStringLiteral("127.0.0.1"), 1));
    QCOMPARE(pair.client.ErrorNumber(), 40006);
    QVERIFY(!pair.listener.Listen());
    QCOMPARE(pair.client.State(), 7);
}

QTEST_GUILESS_MAIN(TestSocketControl)
#include "tst_socketcontrol.moc"
