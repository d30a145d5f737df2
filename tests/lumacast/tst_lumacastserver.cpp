/*
 * Runs a LumacastServer against real client connections on the loopback address, and its scrolling
 * against a clock moved by hand. The network tests load two services from a written services.ini,
 * log a client on and follow the result through the server to the texts and captions of the
 * display. Such results arrive through the event loop, so they are awaited with QTRY macros. The
 * scroll test uses no file and no client: it advances the clock, calls runDueSteps and checks both
 * the number of steps and the position they lead to.
 */
#include "DabTestSupport.h"
#include "FakePrompter.h"
#include "LumacastTestHome.h"
#include "core/ProgramLog.h"
#include "lumacast/LumacastServer.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/dab/DabClientControl.h"
#include "platform/dab/DabServerControl.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

// Lumacast's server side: services.ini to the DAB server, a real client's
// texts and connection to the display, and the scroll timer on the clock.
class LumacastServerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LumacastTestHome> m_home;

    // The port is free again on return, because the probe is destroyed there, so a test can give
    // the same number to the server and the client. 0 means that the probe could not listen.
    static int freePort() {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
    }

    // A server loaded from a services.ini with two services, listening on
    // 127.0.0.1.
    static void loadTwoServices(LumacastServer& lumacast, int port) {
        // Service1 gets no DefaultText, so one service falls back to the built-in text and the
        // other has its own.
        IniFile ini(QStringLiteral("services.ini"));
        QVERIFY(ini.writeString("General", "ListenPort", QString::number(port)));
        QVERIFY(ini.writeString("General", "ServiceCount", "2"));
        QVERIFY(ini.writeString("Service1", "Name", "Alpha"));
        QVERIFY(ini.writeString("Service1", "Password", "a-pass"));
        QVERIFY(ini.writeString("Service2", "Name", "Beta"));
        QVERIFY(ini.writeString("Service2", "Password", "b-pass"));
        QVERIFY(ini.writeString("Service2", "DefaultText", "Beta default"));
        // A fixed 100 twips per character replaces font measuring, so widths do not depend on the
        // fonts of the machine.
        lumacast.display().setMeasure([](const QString& text) { return int(text.size()) * 100; });
        lumacast.display().setAreaWidth(7755);
        // The address has to be set first, because loadServices starts the listening.
        lumacast.server().setListenAddress(QHostAddress::LocalHost);
        FakePrompter prompter;
        QVERIFY(lumacast.loadServices(ini, prompter));
        QVERIFY(lumacast.server().IsListening());
    }

    // Logs on in two stages, as a log-on needs an established connection. A result of 0 says only
    // that the request was taken; the state changes later, while the QTRY macros process events. A
    // failed check leaves this helper but not the calling test.
    static void logOn(DabClientControl& client, int port, const QString& name,
                      const QString& password) {
        QCOMPARE(client.ConnectToServer(DabTest::kHost, port), 0);
        QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), int(DabClientControl::StateConnected),
                                  DabTest::kTimeoutMs);
        QCOMPARE(client.LogOn(name, password), 0);
        QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), int(DabClientControl::StateLoggedOn),
                                  DabTest::kTimeoutMs);
    }

private slots:
    void init() { m_home = std::make_unique<LumacastTestHome>(); }
    void cleanup() { m_home.reset(); }

    void servicesReachTheServer() {
        LumacastServer lumacast;
        QSignalSpy added(&lumacast, &LumacastServer::serviceAdded);
        const int port = freePort();
        loadTwoServices(lumacast, port);
        QCOMPARE(lumacast.server().Port(), port);
        // The services.ini written above names no timeout, so 20 comes from the program.
        QCOMPARE(lumacast.server().MsgTimeout(), 20);
        QCOMPARE(lumacast.server().NumberOfServices(), 2);
        QCOMPARE(lumacast.server().ServiceDefaultText(1), QStringLiteral("Default Service Text"));
        QCOMPARE(added.size(), 2);
        // The signal carries the service's number, counted from 1, and its name.
        QCOMPARE(added[1], (QVariantList{2, QStringLiteral("Beta")}));
        QCOMPARE(lumacast.display().serviceCount(), 2);
        QCOMPARE(lumacast.findService("Beta"), 2);
        // Names are matched with case, and 0, which is no service number, means not found.
        QCOMPARE(lumacast.findService("beta"), 0);

        // Loading again starts afresh.
        QSignalSpy cleared(&lumacast, &LumacastServer::servicesCleared);
        // The same port is used again, so the server has to be able to listen on it a second time.
        // Adding to the old services instead of replacing them would make both counts 4.
        loadTwoServices(lumacast, port);
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(lumacast.server().NumberOfServices(), 2);
        QCOMPARE(lumacast.display().serviceCount(), 2);
    }

    void failedFirstRunAddsNothing() {
        LumacastServer lumacast;
        IniFile ini(QStringLiteral("services.ini"));
        FakePrompter prompter; // every question cancelled
        // With no services.ini in the home, loading has to ask and gets a cancel. It must stop
        // before the server is given a service or starts to listen.
        QVERIFY(!lumacast.loadServices(ini, prompter));
        QCOMPARE(lumacast.server().NumberOfServices(), 0);
        QVERIFY(!lumacast.server().IsListening());
    }

    // A client logs on to the second service: the caption shows it, its text
    // reaches that service (line breaks removed), and when it says goodbye
    // the service goes back to its default text.
    void clientTextReachesTheDisplay() {
        LumacastServer lumacast;
        const int port = freePort();
        loadTwoServices(lumacast, port);
        // A spy records only signals sent after its creation, so it has to exist before the
        // log-on.
        QSignalSpy captions(&lumacast, &LumacastServer::captionChanged);

        DabClientControl client;
        logOn(client, port, "Beta", "b-pass");
        QTRY_VERIFY_WITH_TIMEOUT(!captions.isEmpty(), DabTest::kTimeoutMs);
        const QString caption = lumacast.display().windowCaption();
        QVERIFY2(caption.startsWith(QStringLiteral("Tolvane Ltd. DAB Server - ")) &&
                     caption.endsWith(QStringLiteral("(127.0.0.1) connected")),
                 qPrintable(caption));
        QCOMPARE(lumacast.display().caption(2), caption);
        // The other service keeps the plain caption.
        QCOMPARE(lumacast.display().caption(1), ScrollDisplay::kCaption);

        // The line break is dropped without a blank in its place, so Artist and Title run
        // together.
        QCOMPARE(client.SendDLSText(QStringLiteral("Now: Artist\r\nTitle")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lumacast.display().text(2), QStringLiteral("Now: ArtistTitle"),
                                  DabTest::kTimeoutMs);
        // A new text starts at the right edge, which is the full area width.
        QCOMPARE(lumacast.display().position(2), 7755);
        QCOMPARE(lumacast.display().text(1), QString());
        QVERIFY(lumacast.isScrolling());

        // The goodbye undoes both the text and the caption. Each is awaited by itself, so the test
        // does not rely on both being done at once.
        QCOMPARE(client.CloseConnection(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lumacast.display().text(2), QStringLiteral("Beta default"),
                                  DabTest::kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(lumacast.display().windowCaption(), ScrollDisplay::kCaption,
                                  DabTest::kTimeoutMs);
    }

    void lostClientResetsTheCaption() {
        LumacastServer lumacast;
        const int port = freePort();
        loadTwoServices(lumacast, port);
        auto client = std::make_unique<DabClientControl>();
        logOn(*client, port, "Alpha", "a-pass");
        // This wait must come first. The caption before a log-on equals the one after a lost
        // connection, so without it the next wait could pass before the server had taken note of
        // the client.
        QTRY_COMPARE_WITH_TIMEOUT(lumacast.display().caption(1).endsWith("connected"), true,
                                  DabTest::kTimeoutMs);
        client.reset(); // gone without goodbye
        QTRY_COMPARE_WITH_TIMEOUT(lumacast.display().caption(1), ScrollDisplay::kCaption,
                                  DabTest::kTimeoutMs);
        QCOMPARE(lumacast.display().windowCaption(), ScrollDisplay::kCaption);
    }

    void wrongPasswordReachesNothing() {
        LumacastServer lumacast;
        const int port = freePort();
        loadTwoServices(lumacast, port);
        DabClientControl client;
        QCOMPARE(client.ConnectToServer(DabTest::kHost, port), 0);
        QTRY_COMPARE_WITH_TIMEOUT(client.ConnectionState(), int(DabClientControl::StateConnected),
                                  DabTest::kTimeoutMs);
        // Both spies are created before LogOn, so that they catch what the refused log-on causes.
        QSignalSpy failed(&client, &DabClientControl::LogOnFailed);
        QSignalSpy status(&lumacast, &LumacastServer::statusChanged);
        QCOMPARE(client.LogOn("Alpha", "wrong-Zq9"), 0);
        // The client learns of the refusal from the server, so the checks on the server's side
        // follow without a wait of their own.
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), DabTest::kTimeoutMs);
        QCOMPARE(lumacast.display().windowCaption(), ScrollDisplay::kCaption);

        // The refusal is the status and a line of the log; the password is in neither.
        const QString refusal = QStringLiteral(
            "Log-on from 127.0.0.1 to \"Alpha\" refused: unknown service or wrong password");
        QCOMPARE(lumacast.statusText(), refusal);
        QCOMPARE(status.last().at(0).toString(), refusal);
        QFile log(LogFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        // The lines that must be there are checked before the one that must not. They prove that
        // this is the log in use; in an unrelated or empty file the missing password would mean
        // nothing.
        QVERIFY(logged.contains(refusal.toLatin1() + "\r\n"));
        QVERIFY(logged.contains("Listening on port"));
        QVERIFY(!logged.contains("wrong-Zq9"));
    }

    void scrollStepsFollowTheClock() {
        // The clock is installed before the server is constructed and, as locals are destroyed in
        // reverse order, outlives it. The server therefore works on manual time for its whole
        // life.
        ManualClock clock;
        ScopedClock installed(clock);
        LumacastServer lumacast;
        lumacast.display().setMeasure([](const QString& text) { return int(text.size()) * 100; });
        lumacast.display().setAreaWidth(1000);
        // A service alone does not start the scrolling; the first text does.
        lumacast.addService({"A", "", ""});
        QCOMPARE(lumacast.runDueSteps(), 0); // not scrolling yet

        lumacast.NewDLSText(1, QStringLiteral("ab"), true);
        QVERIFY(lumacast.isScrolling());
        // 950 is one 50-twip step in from the right edge at 1000, although no time has passed yet.
        QCOMPARE(lumacast.display().position(1), 950);
        QSignalSpy drawn(&lumacast, &LumacastServer::drawingChanged);

        // A step is due every 20 ms, so 19 ms give none and one more completes it.
        clock.advanceMs(19);
        QCOMPARE(lumacast.runDueSteps(), 0);
        clock.advanceMs(1);
        QCOMPARE(lumacast.runDueSteps(), 1);
        QCOMPARE(lumacast.display().position(1), 900);
        QCOMPARE(drawn.size(), 1);

        // A late timer catches up; the remainder carries over.
        clock.advanceMs(110);
        // 110 ms are five steps with 10 ms left over, and 900 - 5 * 50 = 650. The next 10 ms
        // complete another step.
        QCOMPARE(lumacast.runDueSteps(), 5);
        QCOMPARE(lumacast.display().position(1), 650);
        clock.advanceMs(10);
        QCOMPARE(lumacast.runDueSteps(), 1);
        QCOMPARE(lumacast.display().position(1), 600);

        // 2500 twips a second. A round is 25 steps: from the right edge
        // (1000) until the 200-twip text has gone past -200, then back in.
        clock.advanceMs(1000);
        QCOMPARE(lumacast.runDueSteps(), 50);
        // 50 steps are two full rounds, so the text is back where it was.
        QCOMPARE(lumacast.display().position(1), 600);
        clock.advanceMs(17 * 20);
        // 600 - 17 * 50 = -250, which is past -200, so the step after these brings the text in
        // again at 950.
        QCOMPARE(lumacast.runDueSteps(), 17);
        QCOMPARE(lumacast.display().position(1), -250);
        clock.advanceMs(20);
        QCOMPARE(lumacast.runDueSteps(), 1);
        QCOMPARE(lumacast.display().position(1), 950);

        // A long stall does not replay every step.
        clock.advanceMs(3600 * 1000);
        // An hour holds 180000 steps of 20 ms; the limit of 250 is five seconds' worth.
        QVERIFY(lumacast.runDueSteps() <= 250);
        clock.advanceMs(20);
        // Exactly one step shows that the rest of the hour was discarded and not kept as a
        // backlog.
        QCOMPARE(lumacast.runDueSteps(), 1);

        // With scrolling off, 100 ms, otherwise five steps, yield none.
        lumacast.setScrolling(false);
        clock.advanceMs(100);
        QCOMPARE(lumacast.runDueSteps(), 0);
    }
};

// QTEST_MAIN supplies the application object that the event processing for sockets depends on.
QTEST_MAIN(LumacastServerTest)
#include "tst_lumacastserver.moc"
