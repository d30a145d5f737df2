#include "DabTestSupport.h"

#include "platform/dab/DabAuth.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace DabTest;

namespace {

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
    const bool closed = QTest::qWaitFor(
        [&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        kTimeoutMs);
    received += socket.readAll();
    return closed ? received : received + "(still open)";
}

} // namespace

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
};

void TestDabServer::holdsServicesInTheOrderAdded() {
    DabServerControl server;
    QCOMPARE(server.NumberOfServices(), 0);
    QCOMPARE(server.MsgTimeout(), 20);
    server.AddService(QStringLiteral("Service1"), QStringLiteral("pw"), QStringLiteral("Tag line"));
    server.AddService(QStringLiteral("Service2"), QString(), QString());
    QCOMPARE(server.NumberOfServices(), 2);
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
    QCOMPARE(late.ConnectToServer(kHost, port), 0);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kTimeoutMs);

    QSignalSpy received(server.get(), &DabServerControl::TextReceived);
    QCOMPARE(client.SendDLSText(QStringLiteral("still served")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kTimeoutMs);
}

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
    QTest::newRow("broken escape")
        << QByteArray("LOGON 1 pc Radio\\q\n") << QByteArray("ERROR unexpected line\n");
    QTest::newRow("not UTF-8") << QByteArray("LOGON 1 pc caf\xE9\n")
                               << QByteArray("ERROR line is not UTF-8\n");
    QTest::newRow("PING with arguments")
        << QByteArray("PING now\n") << QByteArray("ERROR unexpected line\n");
    QTest::newRow("line too long") << QByteArray(9000, 'x') + "\n"
                                   << QByteArray("ERROR line too long\n");
    QTest::newRow("endless line") << QByteArray(100000, 'x') << QByteArray("ERROR line too long\n");
    QTest::newRow("unknown version") << QByteArray("LOGON 2 pc Radio 1\n")
                                     << QByteArray("DENIED unsupported protocol version\n");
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
    QSignalSpy disconnected(server.get(), &DabServerControl::ClientDisconnected);

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(server->Port()));
    QVERIFY(peer.waitForConnected(kTimeoutMs));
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
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("Radio2"));
    QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kTimeoutMs);
    QCOMPARE(client.ErrorNumber(), int(DabClientControl::ErrServerError));
}

QTEST_GUILESS_MAIN(TestDabServer)
#include "tst_dabserver.moc"
