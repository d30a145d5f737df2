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
        const quint16 port = FreeShortPort();
        QVERIFY(port != 0);
        const QByteArray services = QString("[General]\r\nListenPort=%1\r\nServiceCount=1\r\n"
                                            "[Service1]\r\nName=RadioDAB\r\nPassword=dab-pw\r\n"
                                            "DefaultText=Waiting\r\n")
                                        .arg(port)
                                        .toLatin1();
        LumacastOnItsDisplay lumacast;
        QVERIFY2(lumacast.Start(station, services),
                 ReadFile(station.Path("lumacast.out")).constData());
        const XDisplay& display = *lumacast.display;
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
        QVERIFY(lumacast.program->IsRunning());
    }
};

QTEST_MAIN(DabTest)
#include "tst_dab.moc"
