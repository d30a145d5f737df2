#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"

#include <QtTest>

using namespace e2e;

// A DAB output of the built znt logs on to the built lumacast and its text
// arrives there: lumacast shows its client connected in the window caption
// and starts drawing the text, which it draws only once a text came in.
class DabTest : public QObject {
    Q_OBJECT

private slots:
    void textArrivesAtLumacast() {
        Station station;
        XDisplay display;
        QVERIFY(display.Start());
        const quint16 port = FreeShortPort();
        QVERIFY(port != 0);
        QVERIFY(WriteFile(station.Path("services.ini"),
                          QString("[General]\r\nListenPort=%1\r\nServiceCount=1\r\n"
                                  "[Service1]\r\nName=RadioDAB\r\nPassword=dab-pw\r\n"
                                  "DefaultText=Waiting\r\n")
                              .arg(port)
                              .toLatin1()));
        Program lumacast;
        QVERIFY(lumacast.Start(LumacastPath(), {}, station.installation.Environment(display.Name()),
                               station.Path("lumacast.out")));
        QVERIFY2(WaitUntil([&] { return display.WindowNames().contains("DAB Server"); }),
                 ReadFile(station.Path("lumacast.out")).constData());
        QTest::qWait(500);
        const int before = LumacastTextPixels(display.Screenshot());

        station.Seed([&](clsZNTService& service) {
            service.AddDABOutput(DabOutputFor(port, "RadioDAB", "dab-pw"));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));
        QVERIFY2(WaitUntil([&] { return display.WindowNames().contains(") connected"); }),
                 qPrintable(display.WindowNames()));
        QCOMPARE(LumacastTextPixels(display.Screenshot()), before);

        QVERIFY(
            station.controller.Send("SET_CURRENT_ITEM ItemName=\"DAB Hello World\" ItemType=7"));
        int after = 0;
        QVERIFY2(WaitUntil([&] {
                     after = LumacastTextPixels(display.Screenshot());
                     return after > before + 100;
                 }),
                 qPrintable(QString("green pixels %1 before, %2 after").arg(before).arg(after)));
        QVERIFY(station.Stop());
        QVERIFY(lumacast.IsRunning());
    }
};

QTEST_MAIN(DabTest)
#include "tst_dab.moc"
