// The client control against a real server control (and, where the server
// has to misbehave, against the test's own TCP listener).

#include "SteerlinkTestKit.h"

#include "FakePrompter.h"
#include "steerlink/src/ReconnectBackoff.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTest>

#include <memory>

using namespace steerlink;

namespace {

// Keeps the event loop running while it waits, so that the sockets and timers of both sides can
// make progress in this one thread. The status is polled: one that comes and goes between two
// looks can be missed, so wait for a status the client stays in.
bool waitForStatus(const NetworkControlClient& client, enNCCStatus status) {
    return QTest::qWaitFor([&] { return client.Status() == status; }, testkit::kWaitMs);
}

// A listening server and one client with their events recorded.
struct ClientFixture {
    // Both logs stand before the server and the client because the recording lambdas hold
    // references to them. Members are destroyed in reverse order, so an event emitted during
    // teardown still finds a live list.
    QStringList serverEvents;
    QStringList clientEvents;
    NetworkControlServer server;
    NetworkControlClient client;
    // Stays 0 when no port could be opened. A constructor cannot fail a test, so the QVERIFY on
    // connect() is what stops it then.
    quint16 port = 0;

    // Recording begins before there is any traffic, so after connect() the logs also hold the
    // events of the logon. Tests that care about later events clear the logs first.
    ClientFixture() {
        testkit::recordEvents(server, serverEvents);
        testkit::recordEvents(client, clientEvents);
        port = testkit::listen(server);
    }

    // True only once control has been granted. A logon that the server refuses uses up the whole
    // wait and gives false, so this is for a server whose control is free.
    bool connect(enQNetworkReqMode request, enQNetworkRelMode release = qsrlWaitRelease,
                 const QString& name = QStringLiteral("client")) {
        client.ConnectToNetworkController(testkit::kLocalHost, port, request, release, name);
        return waitForStatus(client, nccHasControl);
    }
};

// A listener of the test's own that plays a server saying whatever the test
// wants.
struct ScriptedServer {
    QTcpServer listener;
    // Owned by the listener: nextPendingConnection() returns a child of the QTcpServer, so nothing
    // here deletes it.
    QTcpSocket* peer = nullptr;

    bool start() { return listener.listen(QHostAddress::LocalHost); }
    bool waitForPeer() {
        return QTest::qWaitFor(
            [this] {
                // Only the first connection is taken. A later one stays pending in the listener,
                // which is how overlongLineFromServer() notices that the client came back.
                if (!peer && listener.hasPendingConnections())
                    peer = listener.nextPendingConnection();
                return peer != nullptr;
            },
            testkit::kWaitMs);
    }
};

} // namespace

// Each test builds its objects as locals, so no state passes from one to the next. Where a test
// compares names reported by the server, they are in upper case, whatever case the client logged
// on with.
class TestSteerlinkClient : public QObject {
    Q_OBJECT

private slots:
    void connectWithoutAddressOrPortDoesNothing_data();
    void connectWithoutAddressOrPortDoesNothing();
    void connectingAgainToTheSameServer();
    void connectingToAnotherServerReleasesFirst();
    void silentClientWaitsForRelease();
    void controlTakenAway_data();
    void controlTakenAway();
    void serverClosingTheConnection_data();
    void serverClosingTheConnection();
    void clientStartedBeforeItsServerLogsOnLater();
    void ownDisconnectIsNotTakenForTheServers();
    void dashLinesAreSkippedOtherLinesReachTheHost();
    void emptyConnectNameUsesTheHostName();
    void sendsTheHostsLinesWithItsTerminator();
    void overlongLineFromServer_data();
    void overlongLineFromServer();
    void linesBeforeAnOverlongLineAreHandled();
    void serverClosingAtOnceIsRetriedEverMoreSlowly();
    void otherSocketErrorEndsTheAttemptWithAMessage();
    void propertiesStartAtTheirDefaults();
    void reconnectPausesDoubleUpToThirtySeconds();
    void hostChecksEachReconnect_data();
    void hostChecksEachReconnect();
};

void TestSteerlinkClient::connectWithoutAddressOrPortDoesNothing_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    // Each row leaves out one of the two and gives a usable value for the other, so either one
    // missing has to stop the call by itself.
    QTest::newRow("no address") << QString() << 6900;
    QTest::newRow("port 0") << testkit::kLocalHost << 0;
}

void TestSteerlinkClient::connectWithoutAddressOrPortDoesNothing() {
    QFETCH(QString, address);
    QFETCH(int, port);
    QStringList events;
    NetworkControlClient client;
    testkit::recordEvents(client, events);
    client.ConnectToNetworkController(address, port, qsrqSilent, qsrlWaitRelease, "x");
    // No event loop runs between the call and these checks, so the client must have turned the
    // call down at once.
    QCOMPARE(client.Status(), nccDisconnected);
    QCOMPARE(client.statusLabelText(), QStringLiteral("Disconnected"));
    QCOMPARE(events, QStringList());
    // The call passed qsrqSilent. Reading qsrqPolite here shows that a rejected call does not
    // store its arguments either.
    QCOMPARE(client.RequestMode(), qsrqPolite);
}

void TestSteerlinkClient::connectingAgainToTheSameServer() {
    ClientFixture fixture;
    QVERIFY(fixture.connect(qsrqPolite));
    fixture.clientEvents.clear();
    fixture.serverEvents.clear();

    // Holding control: nothing changes.
    fixture.client.ConnectToNetworkController(testkit::kLocalHost, fixture.port, qsrqPolite,
                                              qsrlWaitRelease, "client");
    QCOMPARE(fixture.clientEvents, QStringList());

    // Connected without control: one new logon on the same connection.
    QStringList otherEvents;
    // The second client is polite and the holder waits for release, so its logons are refused
    // while its connection stays open. That gives the state needed here: connected without
    // control.
    NetworkControlClient other;
    other.ConnectToNetworkController(testkit::kLocalHost, fixture.port, qsrqPolite, qsrlWaitRelease,
                                     "other");
    QVERIFY(QTest::qWaitFor([&] { return fixture.serverEvents.size() == 1; }, testkit::kWaitMs));
    // The server reports the denial as it sends it: the client learns it later.
    QVERIFY(QTest::qWaitFor([&] { return other.Status() == nccConnected; }, testkit::kWaitMs));
    const QString remotePort = other.NetworkMasterRemotePort();
    // Recording starts after the first logon, so a ConnectingToNetworkMaster in this list would
    // mean that the repeated call had opened a new connection.
    testkit::recordEvents(other, otherEvents);
    other.ConnectToNetworkController(testkit::kLocalHost, fixture.port, qsrqPolite, qsrlWaitRelease,
                                     "other");
    QVERIFY(QTest::qWaitFor([&] { return fixture.serverEvents.size() == 2; }, testkit::kWaitMs));
    // One denial for each logon of the second client. The repeated call of the client that holds
    // control added nothing here.
    QCOMPARE(fixture.serverEvents, (QStringList{"NetworkControlDenied(OTHER,127.0.0.1)",
                                                "NetworkControlDenied(OTHER,127.0.0.1)"}));
    QVERIFY(QTest::qWaitFor([&] { return otherEvents.size() == 2; }, testkit::kWaitMs));
    // NetworkControlFail carries the name of the controller that stands in the way, not the name
    // of the client that asked.
    QCOMPARE(otherEvents, (QStringList{"TakingNetworkControl", "NetworkControlFail(CLIENT)"}));
    QCOMPARE(other.NetworkMasterRemotePort(), remotePort);
    QCOMPARE(other.NetworkMaster(), testkit::kLocalHost);
    QCOMPARE(other.NetworkMasterIP(), testkit::kLocalHost);
}

void TestSteerlinkClient::connectingToAnotherServerReleasesFirst() {
    ClientFixture fixture;
    QVERIFY(fixture.connect(qsrqPolite));
    QStringList firstServerRaw;
    // Connected after the logon, so the log holds only what the client sends to the first server
    // from here on.
    connect(&fixture.server, &NetworkControlServer::RawNetworkMessage, this,
            [&](const QString& text) { firstServerRaw << text; });
    fixture.clientEvents.clear();
    fixture.serverEvents.clear();

    NetworkControlServer second;
    const quint16 secondPort = testkit::listen(second);
    fixture.client.ConnectToNetworkController(testkit::kLocalHost, secondPort, qsrqPolite,
                                              qsrlWaitRelease, "client");
    QVERIFY(waitForStatus(fixture.client, nccHasControl));
    // The first server is left completely before the first step towards the second.
    // NetworkControlEnded carries true because the connection ends together with the control.
    QCOMPARE(
        fixture.clientEvents,
        (QStringList{"ReleasingNetworkControl", "NetworkControlEnded(true)",
                     "DisconnectedFromNetworkMaster", "ConnectingToNetworkMaster",
                     "ConnectedToNetworkMaster", "TakingNetworkControl", "NetworkControlTaken"}));
    // The two servers are on separate connections, so control of the second does not mean that the
    // first has read the logoff yet. It needs a wait of its own.
    QVERIFY(QTest::qWaitFor([&] { return fixture.serverEvents.size() == 1; }, testkit::kWaitMs));
    // TCP may deliver the line in pieces, so they are joined first. The comparison is exact: the
    // logoff is all that may be sent on the old connection.
    QCOMPARE(firstServerRaw.join(QString()), QStringLiteral("NET_CONTROL_LOGOFF\r"));
    QCOMPARE(second.NetworkController(), QStringLiteral("CLIENT"));
    QCOMPARE(fixture.client.NetworkMasterRemotePort(), QString::number(secondPort));
}

void TestSteerlinkClient::silentClientWaitsForRelease() {
    ClientFixture fixture;
    QVERIFY(fixture.connect(qsrqPolite, qsrlWaitRelease, "holder"));

    QStringList events;
    NetworkControlClient waiting;
    testkit::recordEvents(waiting, events);
    waiting.ConnectToNetworkController(testkit::kLocalHost, fixture.port, qsrqSilent,
                                       qsrlWaitRelease, "waiting");
    // The status would not tell enough: nccConnected is also what a polite client shows after a
    // refusal. The label is what marks a client that goes on waiting.
    QVERIFY(QTest::qWaitFor(
        [&] { return waiting.statusLabelText() == QLatin1String("Awaiting Control Release"); },
        testkit::kWaitMs));
    // There is no NetworkControlFail: a silent client keeps the refusal to itself, where the
    // polite one in connectingAgainToTheSameServer() reports it.
    QCOMPARE(events, (QStringList{"ConnectingToNetworkMaster", "ConnectedToNetworkMaster",
                                  "TakingNetworkControl"}));
    QCOMPARE(waiting.Status(), nccConnected);

    fixture.client.DisconnectFromNetworkController(); // logs off: control is available
    QVERIFY(waitForStatus(waiting, nccHasControl));
    // Skips the three events checked above. The second TakingNetworkControl is a new logon, and as
    // no connecting event comes before it, it uses the connection that is already open.
    QCOMPARE(events.mid(3), (QStringList{"TakingNetworkControl", "NetworkControlTaken"}));
    QCOMPARE(fixture.server.NetworkController(), QStringLiteral("WAITING"));
}

void TestSteerlinkClient::controlTakenAway_data() {
    QTest::addColumn<int>("request");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("label");
    // The first event, with false, reports that control was lost while the connection was still
    // up. The second, with true, reports the end of the connection that the client then closes.
    const QStringList disconnects = {"NetworkControlEnded(false)", "NetworkControlEnded(true)",
                                     "DisconnectedFromNetworkMaster"};
    // A silent client asks again at once and is refused by the new controller.
    QTest::newRow("silent") << int(qsrqSilent)
                            << QStringList{"NetworkControlEnded(false)", "TakingNetworkControl"}
                            << int(nccConnected) << QStringLiteral("Awaiting Control Release");
    QTest::newRow("polite") << int(qsrqPolite) << disconnects << int(nccDisconnected)
                            << QStringLiteral("Disconnected");
    QTest::newRow("force") << int(qsrqForce) << disconnects << int(nccDisconnected)
                           << QStringLiteral("Disconnected");
}

void TestSteerlinkClient::controlTakenAway() {
    QFETCH(int, request);
    QFETCH(QStringList, events);
    QFETCH(int, status);
    QFETCH(QString, label);
    ClientFixture fixture;
    // Immediate release lets even a polite taker have control at once. With qsrlWaitRelease the
    // taker would be refused and the case under test would never arise.
    QVERIFY(fixture.connect(enQNetworkReqMode(request), qsrlImmedRelease));
    fixture.clientEvents.clear();

    NetworkControlClient taker;
    taker.ConnectToNetworkController(testkit::kLocalHost, fixture.port, qsrqPolite, qsrlWaitRelease,
                                     "taker");
    QVERIFY(waitForStatus(taker, nccHasControl));
    // The taker can learn of its grant before the other client has read about its loss, so the
    // loser is waited for separately.
    QVERIFY(QTest::qWaitFor([&] { return fixture.client.statusLabelText() == label; },
                            testkit::kWaitMs));
    QCOMPARE(fixture.clientEvents, events);
    QCOMPARE(int(fixture.client.Status()), status);
    QCOMPARE(fixture.server.NetworkController(), QStringLiteral("TAKER"));
}

void TestSteerlinkClient::serverClosingTheConnection_data() {
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("silent reconnects") << int(qsrqSilent) << true;
    QTest::newRow("polite disconnects") << int(qsrqPolite) << false;
    QTest::newRow("force disconnects") << int(qsrqForce) << false;
}

void TestSteerlinkClient::serverClosingTheConnection() {
    QFETCH(int, request);
    QFETCH(bool, reconnects);
    ClientFixture fixture;
    QVERIFY(fixture.connect(enQNetworkReqMode(request)));
    fixture.clientEvents.clear();

    // Drops the peers but leaves the server listening, which is what lets the silent client log on
    // again at the same port.
    fixture.server.TerminateConnections();
    const QStringList closed = {"NetworkControlEnded(true)", "DisconnectedFromNetworkMaster"};
    if (reconnects) {
        // Two events for the close and four for the new logon make six.
        QVERIFY(
            QTest::qWaitFor([&] { return fixture.clientEvents.size() == 6; }, testkit::kWaitMs));
        QCOMPARE(fixture.clientEvents,
                 (closed + QStringList{"ConnectingToNetworkMaster", "ConnectedToNetworkMaster",
                                       "TakingNetworkControl", "NetworkControlTaken"}));
        QCOMPARE(fixture.client.Status(), nccHasControl);
    } else {
        QVERIFY(
            QTest::qWaitFor([&] { return fixture.clientEvents.size() == 2; }, testkit::kWaitMs));
        QCOMPARE(fixture.clientEvents, closed);
        QCOMPARE(fixture.client.Status(), nccDisconnected);
        // A client that has given up also forgets its server, so the address reads empty again.
        QCOMPARE(fixture.client.NetworkMaster(), QString());
    }
}

void TestSteerlinkClient::clientStartedBeforeItsServerLogsOnLater() {
    // The probe inside freePort() is closed when it returns, so attempts at this port are refused
    // until the server below starts listening on it.
    const quint16 port = testkit::freePort();
    QStringList events;
    NetworkControlClient client;
    testkit::recordEvents(client, events);
    client.ConnectToNetworkController(testkit::kLocalHost, port, qsrqSilent, qsrlWaitRelease,
                                      "early");
    // Compared before the event loop has run: the call itself sets status, label and colour,
    // without waiting for the socket.
    QCOMPARE(client.Status(), nccConnecting);
    QCOMPARE(client.statusLabelText(), QStringLiteral("Connecting.."));
    QCOMPARE(client.statusLabelColour(), StatusColour::Yellow);

    QTest::qWait(1000); // a few refused attempts
    QCOMPARE(client.Status(), nccConnecting);
    QCOMPARE(client.statusLabelText(), QStringLiteral("Connecting.."));

    NetworkControlServer server;
    QVERIFY(server.Listen(port));
    QVERIFY(waitForStatus(client, nccHasControl));
    // A single ConnectingToNetworkMaster stands for all the attempts: the refused ones are
    // repeated without telling the host.
    QCOMPARE(events, (QStringList{"ConnectingToNetworkMaster", "ConnectedToNetworkMaster",
                                  "TakingNetworkControl", "NetworkControlTaken"}));
    QCOMPARE(server.NetworkController(), QStringLiteral("EARLY"));
}

// Our own close is not the server's: a silent client that disconnects stays
// disconnected.
void TestSteerlinkClient::ownDisconnectIsNotTakenForTheServers() {
    ClientFixture fixture;
    QVERIFY(fixture.connect(qsrqSilent));
    fixture.clientEvents.clear();
    fixture.client.DisconnectFromNetworkController();
    // Compared without a wait, so all three events must have been emitted by the time
    // DisconnectFromNetworkController() returns.
    QCOMPARE(fixture.clientEvents,
             (QStringList{"ReleasingNetworkControl", "NetworkControlEnded(true)",
                          "DisconnectedFromNetworkMaster"}));
    // The server log was not cleared, so the two events are the grant from connect() and the end
    // of control. Waiting for the second makes sure the server has seen the logoff before its
    // controller is compared.
    QVERIFY(QTest::qWaitFor([&] { return fixture.serverEvents.size() == 2; }, testkit::kWaitMs));
    QTest::qWait(1000); // longer than the first reconnect pause
    QCOMPARE(fixture.client.Status(), nccDisconnected);
    QCOMPARE(fixture.clientEvents.size(), 3);
    QCOMPARE(fixture.server.NetworkController(), QString());
}

void TestSteerlinkClient::dashLinesAreSkippedOtherLinesReachTheHost() {
    ClientFixture fixture;
    QVERIFY(fixture.connect(qsrqPolite));
    fixture.clientEvents.clear();
    // NET_CONTROL? goes last on purpose: replies come back in order on one connection, so once its
    // answer is in the log, the replies to the four lines before it have been read and any
    // unwanted message would show.
    for (const char* line : {"HELP", "STATUS?", "LIST GAMES", "VERSION?", "NET_CONTROL?"})
        fixture.client.SendMessageToNetwork(QString::fromLatin1(line));
    QVERIFY(QTest::qWaitFor([&] { return fixture.clientEvents.size() == 3; }, testkit::kWaitMs));
    // Help and status end with an empty line; the version reply is ignored.
    QCOMPARE(fixture.clientEvents,
             (QStringList{"Message()", "Message()", "Message(NET_CONTROL CLIENT 0)"}));
    QCOMPARE(fixture.serverEvents.size(), 1); // no line reached the host as a message
}

void TestSteerlinkClient::emptyConnectNameUsesTheHostName() {
    ClientFixture fixture;
    QVERIFY(fixture.connect(qsrqPolite, qsrlWaitRelease, QString()));
    // The name is compared in upper case because that is how the server keeps it.
    QCOMPARE(fixture.server.NetworkController(), QHostInfo::localHostName().toUpper());
}

void TestSteerlinkClient::sendsTheHostsLinesWithItsTerminator() {
    ScriptedServer scripted;
    QVERIFY(scripted.start());
    QStringList events;
    NetworkControlClient client;
    // Must be set before connecting, because the logon line already ends with this character.
    client.setEndMessageCharacter(QStringLiteral("\n"));
    client.setStripLineFeeds(false);
    testkit::recordEvents(client, events);
    client.ConnectToNetworkController(testkit::kLocalHost, scripted.listener.serverPort(),
                                      qsrqSilent, qsrlNeverRelease, QStringLiteral("Zoë"));
    QVERIFY(scripted.waitForPeer());
    // The logon has to be first in the stream. Waiting until the client is requesting control
    // keeps the title line behind it.
    QVERIFY(waitForStatus(client, nccRequestingControl));
    client.SendMessageToNetwork(QStringLiteral("TITLE=Café"));
    // Text goes out with one byte per character: ë is EB and é is E9, where UTF-8 would use two
    // bytes for each. The logon line ends with the two modes as numbers.
    const QByteArray expected = "NET_CONTROL_LOGON Zo\xEB 2,1\nTITLE=Caf\xE9\n";
    // The two lines may arrive together or in pieces, so bytes are gathered until the expected
    // length is reached and then compared as a whole.
    QByteArray received;
    QVERIFY(QTest::qWaitFor(
        [&] {
            received += scripted.peer->readAll();
            return received.size() >= expected.size();
        },
        testkit::kWaitMs));
    QCOMPARE(received, expected);

    // With \n as the terminator, the \r in front of the last one is part of the text and shows up
    // in the message below. The NET_CONTROLLER, VERSION and dash lines must add no event, so these
    // five lines give just two.
    scripted.peer->write("NET_CONTROL_START\nNET_CONTROLLER x\nVERSION 2.5.31\n"
                         "-skip\nTitle: Caf\xE9\r\n");
    QVERIFY(QTest::qWaitFor([&] { return events.size() == 5; }, testkit::kWaitMs));
    QCOMPARE(events.mid(3), (QStringList{"NetworkControlTaken", "Message(Title: Café\r)"}));
}

void TestSteerlinkClient::overlongLineFromServer_data() {
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("silent reconnects") << int(qsrqSilent) << true;
    QTest::newRow("polite disconnects") << int(qsrqPolite) << false;
}

// A line over the cap ends that connection as if the server had closed it: a
// client meant to stay connected comes back after its pause.
void TestSteerlinkClient::overlongLineFromServer() {
    QFETCH(int, request);
    QFETCH(bool, reconnects);
    ScriptedServer scripted;
    QVERIFY(scripted.start());
    QStringList events;
    NetworkControlClient client;
    testkit::recordEvents(client, events);
    client.ConnectToNetworkController(testkit::kLocalHost, scripted.listener.serverPort(),
                                      enQNetworkReqMode(request), qsrlWaitRelease,
                                      QStringLiteral("c"));
    QVERIFY(scripted.waitForPeer());
    QVERIFY(waitForStatus(client, nccRequestingControl));
    // There is no terminator in these bytes, so the line never completes. The cap must work on
    // text that is still waiting for its end, or the client would go on collecting it.
    scripted.peer->write(QByteArray(NetworkControlServer::kMaxLineLength + 1024, 'x'));
    // The scripted server does not close anything itself, so this state shows that the client
    // ended the connection.
    QVERIFY(
        QTest::qWaitFor([&] { return scripted.peer->state() == QAbstractSocket::UnconnectedState; },
                        testkit::kWaitMs));
    const QStringList closed = {"NetworkControlEnded(true)", "DisconnectedFromNetworkMaster"};
    if (!reconnects) {
        QVERIFY(waitForStatus(client, nccDisconnected));
        // Skips the connecting, connected and taking events of the logon. Control was never
        // granted here, and still NetworkControlEnded(true) is part of the closing sequence.
        QCOMPARE(events.mid(3), closed);
        return;
    }
    // The peer pointer still holds the first connection, so the new one stays pending. Nobody
    // answers its logon, which leaves the client in nccRequestingControl, where the next wait can
    // find it.
    QVERIFY(QTest::qWaitFor([&] { return scripted.listener.hasPendingConnections(); },
                            testkit::kWaitMs));
    QVERIFY(waitForStatus(client, nccRequestingControl));
    const QStringList again = {"ConnectingToNetworkMaster", "ConnectedToNetworkMaster",
                               "TakingNetworkControl"};
    QCOMPARE(events.mid(3), closed + again);
}

// The lines the server sent before a line over the cap are handled before
// the connection ends.
void TestSteerlinkClient::linesBeforeAnOverlongLineAreHandled() {
    ScriptedServer scripted;
    QVERIFY(scripted.start());
    QStringList events;
    NetworkControlClient client;
    testkit::recordEvents(client, events);
    client.ConnectToNetworkController(testkit::kLocalHost, scripted.listener.serverPort(),
                                      qsrqPolite, qsrlWaitRelease, QStringLiteral("c"));
    QVERIFY(scripted.waitForPeer());
    QVERIFY(waitForStatus(client, nccRequestingControl));
    // One write carries two finished lines and the overlong one, so they may sit in the client's
    // buffer together. Testing the size of the whole buffer before splitting it would lose the
    // grant and the title.
    scripted.peer->write("NET_CONTROL_START\rTitle: One\r" +
                         QByteArray(NetworkControlServer::kMaxLineLength + 1024, 'x'));
    // The polite client does not come back after the close, so the list of events is complete at
    // this point.
    QVERIFY(waitForStatus(client, nccDisconnected));
    QCOMPARE(events.mid(3),
             (QStringList{"NetworkControlTaken", "Message(Title: One)", "NetworkControlEnded(true)",
                          "DisconnectedFromNetworkMaster"}));
}

// A server that accepts and closes at once has never answered: the pauses
// between the attempts keep doubling instead of starting again at each
// connect. Timers fire a little early at most, so the pauses are checked
// against nine tenths of the back-off.
void TestSteerlinkClient::serverClosingAtOnceIsRetriedEverMoreSlowly() {
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> accepted;
    connect(&listener, &QTcpServer::newConnection, this, [&] {
        // One signal may stand for several waiting connections, so the loop empties the queue.
        // Otherwise an accept could be timed late or left out.
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            accepted << clock.elapsed();
            socket->close();
            // The socket is a child of the listener and would live as long as it does. It is
            // deleted from the event loop, not here, where its own close may still be under way.
            socket->deleteLater();
        }
    });
    NetworkControlClient client;
    client.ConnectToNetworkController(testkit::kLocalHost, listener.serverPort(), qsrqSilent,
                                      qsrlWaitRelease, QStringLiteral("c"));
    // Four accepts enclose three pauses, 500, 1000 and 2000 ms, so about 3.5 seconds at best. The
    // limit is three times the usual one to leave room for a slow machine.
    QVERIFY(QTest::qWaitFor([&] { return accepted.size() == 4; }, 3 * testkit::kWaitMs));
    client.DisconnectFromNetworkController();
    ReconnectBackoff backoff;
    for (int i = 1; i < accepted.size(); ++i) {
        const qint64 pause = accepted.at(i) - accepted.at(i - 1);
        // Each call moves the back-off on, so it is made once per pause. The floors come to 450,
        // 900 and 1800 ms, as in 500 * 9 / 10 = 450. There is no upper limit, since a busy machine
        // can stretch a pause.
        QVERIFY2(pause >= backoff.nextDelayMs() * 9 / 10, qPrintable(QString::number(pause)));
    }
}

// An unreachable network is not among the errors a client retries after.
void TestSteerlinkClient::otherSocketErrorEndsTheAttemptWithAMessage() {
    FakePrompter prompter;
    // Stands before the client, so the fake prompter is still there for whatever the client
    // reports until it is destroyed.
    ScopedPrompter installed(prompter);
    QStringList events;
    NetworkControlClient client;
    testkit::recordEvents(client, events);
    // The limited broadcast address cannot be the target of a TCP connection, so the attempt fails
    // without any peer being involved. The silent mode is used because it is the one that retries
    // after a refusal: even that client has to give up here.
    client.ConnectToNetworkController(QStringLiteral("255.255.255.255"), 6900, qsrqSilent,
                                      qsrlWaitRelease, QStringLiteral("c"));
    QVERIFY(QTest::qWaitFor([&] { return !prompter.messages.isEmpty(); }, testkit::kWaitMs));
    const QString prefix =
        QStringLiteral("There was a problem with the connection to the Network Control Computer.\n"
                       "The error was : ");
    QVERIFY2(prompter.lastMessage().text.startsWith(prefix),
             qPrintable(prompter.lastMessage().text));
    // The text after the prefix depends on the platform, so the test asks only that there is some.
    QVERIFY(prompter.lastMessage().text.size() > prefix.size());
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Information);
    QCOMPARE(prompter.lastMessage().caption, QString());
    QCOMPARE(client.Status(), nccDisconnected);
    QCOMPARE(client.statusLabelText(), QStringLiteral("Disconnected"));
    // The connection never came about, so neither an end of control nor a disconnect is reported.
    QCOMPARE(events, QStringList{"ConnectingToNetworkMaster"});
    QTest::qWait(1000); // longer than the first reconnect pause
    // A retry would have failed in the same way and added a second message.
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(client.Status(), nccDisconnected);
}

void TestSteerlinkClient::propertiesStartAtTheirDefaults() {
    NetworkControlClient client;
    QCOMPARE(client.EndMessageCharacter(), QStringLiteral("\r"));
    QCOMPARE(client.StripLineFeeds(), true);
    QCOMPARE(client.Caption(), QStringLiteral("Network Client Status:"));
    QCOMPARE(client.statusLabelText(), QStringLiteral("Disconnected"));
    QCOMPARE(client.NetworkMaster(), QString());
    QCOMPARE(client.NetworkMasterRemotePort(), QString());

    // The map leaves out the caption, and the check below expects it to keep its default.
    client.ReadProperties({{"EndMessageCharacter", "\n"}, {"StripLineFeeds", false}});
    QCOMPARE(client.EndMessageCharacter(), QStringLiteral("\n"));
    QCOMPARE(client.StripLineFeeds(), false);
    QCOMPARE(client.Caption(), QStringLiteral("Network Client Status:"));
    const QVariantMap stored = client.WriteProperties();
    NetworkControlClient copy;
    copy.ReadProperties(stored);
    // What one client writes, another must be able to read and write again unchanged, so a
    // property that is stored but not read back would show here once it differs from its default.
    QCOMPARE(copy.WriteProperties(), stored);

    client.setStatus(nccHasControl); // the value only
    QCOMPARE(client.Status(), nccHasControl);
    QCOMPARE(client.statusLabelText(), QStringLiteral("Disconnected"));
}

void TestSteerlinkClient::reconnectPausesDoubleUpToThirtySeconds() {
    ReconnectBackoff backoff;
    QList<int> pauses;
    for (int i = 0; i < 9; ++i)
        pauses << backoff.nextDelayMs();
    // Five doublings take 500 to 16000. The next would give 32000, which is cut to 30000, and
    // there the pause stays.
    QCOMPARE(pauses, (QList<int>{500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    backoff.reset();
    // After a reset the next pause is the first one again, not one step down from the cap.
    QCOMPARE(backoff.nextDelayMs(), 500);
}

void TestSteerlinkClient::hostChecksEachReconnect_data() {
    QTest::addColumn<QString>("answer"); // what the host does at ReconnectDue
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("left alone") << "none" << true;
    // The test reads the answer by its two ends: "hold" at the start sets the hold flag during the
    // signal, and the last word picks the call made after the wait. "none" matches neither, so
    // that row leaves the client to itself.
    QTest::newRow("held, then let go") << "hold, reconnect" << true;
    QTest::newRow("stopped at once") << "close" << false;
    QTest::newRow("held, then stopped") << "hold, disconnect" << false;
}

// Before each reconnect the host may check the server: it lets the
// reconnect go on, holds it until it calls Reconnect, or stops it.
void TestSteerlinkClient::hostChecksEachReconnect() {
    QFETCH(QString, answer);
    QFETCH(bool, reconnects);
    ClientFixture fixture;
    QVERIFY(fixture.connect(qsrqSilent));
    NetworkControlClient& client = fixture.client;
    int due = 0;
    // The flag is a reference that the client reads once the signal returns, so the slot has to
    // run inside the emit. It does, as both objects live in this thread; a queued connection would
    // answer too late.
    connect(&client, &NetworkControlClient::ReconnectDue, this, [&](bool& hold) {
        ++due;
        hold = answer.startsWith(QLatin1String("hold"));
        // Calls back into the client from inside its own signal. The flag stays false in this row,
        // so the client must notice by itself that it has been closed and not go on to reconnect.
        if (answer == QLatin1String("close"))
            client.CloseNetConnection();
    });
    fixture.server.TerminateConnections();
    QVERIFY(QTest::qWaitFor([&] { return due == 1; }, testkit::kWaitMs));
    if (answer.startsWith(QLatin1String("hold"))) {
        QTest::qWait(1000); // longer than the pause: a held reconnect waits
        // A held reconnect still counts as connecting: the host sees the same status and label as
        // during a normal pause.
        QCOMPARE(client.Status(), nccConnecting);
        QCOMPARE(client.statusLabelText(), QStringLiteral("Connecting.."));
        QCOMPARE(fixture.server.NetworkController(), QString());
        if (answer.endsWith(QLatin1String("reconnect")))
            client.Reconnect();
        else
            client.DisconnectFromNetworkController();
    }
    if (reconnects) {
        QVERIFY(waitForStatus(client, nccHasControl));
    } else {
        client.Reconnect(); // none is held: nothing happens
        // Longer than the first pause of 500 ms, so a reconnect that had survived the stop would
        // have reached the server, which is still listening, and taken control.
        QTest::qWait(1000);
        QCOMPARE(client.Status(), nccDisconnected);
        QCOMPARE(fixture.server.NetworkController(), QString());
    }
    // Reconnect() goes ahead without asking the host again. If it did ask, the slot would hold it
    // once more and the client would never get back.
    QCOMPARE(due, 1);
}

// No widgets are used, so a QCoreApplication is enough. It supplies the event loop that the waits,
// sockets and timers rely on.
QTEST_GUILESS_MAIN(TestSteerlinkClient)
#include "tst_steerlink_client.moc"
