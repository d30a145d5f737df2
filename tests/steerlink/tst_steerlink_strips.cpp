// The status strips show their control's state and pass button clicks on.

#include "steerlink/windows/ClientStatusStrip.h"
#include "steerlink/windows/ServerStatusStrip.h"
#include "steerlink/windows/StatusLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace steerlink;

// In each test the control is declared before its strip, so the strip, which is built on a
// reference to it, is destroyed first.
class TestSteerlinkStrips : public QObject {
    Q_OBJECT

private slots:
    void serverStripFollowsItsControl();
    void clientStripFollowsItsControl();
};

void TestSteerlinkStrips::serverStripFollowsItsControl() {
    NetworkControlServer server;
    ServerStatusStrip strip(server);
    QCOMPARE(strip.size(), QSize(240, 45));
    QCOMPARE(strip.captionLabel()->text(), QStringLiteral("Network Server Status:"));
    QCOMPARE(strip.statusLabel()->text(), QStringLiteral("Off"));
    QCOMPARE(strip.listenButton()->text(), QStringLiteral("Listen"));
    QCOMPARE(strip.bootButton()->text(), QStringLiteral("Boot"));

    // Borrows a free port: listen() without a port number lets the system pick one. The number is
    // read before close(), because serverPort() returns 0 once the probe stops listening, and the
    // probe must be closed before the click so that the server can bind the same port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::Any));
    server.setListenPort(probe.serverPort());
    probe.close();
    QTest::mouseClick(strip.listenButton(), Qt::LeftButton);
    QCOMPARE(int(server.Status()), int(ncsListening));
    QCOMPARE(strip.statusLabel()->text(), QStringLiteral("Listening"));
    QCOMPARE(strip.statusLabel()->colour(), StatusColour::Yellow);
    QCOMPARE(strip.statusLabel()->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(strip.listenButton()->text(), QStringLiteral("Deafen"));

    // No client has connected at this point, so the click has no controller to end and the status
    // must stay as it was.
    QTest::mouseClick(strip.bootButton(), Qt::LeftButton); // keeps listening
    QCOMPARE(int(server.Status()), int(ncsListening));
    QTest::mouseClick(strip.listenButton(), Qt::LeftButton);
    QCOMPARE(int(server.Status()), int(ncsOff));
    QCOMPARE(strip.statusLabel()->text(), QStringLiteral("Off"));

    server.setCaption(QStringLiteral("Controller:"));
    server.setShowBootButton(false);
    // isVisible() is false for a child whose window was never shown. Without show() the boot
    // button check would pass whatever the setting, and the listen button check would fail.
    strip.show();
    QCOMPARE(strip.captionLabel()->text(), QStringLiteral("Controller:"));
    QVERIFY(!strip.bootButton()->isVisible());
    QVERIFY(strip.listenButton()->isVisible());
}

void TestSteerlinkStrips::clientStripFollowsItsControl() {
    NetworkControlClient client;
    ClientStatusStrip strip(client);
    QCOMPARE(strip.size(), QSize(240, 45));
    QCOMPARE(strip.captionLabel()->text(), QStringLiteral("Network Client Status:"));
    QCOMPARE(strip.statusLabel()->text(), QStringLiteral("Disconnected"));

    QTcpServer probe; // a port nobody listens on
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    client.ConnectToNetworkController(QStringLiteral("127.0.0.1"), port, qsrqSilent,
                                      qsrlWaitRelease, QStringLiteral("strip"));
    // No event loop turn lies between the call and these checks, so a refusal delivered through
    // the loop cannot replace the text first.
    QCOMPARE(strip.statusLabel()->text(), QStringLiteral("Connecting.."));
    QCOMPARE(strip.statusLabel()->colour(), StatusColour::Yellow);
    client.DisconnectFromNetworkController();
    QCOMPARE(strip.statusLabel()->text(), QStringLiteral("Disconnected"));
    QCOMPARE(strip.statusLabel()->colour(), StatusColour::ButtonFace);
}

// The strips are widgets and need the application object this macro creates; a guiless main would
// not do.
QTEST_MAIN(TestSteerlinkStrips)
#include "tst_steerlink_strips.moc"
