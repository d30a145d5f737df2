#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "NotAFile.h"
#include "PtyPair.h"

#include "ControlNumbers.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace e2e;

namespace {

// What cuts a slow send of a long line before its end.
enum CutBy { DrainLimit, EditOk, DeleteBefore, EditOkOnHeldLine };
// A Serial output's handshaking code for XON/XOFF.
constexpr qint32 kXonXoff = 1;
// Characters of a slow send that still holds its line once a dialog has
// been worked.
constexpr int kLongLine = 4000;

// The "Type" cell of the service's n-th Serial row as the window shows it:
// "ok\tnormal" on the grid's own background, else "ok\t#rrggbb".
QString SerialRowColour(Gui& gui, const QString& service, int n) {
    return gui.Do({"colour", service, "Serial", QString::number(n)});
}

// Edits the service's n-th Serial output through its dialog, as a user does
// (a changed line speed), and waits until the dialog has gone.
bool EditSerialOutput(Gui& gui, const QString& service, int n) {
    const QString dialog = "Serial Output Properties";
    return gui.Ok({"select", service, "Serial", QString::number(n)}) && gui.Ok({"menu", "Edit"}) &&
           gui.OkWithin({"set", dialog, "9600,n,8,1", "19200,n,8,1"}, 10000) &&
           gui.Ok({"click", dialog, "OK"}) && gui.GoneWithin(dialog, 10000);
}

} // namespace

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

    // A slow send of a long line cut before its end: by its 2 s drain limit
    // on a line held by XOFF (then XON and a new item), by an Edit OK of the
    // output (a travel text waiting for it goes out through the output that
    // replaced it), or by the delete of the Serial output before it (which
    // restarts it on the same port). The far end gets the fragment as a line
    // of its own: the next text begins after its line end, never glued to it.
    // Or by an Edit OK while its first slice waits on a line held by XOFF:
    // the port drops the slice, so nothing of the text went out and no line
    // end is owed.
    void cutLineEndsBeforeTheNextText_data() {
        QTest::addColumn<int>("cutBy");
        QTest::addColumn<QByteArrayList>("nextTexts"); // the texts that follow, in any order
        QTest::newRow("drain limit, line held by XOFF")
            << int(DrainLimit) << QByteArrayList{"NP=Next"};
        QTest::newRow("Edit OK mid-send")
            << int(EditOk) << QByteArrayList{"TA=1\r\n", "NP=TRAVEL news"};
        QTest::newRow("Serial output before it deleted mid-send")
            << int(DeleteBefore) << QByteArrayList{"NP=Next"};
        QTest::newRow("Edit OK mid-send on a line held by XOFF: none of it left")
            << int(EditOkOnHeldLine) << QByteArrayList{"NP=Next"};
    }
    void cutLineEndsBeforeTheNextText() {
        QFETCH(int, cutBy);
        QFETCH(QByteArrayList, nextTexts);
        Station station;
        PtyPair pty;
        PtyPair before;
        QVERIFY(SeedTwoSerialPorts(station.installation, pty, before));
        const QString filler(kLongLine, QLatin1Char('y'));
        station.Seed([&](clsZNTService& service) {
            service.LoggingPath = station.Path("sendlogs");
            service.TravelFlagActivateString = "TRAVEL";
            if (cutBy == DeleteBefore)
                service.AddSerialOutput(
                    SerialOutputFor(4, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", ""));
            auto serial = SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>" + filler, "{0D}{0A}",
                                          "TA=1{0D}{0A}", "TA=0{0D}{0A}");
            serial->UseSlowSend = true;
            serial->HandShaking = kXonXoff;
            service.AddSerialOutput(serial);
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        // The held-line row reads from the program log when the send began.
        QVERIFY2(
            station.Start(cutBy == EditOkOnHeldLine ? QStringList{"/DEBUG"} : QStringList{}, extra),
            qPrintable(station.Error()));
        QVERIFY(gui.Connect());
        // Whatever the output sent as it opened the port is not this case's.
        QTest::qWait(200);
        pty.readAvailable();
        QByteArray received;
        const auto arrived = [&](const QByteArray& bytes) {
            received += pty.readAvailable();
            return received.contains(bytes);
        };
        // The case holds only while the send of the long line is going on.
        const auto stillSending = [&] {
            arrived(QByteArray());
            return received.startsWith("NP=Song") && !received.contains("\r\n");
        };

        const bool held = cutBy == DrainLimit || cutBy == EditOkOnHeldLine;
        if (held) {
            QVERIFY(pty.write("\x13"));
            QVERIFY(WaitUntil([&] { return LineHeld(pty); }));
        }
        const QString dialog = "Serial Output Properties";
        if (cutBy == EditOkOnHeldLine) {
            // The dialog is up and changed before the item comes, so that
            // its OK meets the first slice waiting on the held line well
            // inside the send's drain limit.
            QVERIFY2(gui.Ok({"select", station.ServiceName(), "Serial", "1"}),
                     qPrintable(gui.Error()));
            QVERIFY2(gui.Ok({"menu", "Edit"}), qPrintable(gui.Error()));
            QVERIFY2(gui.OkWithin({"set", dialog, "9600,n,8,1", "19200,n,8,1"}, 10000),
                     qPrintable(gui.Error()));
        }
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Song ItemType=7"));
        if (cutBy == DrainLimit) {
            QVERIFY2(
                WaitUntil([&] {
                    return SendLogs(station.Path("sendlogs")).contains("{PARTLY SENT} NP=Song");
                }),
                SendLogs(station.Path("sendlogs")).right(200).constData());
            QVERIFY(pty.write("\x11"));
            QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Next ItemType=7"));
        } else if (cutBy == EditOk) {
            QVERIFY2(WaitUntil([&] { return arrived("NP=Song"); }), received.constData());
            QVERIFY(
                station.controller.Send("SET_CURRENT_ITEM ItemName=\"TRAVEL news\" ItemType=9"));
            QVERIFY2(gui.Ok({"select", station.ServiceName(), "Serial", "1"}),
                     qPrintable(gui.Error()));
            QVERIFY2(gui.Ok({"menu", "Edit"}), qPrintable(gui.Error()));
            QVERIFY2(gui.OkWithin({"set", dialog, "9600,n,8,1", "19200,n,8,1"}, 10000),
                     qPrintable(gui.Error()));
            QVERIFY2(stillSending(), "the send ended before the edit: the long line is too short");
            QVERIFY2(gui.Ok({"click", dialog, "OK"}), qPrintable(gui.Error()));
            QVERIFY2(gui.GoneWithin(dialog, 10000), qPrintable(gui.Error()));
        } else if (cutBy == DeleteBefore) {
            QVERIFY2(WaitUntil([&] { return arrived("NP=Song"); }), received.constData());
            QVERIFY2(gui.Ok({"select", station.ServiceName(), "Serial", "1"}),
                     qPrintable(gui.Error()));
            QVERIFY2(gui.Ok({"menu", "Delete"}), qPrintable(gui.Error()));
            QVERIFY2(stillSending(),
                     "the send ended before the delete: the long line is too short");
            QVERIFY2(gui.Answer("Yes").startsWith("Do you want to delete this"),
                     qPrintable(gui.Error()));
            QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Next ItemType=7"));
        } else {
            // The first slice waits on the held line when the edit lets go
            // of the port.
            QVERIFY2(WaitUntil([&] {
                         return station.installation.ProgramLog("znt").contains(
                             "Slow sending Serial 'NP=Song");
                     }),
                     "the item's send never began");
            QVERIFY2(gui.Ok({"click", dialog, "OK"}), qPrintable(gui.Error()));
            QVERIFY2(gui.GoneWithin(dialog, 10000), qPrintable(gui.Error()));
            QVERIFY2(!station.installation.ProgramLog("znt").contains("did not take the text"),
                     "the send's drain limit cut it before the edit: the edit came too late");
            QVERIFY(pty.write("\x11"));
            QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Next ItemType=7"));
        }

        const auto allArrived = [&] {
            return std::all_of(nextTexts.begin(), nextTexts.end(), arrived);
        };
        QVERIFY2(WaitUntil(allArrived), received.right(200).constData());
        // Every cut writes its send-log line, also one made by letting go of
        // the port: marked by what of the text left the port.
        const QByteArray cutMark =
            cutBy == EditOkOnHeldLine ? "{NOT SENT} NP=Song" : "{PARTLY SENT} NP=Song";
        QVERIFY2(WaitUntil([&] { return SendLogs(station.Path("sendlogs")).contains(cutMark); }),
                 SendLogs(station.Path("sendlogs")).right(200).constData());
        if (cutBy == EditOkOnHeldLine) {
            // Nothing of the cut text reached the far end: nothing of its
            // line is owed, and no empty line comes first.
            QVERIFY2(!received.startsWith("\r\n") && !received.contains("\r\n\r\n"),
                     received.left(200).constData());
            const qsizetype at = received.indexOf("NP=Next");
            QVERIFY2(at == 0 || received.mid(at - 2, 2) == "\r\n", received.left(200).constData());
            QVERIFY(station.Stop());
            return;
        }
        // The first line is the cut one, shorter than the whole; each text
        // after it begins a line of its own.
        const qsizetype lineEnd = received.indexOf("\r\n");
        const QByteArray firstLine = received.left(lineEnd);
        const QByteArray cutLine = "NP=Song" + filler.toLatin1();
        QVERIFY2(lineEnd > 0 && cutLine.startsWith(firstLine) && firstLine.size() < cutLine.size(),
                 received.right(200).constData());
        for (const QByteArray& text : nextTexts) {
            const qsizetype at = received.indexOf(text);
            QVERIFY2(at > lineEnd && received.mid(at - 2, 2) == "\r\n",
                     received.mid(std::max<qsizetype>(at - 40, 0), 80).constData());
        }
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReport(station.znt.Output()).isEmpty(),
                 qPrintable(SanitizerReport(station.znt.Output())));
    }

    // Two services send to one serial device: service 1 holds it first, so
    // service 2's output cannot open it yet. Service 1's Serial output is
    // deleted in the middle of a slow send of a long line; service 2's next
    // item opens the device and begins after the cut line's end, whichever
    // service left that line open.
    void cutLineEndedForTheNextServiceOnTheDevice() {
        Installation installation;
        PtyPair pty;
        QVERIFY(pty.isOpen());
        installation.SeedSerialPort(3, pty.slavePath());
        ControlNumbers numbers(2);
        QCOMPARE(numbers.Count(), 2);
        const int tag = QRandomGenerator::global()->bounded(1000000);
        const QString first = QString("E2E Serial One %1").arg(tag);
        const QString second = QString("E2E Serial Two %1").arg(tag);
        const QString filler(kLongLine, QLatin1Char('y'));
        const auto seed = [&](qint16 number, const QString& name, int controlNumber,
                              const QString& format, bool slow) {
            installation.SeedService(number, [&](clsZNTService& service) {
                service.ServiceName = name;
                service.InfoSourceType = 0;
                service.CastrelTCPControlPort = qint16(controlNumber);
                service.InstantUpdate = true;
                service.LoggingPath = installation.Path("sendlogs");
                auto serial = SerialOutputFor(3, format, "{0D}{0A}", "", "");
                serial->UseSlowSend = slow;
                service.AddSerialOutput(serial);
            });
        };
        seed(1, first, numbers.At(0), "NP=<ZNT_NOW_ITEMNAME>" + filler, true);
        seed(2, second, numbers.At(1), "NP2=<ZNT_NOW_ITEMNAME>", false);

        Gui gui(installation.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        Znt znt(installation);
        QVERIFY(znt.Start({}, extra));
        QVERIFY(gui.Connect());
        Controller one;
        Controller two;
        QVERIFY2(one.LogOn(numbers.At(0), "Castrel", first),
                 qPrintable(one.Error() + "\n" + znt.Output()));
        QVERIFY2(two.LogOn(numbers.At(1), "Castrel", second),
                 qPrintable(two.Error() + "\n" + znt.Output()));
        QTest::qWait(200);
        pty.readAvailable();

        QByteArray received;
        const auto arrived = [&](const QByteArray& bytes) {
            received += pty.readAvailable();
            return received.contains(bytes);
        };
        QVERIFY(one.Send("SET_CURRENT_ITEM ItemName=Song ItemType=7"));
        QVERIFY2(WaitUntil([&] { return arrived("NP=Song"); }), received.constData());
        QVERIFY2(gui.Ok({"select", first, "Serial", "1"}), qPrintable(gui.Error()));
        QVERIFY2(gui.Ok({"menu", "Delete"}), qPrintable(gui.Error()));
        arrived(QByteArray());
        QVERIFY2(!received.contains("\r\n"),
                 "the send ended before the delete: the long line is too short");
        QVERIFY2(gui.Answer("Yes").startsWith("Do you want to delete this"),
                 qPrintable(gui.Error()));

        QVERIFY(two.Send("SET_CURRENT_ITEM ItemName=Other ItemType=7"));
        QVERIFY2(WaitUntil([&] { return arrived("NP2=Other\r\n"); }),
                 received.right(200).constData());
        const QByteArray cutLine = "NP=Song" + filler.toLatin1();
        const qsizetype at = received.indexOf("NP2=Other");
        const QByteArray fragment = received.left(at);
        QVERIFY2(fragment.endsWith("\r\n") && cutLine.startsWith(fragment.chopped(2)) &&
                     fragment.size() - 2 < cutLine.size(),
                 received.mid(std::max<qsizetype>(at - 40, 0), 80).constData());
        QVERIFY(znt.Stop());
        QVERIFY2(SanitizerReport(znt.Output()).isEmpty(),
                 qPrintable(SanitizerReport(znt.Output())));
    }

    // A Serial output in the middle of a slow send is stopped by the window:
    // Edit OK replaces it, Delete removes it (the Serial output behind it,
    // restarted, takes its row), a settings OK reloads every output. The
    // row, yellow while the cut run was on, returns to the normal background
    // though that run never ends.
    void cutRunRowBackToNormal_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("Edit OK") << "edit";
        QTest::newRow("Delete: the output behind it takes its row") << "delete";
        QTest::newRow("service settings OK") << "settings";
    }
    void cutRunRowBackToNormal() {
        QFETCH(QString, change);
        Station station;
        PtyPair pty;
        PtyPair before;
        QVERIFY(SeedTwoSerialPorts(station.installation, pty, before));
        const QString filler(kLongLine, QLatin1Char('y'));
        // There already, so the settings dialog's OK does not offer to make it.
        QVERIFY(QDir().mkpath(station.Path("sendlogs")));
        station.Seed([&](clsZNTService& service) {
            service.LoggingPath = station.Path("sendlogs");
            auto slow = SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>" + filler, "{0D}{0A}", "", "");
            slow->UseSlowSend = true;
            service.AddSerialOutput(slow);
            if (change == "delete")
                service.AddSerialOutput(
                    SerialOutputFor(4, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", ""));
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());
        QTest::qWait(200);
        pty.readAvailable();
        QByteArray received;
        const auto arrived = [&](const QByteArray& bytes) {
            received += pty.readAvailable();
            return received.contains(bytes);
        };

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Song ItemType=7"));
        QVERIFY2(WaitUntil([&] { return arrived("NP=Song"); }), received.constData());
        const QString service = station.ServiceName();
        QCOMPARE(SerialRowColour(gui, service, 1), QString("ok\t#ffff00"));
        if (change == "edit") {
            QVERIFY2(EditSerialOutput(gui, service, 1), qPrintable(gui.Error()));
        } else if (change == "delete") {
            QVERIFY2(gui.Ok({"select", service, "Serial", "1"}), qPrintable(gui.Error()));
            QVERIFY2(gui.Ok({"menu", "Delete"}), qPrintable(gui.Error()));
            QVERIFY2(gui.Answer("Yes").startsWith("Do you want to delete this"),
                     qPrintable(gui.Error()));
        } else {
            const QString dialog = "Service Settings";
            QVERIFY2(gui.Ok({"activate", service}), qPrintable(gui.Error()));
            QVERIFY2(gui.Ok({"menu", "Service Properties"}), qPrintable(gui.Error()));
            QVERIFY2(WaitUntil([&] { return gui.HasWindow(dialog); }), "no settings dialog");
            QVERIFY2(gui.Ok({"click", dialog, "OK"}), qPrintable(gui.Error()));
            QVERIFY2(gui.GoneWithin(dialog, 10000), qPrintable(gui.Error()));
        }
        // The change cut the send of the long line.
        QVERIFY2(WaitUntil([&] {
                     return SendLogs(station.Path("sendlogs")).contains("{PARTLY SENT} NP=Song");
                 }),
                 SendLogs(station.Path("sendlogs")).right(200).constData());
        QVERIFY2(WaitUntil([&] { return SerialRowColour(gui, service, 1) == "ok\tnormal"; }),
                 qPrintable(SerialRowColour(gui, service, 1)));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReport(station.znt.Output()).isEmpty(),
                 qPrintable(SanitizerReport(station.znt.Output())));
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

    // The day's send log is a named pipe, or a link to a terminal: znt never
    // waits on it and writes nothing into it; every item reaches the port,
    // no box opens, and SIGTERM ends znt.
    void sendLogThatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("terminal") << "terminal";
    }
    void sendLogThatIsNoFile() {
        QFETCH(QString, kind);
        Station station;
        SocatPty pty(station.installation.Root());
        QVERIFY(pty.Start());
        station.installation.SeedSerialPort(3, pty.DevicePath());
        station.Seed([&](clsZNTService& service) {
            service.LoggingPath = station.Path("sendlogs");
            service.AddSerialOutput(
                SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", ""));
        });
        const QString folder = station.Path("sendlogs/Service 01");
        QVERIFY(QDir().mkpath(folder));
        auto log = std::make_unique<NotAFile>(
            folder + QDate::currentDate().toString("/yyyy-MM-dd") + "-Serial-03.log", kind);
        QVERIFY(log->IsPlaced());
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());

        QByteArray received;
        for (const QByteArray item : {"One", "Two", "Three"}) {
            QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=" + item + " ItemType=7"));
            QVERIFY2(pty.ReadUntil(received, "NP=" + item + "\r\n"), received.constData());
        }
        QCOMPARE(gui.Do({"windows"}).count("QMessageBox:"), 0);
        QVERIFY2(station.Stop(), qPrintable(station.znt.Output()));
        QVERIFY(log->StillInPlace());
        QCOMPARE(log->Received(), QByteArray());
        // No send log went anywhere else.
        log.reset();
        QVERIFY2(SendLogs(station.Path("sendlogs")).isEmpty(),
                 SendLogs(station.Path("sendlogs")).constData());
    }
};

QTEST_GUILESS_MAIN(SerialTest)
#include "tst_serial.moc"
