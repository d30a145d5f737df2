#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"

#include <QtTest>

using namespace e2e;

// A Serial output of the built znt on a pseudo-terminal pair: the exact
// bytes of each item, and the travel-flag texts around a travel item.
class SerialTest : public QObject {
    Q_OBJECT

private slots:
    void bytesAndTravelFlag() {
        Station station;
        SocatPty pty(station.installation.Root());
        QVERIFY(pty.Start());
        station.installation.SeedSerialPort(3, pty.DevicePath());
        station.Seed([&](clsZNTService& service) {
            service.TravelFlagActivateString = "TRAVEL";
            service.TravelFlagDeactivateTimeout = 1;
            service.AddSerialOutput(SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}",
                                                    "TA=1{0D}{0A}", "TA=0{0D}{0A}"));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));
        QByteArray received;
        // Whatever the output sent as it opened the port is not this case's.
        QTest::qWait(200);
        pty.ReadAvailable();
        received.clear();

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Hello ItemType=7"));
        QVERIFY2(pty.ReadUntil(received, "NP=Hello\r\n"), received.constData());
        QCOMPARE(received, QByteArray("NP=Hello\r\n"));

        received.clear();
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=\"TRAVEL news\" ItemType=9"));
        QVERIFY2(pty.ReadUntil(received, "TA=1\r\n"), received.constData());
        QVERIFY2(pty.ReadUntil(received, "NP=TRAVEL news\r\n"), received.constData());

        received.clear();
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Music ItemType=7"));
        QVERIFY2(pty.ReadUntil(received, "NP=Music\r\n"), received.constData());
        QVERIFY2(pty.ReadUntil(received, "TA=0\r\n"), received.constData());
        QVERIFY(station.Stop());
    }

    // The send-log folder cannot be made (a log share gone): one box says
    // so, and every item reaches the port while it is open.
    void sendLogFolderThatCannotBeMade() {
        Station station;
        SocatPty pty(station.installation.Root());
        QVERIFY(pty.Start());
        station.installation.SeedSerialPort(3, pty.DevicePath());
        const QString blocker = station.Path("blocker");
        QVERIFY(WriteFile(blocker, "a file where the folder should be"));
        station.Seed([&](clsZNTService& service) {
            service.LoggingPath = blocker + "\\logs";
            service.AddSerialOutput(
                SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", ""));
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());
        QTest::qWait(200);
        pty.ReadAvailable();

        QByteArray received;
        for (const QByteArray item : {"One", "Two", "Three"}) {
            QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=" + item + " ItemType=7"));
            QVERIFY2(pty.ReadUntil(received, "NP=" + item + "\r\n"), received.constData());
        }
        const QString windows = gui.Do({"windows"});
        QCOMPARE(windows.count("QMessageBox:"), 1);
        const QString text = gui.Answer("OK");
        QVERIFY2(text.startsWith("There was a problem While Attempting to Create Directories on "
                                 "Destination Drive."),
                 qPrintable(gui.Error()));
        QVERIFY(station.Stop());
    }
};

QTEST_GUILESS_MAIN(SerialTest)
#include "tst_serial.moc"
