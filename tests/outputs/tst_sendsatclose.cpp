/*
 * Checks that CancelAllWaits ends sends which are stuck on peers that never answer. One test
 * starts an HTTP, a ShoutCast, a serial and a DAB output against such peers, waits until the
 * network requests have arrived and all four tasks are still pending, and then cancels. The tasks
 * must finish at once, the log must blame the closing program and not a timeout, and no further
 * connection may follow.
 */
#include "DabTestSupport.h"
#include "HttpTestServer.h"
#include "LentSocketElement.h"
#include "PtyPair.h"
#include "TestInstallation.h"

#include "core/OutputTypes.h"
#include "core/Service.h"
#include "outputs/DABOutput.h"
#include "outputs/EncoderOutput.h"
#include "outputs/HTTPOutput.h"
#include "outputs/SerialOutput.h"
#include "platform/Wait.h"
#include "platform/serial/SerialPortControl.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The program closing ends every wait at once, and with it every send that
// waits on a silent peer. Its own test program: once the waits are cancelled
// they stay so.
class TestSendsAtClose : public QObject {
    Q_OBJECT

private slots:
    void everyWaitingSendEndsAtOnce();
};

namespace {

constexpr int kTimeoutMs = 5000;

// Accepts connections and keeps them without a word.
struct SilentServer {
    QTcpServer server;
    QList<QTcpSocket*> accepted;

    bool listen() {
        // One signal can stand for several waiting connections, so the loop takes them until none
        // is left. The sockets stay children of the server and open, which keeps the clients
        // waiting.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                accepted << socket;
        });
        return HttpTestServer::ListenOnShortPort(server);
    }
};

} // namespace

void TestSendsAtClose::everyWaitingSendEndsAtOnce() {
    TestInstallation installation;
    clsZNTService service;
    clsZNTItemInfo item;
    item.ItemName = QStringLiteral("Song A");
    service.SetCurrentItem(item);

    // HTTP and ShoutCast: a server that takes the request and never answers.
    SilentServer silentHttp;
    QVERIFY(silentHttp.listen());
    // Each control is declared before the output that is given its address, here and for the three
    // outputs below, so it is destroyed after that output.
    LentSocketElement httpSocket;
    clsZNTHTTPOutput http;
    // The port field is a signed 16-bit number. A listening port above 32767 would turn negative
    // in this cast.
    http.ServerPort = qint16(silentHttp.server.serverPort());
    // The format has two parts around ####, so a send that carried on after the cancel would still
    // have something to send. The connection counts at the end would show it.
    http.SimpleTextFormat = QStringLiteral("?a=1####?b=2");
    http.StartOutput(&httpSocket.control);

    SilentServer silentShoutCast;
    QVERIFY(silentShoutCast.listen());
    LentSocketElement shoutCastSocket;
    clsZNTEncoderOutput shoutCast;
    shoutCast.EncoderType = EncoderKindShoutCast;
    shoutCast.SHOUTCastServerPort = qint16(silentShoutCast.server.serverPort());
    shoutCast.SimpleTextFormat = QStringLiteral("####TEXT:a####TEXT:b");
    shoutCast.StartOutput(&shoutCastSocket.control);

    // Serial: a slow send on a terminal that nobody reads.
    PtyPair pty;
    // Maps COM2 to the pseudo-terminal. This has to be stored before StartOutput opens port 2.
    installation.store().writeString(HKEY_LOCAL_MACHINE,
                                     QStringLiteral("Software\\Tolvane\\SerialPorts"),
                                     QStringLiteral("COM2"), pty.slavePath());
    SerialPortControl port;
    clsZNTSerialOutput serial;
    serial.CommPort = 2;
    serial.UseSlowSend = true;
    serial.StartOutput(&port);
    // The buffer of 8 MiB takes the 256 KiB of filler whole. As nobody reads the terminal, the
    // filler stays queued and the slow send behind it cannot drain.
    port.setOutBufferSize(8 * 1024 * 1024);
    QVERIFY(port.Output(QByteArray(256 * 1024, 'f')));

    // DAB: a server that takes the log-on and never answers.
    DabTest::ScriptedPeer silentDab;
    QVERIFY(silentDab.listen());
    DabClientControl client;
    clsZNTDABOutput dab;
    dab.ServerName = DabTest::kHost;
    dab.ServerPort = silentDab.port();
    dab.ServiceName = QStringLiteral("Radio1");
    // Connected before StartOutput, so that the log-on is not missed when the connection comes up.
    QObject::connect(&client, &DabClientControl::Connected, [&dab] { dab.LoginToLumacast(); });
    dab.StartOutput(&client);

    // A QCoro task starts running when it is called, up to its first wait. The four sends are
    // therefore under way together, and keeping the tasks lets the test ask for their state.
    QCoro::Task<bool> httpSend = http.UpdateOutput(service);
    QCoro::Task<bool> shoutCastSend = shoutCast.UpdateOutput(service);
    QCoro::Task<bool> serialSend = serial.SendString(service, QStringLiteral("Now playing\r\n"));
    QCoro::Task<bool> dabLogOn = dab.PrepareOutput(service);
    QTRY_VERIFY_WITH_TIMEOUT(silentDab.received.startsWith("LOGON 1 "), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(silentHttp.accepted.size(), 1, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(silentShoutCast.accepted.size(), 1, kTimeoutMs);
    // A send that had already ended would prove nothing about the cancel, so all four must still
    // be waiting here.
    QVERIFY(!httpSend.isReady());
    QVERIFY(!shoutCastSend.isReady());
    QVERIFY(!serialSend.isReady());
    QVERIFY(!dabLogOn.isReady());

    QElapsedTimer ended;
    ended.start();
    CancelAllWaits();
    QTRY_VERIFY_WITH_TIMEOUT(httpSend.isReady() && shoutCastSend.isReady() &&
                                 serialSend.isReady() && dabLogOn.isReady(),
                             kTimeoutMs);
    // The limit lies far below the 5000 ms the wait above allows, so sends that merely ran into
    // their own timeouts would not pass.
    QVERIFY2(ended.elapsed() < 500, qPrintable(QString::number(ended.elapsed())));
    QVERIFY(!QCoro::waitFor(serialSend));
    QVERIFY(!QCoro::waitFor(dabLogOn));

    // Nothing is taken for a silent peer, and nothing more is sent.
    const QStringList log = installation.LogLines();
    // Timeout messages name their limit, as in "within 2 seconds". A cancelled wait must not be
    // logged as one.
    for (const QString& line : log)
        QVERIFY2(!line.contains(QStringLiteral(" within ")), qPrintable(line));
    QVERIFY(log.contains(QStringLiteral(
        "Problem sending string: the program is closing, the rest of the line was dropped")));
    QVERIFY(log.contains(QStringLiteral("Exit as the program is closing")));
    // Closing is no fault of the peer, so the status stays OK although no answer came.
    QCOMPARE(http.Status(), qint32(OutputStatusOK));
    QCOMPARE(shoutCast.Status(), qint32(OutputStatusOK));
    QCOMPARE(httpSocket.control.State(), int(SocketControl::StateClosed));
    QCOMPARE(shoutCastSocket.control.State(), int(SocketControl::StateClosed));
    // Gives the event loop time to deliver a late connection before the counts are taken again.
    QTest::qWait(50);
    QCOMPARE(silentHttp.accepted.size(), 1);
    QCOMPARE(silentShoutCast.accepted.size(), 1);
}

QTEST_GUILESS_MAIN(TestSendsAtClose)
#include "tst_sendsatclose.moc"
