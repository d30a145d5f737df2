/*
 * Drives the polling of a now-playing file through a whole service window: a test writes the file,
 * calls the poll timer's handler itself, then looks at the slots, the item grid and the number of
 * updates the file output got. StartService() stores the settings, loads the window and fills five
 * next slots with stale items, so that a slot left alone can be told from one that was emptied.
 * Write() sets the file's time explicitly, because a new time alone makes the next poll push
 * again. The expected slots come mostly from running the same reader directly on the same file.
 */
#include "ServiceWindowTestKit.h"

#include "sources/Dallet50Reader.h"
#include "sources/Dallet51Reader.h"
#include "sources/FieldRule.h"
#include "sources/GenericTextReader.h"
#include "steerlink/NetworkControlServer.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

// Now-playing files of each kind, rewritten on disk, reach the slots and
// push the outputs.
class InfoFilePollTest : public QObject {
    Q_OBJECT

private:
    // The window is built on *env, so it has to go first. cleanup() resets them in that order, and
    // the order of declaration gives the same when the test object is destroyed.
    std::unique_ptr<kit::Environment> env;
    std::unique_ptr<kit::Window> win;
    // The file that Write(), StartService() and CompareSlots() work on.
    // reloadReadsOnlyAnotherSource() points it at another file in mid-test.
    QString path;

    ServiceWindowCore& core() { return win->core; }
    clsZNTService& service() { return win->core.ServiceInfo(); }
    // Full pushes: updates of the file output (renumbered by a reload).
    int Pushes() const {
        // The pattern is anchored at both ends, so "File1 update" counts and "File1 prepare" does
        // not. There is one file output, so one full push adds one entry.
        return int(env->journal.filter(QRegularExpression("^File\\d+ update$")).size());
    }

    // A fixture that cannot be opened gives an empty array instead of a failure, so a caller has
    // to check the content itself.
    static QByteArray Fixture(const QString& name) {
        QFile file(QStringLiteral(ZNT_FIXTURES_DIR "/nowplaying/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes the file and gives it a modification time `secondsAhead` from now.
    void Write(const QByteArray& content, int secondsAhead) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // The time is set through a second opening, after the written data has been closed, so
        // that no late write replaces it with the current time. ReadWrite does not truncate, so
        // the content stays.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead),
                                 QFileDevice::FileModificationTime));
    }
    // Entry 0 of the result is the current item and entries 1 and up are the next items. Any kind
    // but 11 and 12 goes to the generic reader, which the tests use for 51.
    static ItemInfoList Read(int kind, const QString& file) {
        ItemInfoList items;
        if (kind == 11)
            ReadDallet50File(file, items);
        else if (kind == 12)
            ReadDallet51File(file, items);
        else
            ReadGenericTextFile(file, items, false);
        return items;
    }
    // The settings are stored before the window exists, so that Load() finds the source and starts
    // the timer. The file itself need not exist yet: the timer has to be active either way.
    void StartService(int kind) {
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetNumber(1, "InfoSourceType", kind);
        kit::SetText(1, "InfoSourceFileName", path);
        kit::SetOutputCount(1, OutputTypeFile, 1);
        win = std::make_unique<kit::Window>(*env);
        core().Load();
        QVERIFY(core().tmrCheckInfoFile.isActive());
        for (int i = 1; i <= 5; ++i) {
            clsZNTItemInfo stale;
            stale.ItemName = "Stale";
            stale.ItemIndexNumber = qint16(i);
            QVERIFY(core().SetNextItem(&stale, false));
        }
        // Dropping what loading and the stale items may have logged lets Pushes() count from 0.
        env->journal.clear();
    }
    // The slots hold what the reader makes of the file; next slots after the
    // file's items are empty, except under a Dallet 5.0 file, which names no
    // next items and leaves the stale ones entered by hand.
    void CompareSlots(int kind) {
        // The file is read again here, so this has to follow both the write and the poll it
        // checks. An entry may be null and then stands for an empty name.
        const ItemInfoList expected = Read(kind, path);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(service().CurrentItem()->ItemName,
                 expected[0] ? expected[0]->ItemName : QString());
        // All 50 next slots are checked, not just those the file fills. With three entries in the
        // list, slots 1 and 2 are compared with entries 1 and 2, and slots 3 to 50 with what is
        // left there.
        for (int i = 1; i <= 50; ++i) {
            const ItemInfoPtr want = i < expected.size() ? expected[i] : nullptr;
            const QString left = kind == 11 && i <= 5 ? QStringLiteral("Stale") : QString();
            QCOMPARE(service().NextItem(i)->ItemName, want ? want->ItemName : left);
        }
    }
    QStringList NextNames(int count) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << service().NextItem(i)->ItemName;
        return names;
    }

private slots:
    void init() {
        env = std::make_unique<kit::Environment>();
        path = env->Path("nowplaying.txt");
        // This date lives outside the window and would carry over from one test to the next, so it
        // starts from 0 each time.
        LastGenericFileDate = 0;
        // QFile::copy() does not overwrite an existing file, so a copy left by the test before has
        // to go. The result is ignored, as there may be none.
        QFile::remove(GenericIniPath());
        QVERIFY(QFile::copy(QStringLiteral(ZNT_FIXTURES_DIR "/nowplaying/generic.ini"),
                            GenericIniPath()));
        CreateFieldRules();
        LoadGenericTextFieldSettings();
    }
    void cleanup() {
        win.reset();
        env.reset();
        ReleaseFieldRules();
    }

    void rewrittenFileReachesSlots_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("Dallet 5.0") << 11 << "dallet50.txt";
        QTest::newRow("Dallet 5.1") << 12 << "dallet51.xml";
        QTest::newRow("generic text") << 51 << "generic.txt";
    }
    void rewrittenFileReachesSlots() {
        QFETCH(int, kind);
        QFETCH(QString, fixture);
        const QByteArray content = Fixture(fixture);
        // Stops the test on a missing fixture, and makes sure that the replacement of "Song A"
        // further down really changes the content.
        QVERIFY(content.contains("Song A"));
        // The three writes are dated 10 and 5 seconds back and now, so each has a new time without
        // any waiting.
        Write(content, -10);
        StartService(kind);

        core().tmrCheckInfoFile_Timer();
        CompareSlots(kind);
        // CompareSlots() takes its expectation from the reader itself; this check ties the result
        // to a text known from the fixture.
        QVERIFY(service().CurrentItem()->ItemName.contains("Song A", Qt::CaseInsensitive));
        QCOMPARE(Pushes(), 1);
        QCOMPARE(core().StatusBar1.Text("information"), QString());

        core().tmrCheckInfoFile_Timer(); // untouched: nothing
        QCOMPARE(Pushes(), 1);

        Write(content, -5); // the same content, a new time: a full push
        core().tmrCheckInfoFile_Timer();
        QCOMPARE(Pushes(), 2);

        QByteArray changed = content;
        changed.replace("Song A", "Song Z");
        Write(changed, 0);
        core().tmrCheckInfoFile_Timer();
        CompareSlots(kind);
        QVERIFY(service().CurrentItem()->ItemName.contains("Song Z", Qt::CaseInsensitive));
        QCOMPARE(Pushes(), 3);
        // Row 51 of the item grid shows the current item, with its name in column 4.
        QCOMPARE(core().grdItemInfo.TextMatrix(51, 4), service().CurrentItem()->ItemName);
    }

    // Next items entered by hand (here: five stale ones, then slot 5 again
    // between the two changes) stay under a file that names no next items;
    // a file that lists next items empties the slots it no longer names.
    void nextSlotsTheFileDoesNotName_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("nextAfterFirst");
        QTest::addColumn<QStringList>("nextAfterSecond");
        const QString stale = QStringLiteral("Stale");
        QTest::newRow("Dallet 5.0: kept") << 11 << QByteArray("TITLE=Song A\r\nARTIST=Band B\r\n")
                                          << QByteArray("TITLE=Song Z\r\nARTIST=Band B\r\n")
                                          << QStringList{stale, stale, stale, stale, stale}
                                          << QStringList{stale, stale, stale, stale, "Hand 5"};
        QTest::newRow("Dallet 5.1: emptied")
            << 12
            << QByteArray("<BroadcastMonitor><Current><titleName>Song A</titleName></Current>"
                          "<Next><titleName>Song B</titleName></Next></BroadcastMonitor>")
            << QByteArray("<BroadcastMonitor><Current><titleName>Song Z</titleName></Current>"
                          "</BroadcastMonitor>")
            << QStringList{"Song B", "", "", "", ""} << QStringList{"", "", "", "", ""};
        QTest::newRow("generic text: emptied")
            << 51 << QByteArray("P Title: Song A;\r\nN Title: Song B;\r\nN Title: Song C;")
            << QByteArray("P Title: Song Z;") << QStringList{"Song B", "Song C", "", "", ""}
            << QStringList{"", "", "", "", ""};
    }
    void nextSlotsTheFileDoesNotName() {
        QFETCH(int, kind);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QStringList, nextAfterFirst);
        QFETCH(QStringList, nextAfterSecond);
        Write(first, -10);
        StartService(kind);

        core().tmrCheckInfoFile_Timer();
        QCOMPARE(service().CurrentItem()->ItemName, QString("Song A"));
        QCOMPARE(NextNames(5), nextAfterFirst);
        QCOMPARE(Pushes(), 1);

        // Slot 5 is filled between the two polls. Kind 11 has to keep "Hand 5", while kinds 12 and
        // 51 have to empty the slot, although their second content holds no next item at all.
        clsZNTItemInfo byHand;
        byHand.ItemName = "Hand 5";
        byHand.ItemIndexNumber = 5;
        QVERIFY(core().SetNextItem(&byHand, false));

        Write(second, 0);
        core().tmrCheckInfoFile_Timer();
        QCOMPARE(service().CurrentItem()->ItemName, QString("Song Z"));
        QCOMPARE(NextNames(5), nextAfterSecond);
        QCOMPARE(Pushes(), 2);
        QCOMPARE(core().grdItemInfo.TextMatrix(51, 4), QString("Song Z"));
    }

    void missingOrUnreadableFilePushesNothing() {
        StartService(11);
        core().tmrCheckInfoFile_Timer(); // no file yet
        QCOMPARE(Pushes(), 0);
        Write(QByteArray(), 0); // empty: the reader refuses it
        core().tmrCheckInfoFile_Timer();
        QCOMPARE(Pushes(), 0);
        QCOMPARE(service().NextItem(1)->ItemName, QString("Stale"));
    }

    // A reload of the service (its settings dialog's OK) that keeps the
    // file and its kind reads an unchanged file no more; another file or
    // kind is read at the next poll, though its time is the one read.
    void reloadReadsOnlyAnotherSource_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("pushes");
        QTest::newRow("same file, same kind") << "nowplaying.txt" << 51 << 1;
        QTest::newRow("another file") << "other.txt" << 51 << 2;
        QTest::newRow("another kind") << "nowplaying.txt" << 12 << 2;
    }
    void reloadReadsOnlyAnotherSource() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(int, pushes);
        Write(Fixture("generic.txt"), -10);
        StartService(51);
        core().tmrCheckInfoFile_Timer();
        QCOMPARE(Pushes(), 1);
        // The other source gets exactly this time, so a second push can only come from the changed
        // name or kind.
        const QDateTime read = QFileInfo(path).lastModified();
        path = env->Path(name);
        // The first row skips this block and leaves the file untouched. "other.txt" does not exist
        // yet and is created, and kind 12 overwrites the same path with XML.
        if (kind != 51 || !QFile::exists(path)) {
            Write(kind == 12 ? Fixture("dallet51.xml") : Fixture("generic.txt"), 0);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(read, QFileDevice::FileModificationTime));
        }
        kit::SetNumber(1, "InfoSourceType", kind);
        kit::SetText(1, "InfoSourceFileName", path);
        QVERIFY(core().LoadSettings());
        core().tmrCheckInfoFile_Timer();
        QCOMPARE(Pushes(), pushes);
        core().tmrCheckInfoFile_Timer(); // untouched since: nothing
        QCOMPARE(Pushes(), pushes);
    }

    void switchToControllerStopsPolling() {
        StartService(51);
        // The result is an offset, not the port itself: 3 would mean that the server listens on
        // 6903. StartService() has already seen the timer active, so its stop comes from this
        // switch.
        const int port = kit::ListenOnFreeControlPort(*win);
        QVERIFY(port > 0);
        QVERIFY(core().Enabled());
        QVERIFY(!core().tmrCheckInfoFile.isActive());
        QCOMPARE(core().steerlinkServer().Status(), steerlink::ncsListening);
        QCOMPARE(core().steerlinkServer().ListenPort(), 6900 + port);
    }
};

QTEST_MAIN(InfoFilePollTest)
#include "tst_infofilepoll.moc"
