#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "HttpTestServer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

using namespace e2e;

// The built znt with a Serial output on a pseudo-terminal and an HTTP output
// whose server takes the connection and never answers: a travel item sent
// while the HTTP run waits raises the flag on the serial port at once, not
// once the silent server's time limit has run out.
class TravelDuringRunTest : public QObject {
    Q_OBJECT

private slots:
    void travelFlagGoesOutDuringAnotherRun() {
        Station station;
        SocatPty pty(station.installation.Root());
        QVERIFY(pty.Start());
        QTcpServer silent; // takes connections, never answers
        QVERIFY(HttpTestServer::ListenOnShortPort(silent));
        station.installation.SeedSerialPort(3, pty.DevicePath());
        station.Seed([&](clsZNTService& service) {
            service.TravelFlagActivateString = "TRAVEL";
            service.AddSerialOutput(
                SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "TA", "TA=0{0D}{0A}"));
            service.AddHTTPOutput(HttpOutputFor(silent.serverPort()));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));
        QByteArray received;
        QTest::qWait(200);
        pty.ReadAvailable();

        // The serial run goes first, then the HTTP run waits on the silent
        // server.
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Hello ItemType=7"));
        QVERIFY2(pty.ReadUntil(received, "NP=Hello\r\n"), received.constData());
        QVERIFY(WaitUntil([&] { return silent.hasPendingConnections(); }));

        received.clear();
        QElapsedTimer sent;
        sent.start();
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=\"TRAVEL news\" ItemType=9"));
        QVERIFY2(pty.ReadUntil(received, "TA"), received.constData());
        QVERIFY2(sent.elapsed() < 1000,
                 qPrintable(QString("the travel flag came after %1 ms").arg(sent.elapsed())));
        QVERIFY(received.startsWith("TA"));
        // The travel item itself follows once the held HTTP run has ended.
        QVERIFY2(pty.ReadUntil(received, "NP=TRAVEL news\r\n"), received.constData());
        QVERIFY(station.Stop());
    }
};

QTEST_GUILESS_MAIN(TravelDuringRunTest)
#include "tst_travelduringrun.moc"
