#include "E2eHarness.h"
#include "NotAFile.h"

#include <QDir>
#include <QtTest>

using namespace e2e;

// The built znt with something other than a file at its program log's name.
class ProgramLogTest : public QObject {
    Q_OBJECT

private slots:
    // The day's log is a named pipe, or a link to a terminal, and znt starts
    // with /DEBUG (a line at once): it never waits on the log and writes
    // nothing into it; its control port answers, an item is published, and
    // SIGTERM ends it with status 0.
    void logThatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("terminal") << "terminal";
    }
    void logThatIsNoFile() {
        QFETCH(QString, kind);
        Station station;
        const QString page = station.Path("now.tpl");
        const QString published = station.Path("now.txt");
        QVERIFY(WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>"));
        station.Seed(
            [&](clsZNTService& service) { service.AddFileOutput(FileOutputFor(page, published)); });
        QVERIFY(QDir().mkpath(station.Path("log")));
        NotAFile log(station.Path("log/znt" + QDate::currentDate().toString(".yyyyMMdd") + ".log"),
                     kind);
        QVERIFY(log.IsPlaced());

        QVERIFY2(station.Start({"/DEBUG"}), qPrintable(station.Error()));
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Hello ItemType=7"));
        QVERIFY2(WaitUntil([&] { return ReadFile(published) == "Now: Hello"; }),
                 ReadFile(published).constData());
        QVERIFY2(station.Stop(), qPrintable(station.znt.Output()));
        QVERIFY(log.StillInPlace());
        QCOMPARE(log.Received(), QByteArray());
        QVERIFY2(SanitizerReport(station.znt.Output()).isEmpty(),
                 qPrintable(SanitizerReport(station.znt.Output())));
    }
};

QTEST_GUILESS_MAIN(ProgramLogTest)
#include "tst_programlog.moc"
