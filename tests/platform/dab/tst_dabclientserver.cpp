#include "DabTestSupport.h"

#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include <memory>

using namespace DabTest;

namespace {

const QString kService = QStringLiteral("Radio 1");
// The accented letter takes two bytes in UTF-8, so a log-on succeeds only if both ends encode the
// password alike.
const QString kPassword = QString::fromUtf8("s3cr\xC3\xA9t");
// The server raises this through TextReceived2 when the last client of kService has left.
const QString kDefaultText = QStringLiteral("My Station's Tag Line");

// A server control on this thread with two services.
std::unique_ptr<DabServerControl> startServer(int msgTimeoutSeconds = 20, int port = 0) {
    auto server = std::make_unique<DabServerControl>();
    server->setListenAddress(QHostAddress::LocalHost);
    // The default of 20 s is longer than kTimeoutMs, so an idle client is not dropped in the
    // middle of a wait unless a test asks for a shorter time-out.
    server->setMsgTimeout(msgTimeoutSeconds);
    // With port 0 the system picks a free port, which callers read back through Port(). A fixed
    // port is passed only to restart a server where it was before.
    server->setPort(port);
    server->AddService(kService, kPassword, kDefaultText);
    // The second service has a password of its own, so a test can offer a valid password to the
    // wrong service.
    server->AddService(QStringLiteral("Radio2"), QStringLiteral("other"), QString());
    // A server that cannot listen comes back as null; callers check this before they use the
    // pointer.
    if (!server->Listen())
        return nullptr;
    return server;
}

// Connects and logs on through the event loop; the state it ends in.
int logOn(DabClientControl& client, int port, const QString& service = kService,
          const QString& password = kPassword) {
    // -1 stands for an attempt that did not start or a wait that ran out, which keeps it apart
    // from the states.
    if (client.ConnectToServer(kHost, port) != 0)
        return -1;
    // Waits for the state to leave 20, not to reach 30, so that a failed connection ends the wait
    // as well. LogOn is then refused in state 0, the next wait ends at once and the function
    // returns 0.
    if (!QTest::qWaitFor([&] { return client.ConnectionState() != 20; }, kTimeoutMs))
        return -1;
    client.LogOn(service, password);
    if (!QTest::qWaitFor([&] { return client.ConnectionState() != 80; }, kTimeoutMs))
        return -1;
    // Events held while the state was read are raised now.
    QCoreApplication::sendPostedEvents(&client, QEvent::MetaCall);
    // A refused log-on gives 0 here and an accepted one 100.
    return client.ConnectionState();
}

} // namespace

// The class has no fields: servers, clients and spies are locals of each test, so the tests do not
// depend on their order.
class TestDabClientServer : public QObject {
    Q_OBJECT

private slots:
    void logsOnOnlyWithTheRightPassword_data();
    void logsOnOnlyWithTheRightPassword();
    void stateAdvancesWhileTheCallerBlocks();
    void dlsTextArrivesWhole_data();
    void dlsTextArrivesWhole();
    void overlongTextIsRefusedAndTheConnectionKept();
    void clientReconnectsToARestartedServer();
    void idleConnectionIsKeptAlivePastTheTimeOut_data();
    void idleConnectionIsKeptAlivePastTheTimeOut();
    void closeConnectionEndsCleanly();
    void closeWhileConnectingEndsAtOnce();
    void defaultTextReturnsOnlyWhenTheLastClientLeaves();
};

void TestDabClientServer::logsOnOnlyWithTheRightPassword_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << kService << kPassword << true;
    // Differs from the right password by the accent alone, so a lossy conversion of the letter
    // would show up here.
    QTest::newRow("wrong password") << kService << "s3cret" << false;
    QTest::newRow("other service's password") << kService << "other" << false;
    QTest::newRow("unknown service") << "Radio 9" << kPassword << false;
    // Service names are matched with their case, so this counts as an unknown service although the
    // password is right.
    QTest::newRow("service name case differs") << "radio 1" << kPassword << false;
}

void TestDabClientServer::logsOnOnlyWithTheRightPassword() {
    QFETCH(QString, service);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const auto server = startServer();
    QVERIFY(server);
    QSignalSpy changed(server.get(), &DabServerControl::ClientConnectionChanged);
    DabClientControl client;
    EventLog events(client);

    QCOMPARE(client.ConnectToServer(kHost, server->Port()), 0);
    // The host is already reported while the connection is still being made, not just after it
    // stands.
    QCOMPARE(client.ConnectedHost(), kHost);
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 30, kTimeoutMs);
    QCOMPARE(client.LogOn(service, password), 0);
    // Waits for the state to leave 80, which covers acceptance and refusal alike; the branches
    // below then check which one it was.
    QTRY_VERIFY_WITH_TIMEOUT(client.ConnectionState() != 80, kTimeoutMs);

    // Reading the state can move it on while its events are still queued; delivering them now
    // makes the list of names complete.
    QCoreApplication::sendPostedEvents(&client, QEvent::MetaCall);
    if (accepted) {
        QCOMPARE(client.ConnectionState(), 100);
        QCOMPARE(events.names, QStringList({"Connecting", "Connected", "LoggingOn", "LoggedOn"}));
        // The arguments are service, connected or not, client address and client machine name. The
        // name is one the client itself sent while logging on.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, kTimeoutMs);
        QCOMPARE(changed.at(0).at(0).toString(), kService);
        QCOMPARE(changed.at(0).at(1).toBool(), true);
        QCOMPARE(changed.at(0).at(2).toString(), kHost);
        QCOMPARE(changed.at(0).at(3).toString(), QSysInfo::machineHostName());
        QCOMPARE(client.ConnectedHost(), kHost);
    } else {
        QCOMPARE(client.ConnectionState(), 0);
        // Wrong password and unknown service end in the same events and the same error number, so
        // the client cannot tell which of the two was wrong.
        QCOMPARE(events.names, QStringList({"Connecting", "Connected", "LoggingOn", "LogOnFailed",
                                            "Error 20001"}));
        QCOMPARE(client.ErrorNumber(), int(DabClientControl::ErrLogOnRefused));
        QCOMPARE(client.ConnectedHost(), QString());
        // Leaves time for a late signal. A refused client must not be announced as connected, not
        // even briefly.
        QTest::qWait(50);
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(server->ClientCount(), 0, kTimeoutMs);
    }
}

void TestDabClientServer::stateAdvancesWhileTheCallerBlocks() {
    // The server needs its own thread: the polls below process no events here, so a server on this
    // thread could not answer.
    ServerThread station(kService, kPassword);
    // The port stays 0 if the server did not get to listen.
    QVERIFY(station.port() > 0);
    QStringList texts;
    // With `this` as context the lambda runs on the test's thread, queued from the server's.
    // `texts` therefore needs no lock and fills only once events run here.
    connect(station.server(), &DabServerControl::TextReceived, this,
            [&](const QString&, const QString& text) { texts << text; });
    DabClientControl client;
    EventLog events(client);

    // The DAB output's steps: start a transition, then poll without events.
    QCOMPARE(client.ConnectToServer(kHost, station.port()), 0);
    // No event loop runs on this thread meanwhile, so the step to 30 has to complete without one.
    // The same goes for the log-on below.
    QCOMPARE(pollWithoutEvents(
                 client, [](int s) { return s >= 30; }, 3000),
             30);
    QCOMPARE(client.LogOn(kService, kPassword), 0);
    QCOMPARE(pollWithoutEvents(
                 client, [](int s) { return s >= 100; }, 3000),
             100);
    QCOMPARE(client.SendDLSText(QStringLiteral("Artist - Title")), 0);

    // Nothing was raised in the middle of the caller's waits.
    QVERIFY(events.names.isEmpty());
    // The first wait that runs events: the client's held-back events and the server's queued
    // signal are delivered in it.
    QTRY_COMPARE_WITH_TIMEOUT(texts, QStringList{QStringLiteral("Artist - Title")}, kTimeoutMs);
    // Just the first four names are compared, because TextAccepted may or may not have followed by
    // now.
    QCOMPARE(events.names.mid(0, 4),
             QStringList({"Connecting", "Connected", "LoggingOn", "LoggedOn"}));

    events.names.clear();
    QCOMPARE(client.CloseConnection(), 0);
    QCOMPARE(pollWithoutEvents(
                 client, [](int s) { return s == 0; }, 3000),
             0);
    // "Closed" comes last, so once it is present the list can be compared as a whole.
    QTRY_VERIFY_WITH_TIMEOUT(events.names.contains(QStringLiteral("Closed")), kTimeoutMs);
    QCOMPARE(events.names, QStringList({"Closing", "Closed"}));
}

void TestDabClientServer::dlsTextArrivesWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Now playing: Artist - Title";
    // A line on the wire ends at LF, so these breaks have to travel escaped and come back
    // unchanged, the lone CR included.
    QTest::newRow("line breaks") << "Line one\r\nLine two\nLine three\r";
    // Holds a backslash followed by the letter n, which must not turn into a line break on
    // arrival.
    QTest::newRow("backslashes") << "C:\\music\\ and \\n typed by hand";
    // The literal is split because "c" is a hex digit: written in one piece, \x01c would be read
    // as a single escape.
    QTest::newRow("tabs and controls") << QString::fromUtf8("a\tb\x01"
                                                            "c\x7f");
    QTest::newRow("non-ASCII") << QString::fromUtf8(
        "Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga \xE2\x82\xAC");
    QTest::newRow("128 characters") << QString(128, QLatin1Char('x'));
    // The text is the last field of its line, and blanks at its ends belong to it and must not be
    // trimmed.
    QTest::newRow("blanks at the ends") << "  padded  ";
    // An empty text is still a text: the server has to raise TextReceived for it and the client
    // TextAccepted.
    QTest::newRow("empty") << "";
}

void TestDabClientServer::dlsTextArrivesWhole() {
    QFETCH(QString, text);
    const auto server = startServer();
    QVERIFY(server);
    QSignalSpy received(server.get(), &DabServerControl::TextReceived);
    DabClientControl client;
    QSignalSpy accepted(&client, &DabClientControl::TextAccepted);
    QCOMPARE(logOn(client, server->Port()), 100);

    QCOMPARE(client.SendDLSText(text), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kTimeoutMs);
    QCOMPARE(received.at(0).at(0).toString(), kService);
    QCOMPARE(received.at(0).at(1).toString(), text);
    // The client's confirmation is a step apart from the server's signal, so it gets a wait of its
    // own.
    QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, kTimeoutMs);
}

void TestDabClientServer::overlongTextIsRefusedAndTheConnectionKept() {
    const auto server = startServer();
    QVERIFY(server);
    QSignalSpy received(server.get(), &DabServerControl::TextReceived);
    DabClientControl client;
    QCOMPARE(logOn(client, server->Port()), 100);
    // Attached after the log-on, so the count covers the refused text alone.
    QSignalSpy errors(&client, &DabClientControl::Error);

    // 9000 plain letters make at least 9000 bytes, more than a line may hold. The call itself
    // reports this, so the caller need not wait for an event.
    QCOMPARE(client.SendDLSText(QString(9000, QLatin1Char('x'))),
             int(DabClientControl::ErrLineTooLong));
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, kTimeoutMs);
    QCOMPARE(client.SendDLSText(QStringLiteral("next")), 0);
    // A count of 1 with the text "next" shows that no part of the long text reached the server,
    // and that it did not disturb the line after it.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kTimeoutMs);
    QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("next"));
    QCOMPARE(client.ConnectionState(), 100);
}

void TestDabClientServer::clientReconnectsToARestartedServer() {
    auto server = startServer();
    QVERIFY(server);
    // Kept now because the server object is gone by the time the port is needed again.
    const int port = server->Port();
    DabClientControl client;
    QCOMPARE(logOn(client, port), 100);
    QSignalSpy lost(&client, &DabClientControl::ConnectionLost);

    // Destroying the server closes its connections, which the client has to notice by itself.
    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(client.ConnectedHost(), QString());

    // The time-out is spelled out just to reach the port argument; the client has to find the new
    // server where the old one was.
    server = startServer(20, port);
    QVERIFY(server);
    QSignalSpy received(server.get(), &DabServerControl::TextReceived);
    // The same client object is used again without any reset, so the loss must have left it ready
    // for a new connection.
    QCOMPARE(logOn(client, port), 100);
    QCOMPARE(client.SendDLSText(QStringLiteral("back on air")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kTimeoutMs);
    QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("back on air"));
}

void TestDabClientServer::idleConnectionIsKeptAlivePastTheTimeOut_data() {
    QTest::addColumn<int>("keepAliveSeconds");
    QTest::addColumn<bool>("kept");
    // The server announces its one-second time-out; the client pings within
    // it even when its own interval is longer.
    QTest::newRow("keep-alive 20 s") << 20 << true;
    QTest::newRow("keep-alive off") << 0 << false;
}

void TestDabClientServer::idleConnectionIsKeptAlivePastTheTimeOut() {
    QFETCH(int, keepAliveSeconds);
    QFETCH(bool, kept);
    const auto server = startServer(1);
    QVERIFY(server);
    QSignalSpy disconnected(server.get(), &DabServerControl::ClientDisconnected);
    QSignalSpy defaultText(server.get(), &DabServerControl::TextReceived2);
    DabClientControl client;
    // Set before the log-on, so it is in force when the idle time begins.
    client.setKeepAliveSeconds(keepAliveSeconds);
    QSignalSpy lost(&client, &DabClientControl::ConnectionLost);
    QCOMPARE(logOn(client, server->Port()), 100);
    // The client learns the time-out from the server while logging on; this is what lets it
    // shorten its own 20 s interval.
    QCOMPARE(client.ServerTimeoutSeconds(), 1);

    if (!kept) {
        QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
        QCOMPARE(lost.count(), 1);
        // The number is the one an ERROR line from the server gives, not ErrNoAnswer: the client
        // was told, and did not run into a time-out of its own.
        QCOMPARE(client.ErrorNumber(), int(DabClientControl::ErrServerError));
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, kTimeoutMs);
        QCOMPARE(disconnected.at(0).at(0).toString(), kService);
        // The dropped client was the only one of its service, so its departure brings the default
        // text back.
        QCOMPARE(defaultText.count(), 1);
        QCOMPARE(defaultText.at(0).at(1).toString(), kDefaultText);
        return;
    }
    QTest::qWait(2500); // idle for more than twice the server's time-out
    QCOMPARE(client.ConnectionState(), 100);
    QCOMPARE(server->ClientCount(), 1);
    QCOMPARE(disconnected.count(), 0);
    // A connection can look open and yet be dead, so a text is sent through it as final proof.
    QSignalSpy received(server.get(), &DabServerControl::TextReceived);
    QCOMPARE(client.SendDLSText(QStringLiteral("still here")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kTimeoutMs);
}

void TestDabClientServer::closeConnectionEndsCleanly() {
    const auto server = startServer();
    QVERIFY(server);
    QSignalSpy changed(server.get(), &DabServerControl::ClientConnectionChanged);
    QSignalSpy disconnected(server.get(), &DabServerControl::ClientDisconnected);
    DabClientControl client;
    QCOMPARE(logOn(client, server->Port()), 100);
    // Attached after the log-on, so the list holds the events of closing alone.
    EventLog events(client);

    QCOMPARE(client.CloseConnection(), 0);
    // The close may still be under way (10) or already finished (0) when the state is first read;
    // both are right.
    QVERIFY(client.ConnectionState() == 10 || client.ConnectionState() == 0);
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(events.names, QStringList({"Closing", "Closed"}), kTimeoutMs);
    QCOMPARE(client.ConnectedHost(), QString());

    // The first signal came from the log-on, the second, with false, from the close.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, kTimeoutMs);
    QCOMPARE(changed.at(1).at(0).toString(), kService);
    QCOMPARE(changed.at(1).at(1).toBool(), false);
    // ClientDisconnected is raised for a client dropped on time-out, as in the idle test, but not
    // for one that closes in order.
    QCOMPARE(disconnected.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server->ClientCount(), 0, kTimeoutMs);
    QCOMPARE(client.CloseConnection(), 0); // closing a closed control does nothing
    QCOMPARE(events.names.size(), 2);
}

void TestDabClientServer::closeWhileConnectingEndsAtOnce() {
    const auto server = startServer();
    QVERIFY(server);
    DabClientControl client;
    EventLog events(client);
    // No event runs between this call and the next, so the client's connection is still being made
    // when it is closed.
    QCOMPARE(client.ConnectToServer(kHost, server->Port()), 0);
    QCOMPARE(client.CloseConnection(), 0);
    QCOMPARE(client.ConnectionState(), 0);
    // "Connected" must not appear: the attempt was given up before its success could be reported.
    QTRY_COMPARE_WITH_TIMEOUT(events.names, QStringList({"Connecting", "Closing", "Closed"}),
                              kTimeoutMs);
    // A late result of the abandoned attempt would arrive in this pause; the count must stay at 3.
    QTest::qWait(50);
    QCOMPARE(events.names.size(), 3);
}

void TestDabClientServer::defaultTextReturnsOnlyWhenTheLastClientLeaves() {
    const auto server = startServer();
    QVERIFY(server);
    QSignalSpy defaultText(server.get(), &DabServerControl::TextReceived2);
    DabClientControl first;
    DabClientControl second;
    // Both clients log on to the same service, which the server allows and counts as two.
    QCOMPARE(logOn(first, server->Port()), 100);
    QCOMPARE(logOn(second, server->Port()), 100);

    first.CloseConnection();
    // Waiting until the server has dropped the first client gives the check below its meaning;
    // earlier, a count of 0 would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(server->ClientCount(), 1, kTimeoutMs);
    QCOMPARE(defaultText.count(), 0);
    second.CloseConnection();
    QTRY_COMPARE_WITH_TIMEOUT(defaultText.count(), 1, kTimeoutMs);
    QCOMPARE(defaultText.at(0).at(0).toString(), kService);
    QCOMPARE(defaultText.at(0).at(1).toString(), kDefaultText);
}

// A QCoreApplication is enough for sockets and timers, so the tests run without a display. The
// .moc include follows because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDabClientServer)
#include "tst_dabclientserver.moc"
