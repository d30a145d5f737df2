/*
 * Drives a real frmServer through loading, input and closing, and reads the results back from the
 * window, its scroll display and the settings store. Each test gets a fresh installation home,
 * writes stored values first where it needs them, then builds a window and loads it, as a rule
 * from a generated services.ini. Positions are stored in twips and shown in pixels at 15 twips to
 * a pixel, which the geometry checks rest on. The window is a local of the test, so it is gone
 * before cleanup drops the home.
 */
#include "FakePrompter.h"
#include "LumacastTestHome.h"
#include "core/Registry.h"
#include "lumacast/frmServer.h"
#include "platform/IniFile.h"
#include "platform/dab/DabServerControl.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

// The window, offscreen: placed from the settings, loaded from services.ini,
// switched by its arrows and popup entries, and its position written on
// close.
class frmServerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LumacastTestHome> m_home;
    const QString kKey = QStringLiteral("Software\\Tolvane\\Lumaview");

    QString stored(const QString& name) const {
        return GetRegistryString(HKEY_LOCAL_MACHINE, kKey, name, QStringLiteral("<none>"));
    }
    // Call this before the window is built and loaded, or the stored value comes too late to take
    // effect. A failed QVERIFY returns from this helper only; the calling test runs on but is
    // marked as failed.
    void store(const QString& name, const QString& value) {
        QVERIFY(m_home->store().writeString(HKEY_LOCAL_MACHINE, kKey, name, value));
    }
    // Listening without a port number lets the system pick a free one. The probe closes on return,
    // which releases the port for the window's own server. A result of 0 means that listening
    // failed.
    static int freePort() {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
    }
    // Services are numbered from 1, so a count of 2 writes Service1 and Service2 with the names S1
    // and S2.
    static void writeServices(IniFile& ini, int count) {
        QVERIFY(ini.writeString("General", "ListenPort", QString::number(freePort())));
        QVERIFY(ini.writeString("General", "ServiceCount", QString::number(count)));
        for (int i = 1; i <= count; ++i)
            QVERIFY(ini.writeString(QStringLiteral("Service%1").arg(i), "Name",
                                    QStringLiteral("S%1").arg(i)));
    }
    // The prompter has no answers queued, so the file must hold enough to load without a question.
    // The listen address is set before Load, because Load starts the listening.
    static bool load(frmServer& window, int services) {
        IniFile ini(QStringLiteral("services.ini"));
        writeServices(ini, services);
        window.lumacast().server().setListenAddress(QHostAddress::LocalHost);
        FakePrompter prompter;
        return window.Load(ini, prompter);
    }
    // Counts pixels with green above 200 and red below 80, so white, with its high red, is left
    // out. The comparison adds 1 or 0 per pixel.
    static int greenPixels(frmServer& window) {
        const QImage image = window.grab(window.textAreaPixels()).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).green() > 200 && image.pixelColor(x, y).red() < 80;
        }
        return count;
    }

private slots:
    void init() { m_home = std::make_unique<LumacastTestHome>(); }
    void cleanup() { m_home.reset(); }

    void loadPlacesAndCloseSaves() {
        store("Position.Left", "1500");
        // The leading blank and the fraction must be accepted: 752.6 / 15 is 50.17, which puts the
        // top at pixel 50, as 1500 / 15 puts the left at 100.
        store("Position.Top", " 752.6");
        frmServer window;
        QSignalSpy unloaded(&window, &frmServer::unloaded);
        QVERIFY(load(window, 2));
        window.show();
        QCOMPARE(window.pos(), QPoint(100, 50));
        QCOMPARE(window.size(), QSize(800, 280));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tolvane Ltd. DAB Server"));
        QVERIFY(window.lumacast().isScrolling());
        QVERIFY(window.lumacast().server().IsListening());
        QVERIFY(!window.miniMode());
        QVERIFY(!window.alwaysOnTop());

        // Closing converts back to twips: 200 * 15 = 3000 and 30 * 15 = 450.
        window.move(200, 30);
        window.close();
        QCOMPARE(unloaded.size(), 1);
        QCOMPARE(stored("Position.Left"), QStringLiteral("3000"));
        QCOMPARE(stored("Position.Top"), QStringLiteral("450"));
        QCOMPARE(stored("Position.MiniMode"), QStringLiteral("0"));
        QCOMPARE(stored("Position.AlwaysOnTop"), QStringLiteral("0"));
    }

    void storedModesAreApplied() {
        store("Position.MiniMode", "1");
        // The value 2 counts as on when read, and closing writes it back as 1.
        store("Position.AlwaysOnTop", "2");
        frmServer window;
        QVERIFY(load(window, 1));
        QVERIFY(window.miniMode());
        QVERIFY(window.miniModeAction()->isChecked());
        QVERIFY(window.alwaysOnTop());
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(window.size(), QSize(320, 65));
        window.close();
        QCOMPARE(stored("Position.MiniMode"), QStringLiteral("1"));
        QCOMPARE(stored("Position.AlwaysOnTop"), QStringLiteral("1"));
    }

    // A cancelled first run fails the load; closing still writes the values.
    void cancelledFirstRun() {
        // The home holds no services.ini, so Load has to ask, and the empty prompter cancels.
        frmServer window;
        IniFile ini(QStringLiteral("services.ini"));
        FakePrompter prompter;
        QVERIFY(!window.Load(ini, prompter));
        QVERIFY(!window.lumacast().isScrolling());
        window.close();
        QCOMPARE(stored("Position.Left"), QStringLiteral("0"));
        QCOMPARE(stored("Position.MiniMode"), QStringLiteral("0"));
    }

    void popupEntriesChooseTheService() {
        frmServer window;
        QVERIFY(load(window, 3));
        const QList<QAction*> entries = window.serviceActions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[1]->text(), QStringLiteral("S2"));
        QVERIFY(entries[0]->isChecked() && !entries[1]->isChecked());
        // Entries are indexed from 0 and services from 1, so entry 2 selects service 3.
        entries[2]->trigger();
        QCOMPARE(window.lumacast().display().current(), 3);
        QVERIFY(!entries[0]->isChecked() && entries[2]->isChecked());
        // The popup holds the two commands, a separator and the services.
        QCOMPARE(window.popupMenu()->actions().size(), 6);
        window.close();
    }

    void arrowButtonsStepThroughServices() {
        frmServer window;
        QVERIFY(load(window, 2));
        window.show();
        // A connection gives service 2 a caption of its own, so the title check below can tell it
        // from service 1.
        window.lumacast().display().setConnected(2, true, "127.0.0.1", "Studio");
        // The right arrow: 10410 to 11400 twips across, 2415 to 3300 down.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(720, 180));
        // The switch is made on the press, before the button is released.
        QCOMPARE(window.lumacast().display().current(), 2);
        QCOMPARE(window.windowTitle(), window.lumacast().display().caption(2));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(720, 180));
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(640, 180)); // left arrow
        QCOMPARE(window.lumacast().display().current(), 1);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(400, 20)); // no button
        QCOMPARE(window.lumacast().display().current(), 1);
        // Arrows leave the popup's check marks alone.
        QVERIFY(window.serviceActions()[0]->isChecked());
        window.close();
    }

    void textIsDrawnInGreen() {
        frmServer window;
        QVERIFY(load(window, 1));
        window.show();
        QCOMPARE(greenPixels(window), 0);
        window.NewDLSText(1, QStringLiteral("WWW"), true);
        const int width = window.lumacast().display().textWidth(1);
        QVERIFY(width > 0);
        // Move the text well into the area.
        for (int i = 0; i < 40; ++i)
            window.lumacast().display().step();
        // Forty steps of 50 twips have moved the text 2000 twips, about 133 pixels, to the left.
        QVERIFY(greenPixels(window) > 0);
        window.close();
    }

    void miniModeResizesAndClamps() {
        frmServer window;
        QVERIFY(load(window, 2));
        window.show();
        window.NewDLSText(1, QStringLiteral("abc"), true);
        window.miniModeAction()->trigger();
        QVERIFY(window.miniMode());
        QCOMPARE(window.size(), QSize(320, 65));
        QCOMPARE(window.textAreaPixels(), QRect(0, 0, 320, 65));
        // 320 pixels are 4800 twips. Both services are pulled in to the narrower area's right
        // edge, not just the one with a text; otherwise a text would first have to cross space
        // that is no longer visible.
        QCOMPARE(window.lumacast().display().position(1), 4800);
        QCOMPARE(window.lumacast().display().position(2), 4800);
        window.miniModeAction()->trigger();
        QCOMPARE(window.size(), QSize(800, 280));
        window.close();
    }

    void altF4Closes() {
        frmServer window;
        QVERIFY(load(window, 1));
        window.show();
        QSignalSpy unloaded(&window, &frmServer::unloaded);
        QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
        QCOMPARE(unloaded.size(), 1);
        QVERIFY(!window.isVisible());
    }
};

// The window is a widget, so it needs the QApplication that QTEST_MAIN creates when Qt Widgets is
// in use.
QTEST_MAIN(frmServerTest)
#include "tst_frmserver.moc"
