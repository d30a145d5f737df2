/*
 * Feeds files to ReadGenericTextFile and checks three things: the return value, the item list and
 * the global LastGenericFileDate. Qt Test calls init() before each test function and each data
 * row, which resets the date and builds rules without an ini; read() then loads the ini of its own
 * row. The home folder is put into the environment before the first rules are loaded, and the
 * temporary files go there too. The remaining tests cover what must leave the list alone:
 * unreadable paths, a FIFO and a file unchanged since the last read.
 */
#include "NowPlayingTestSupport.h"
#include "sources/FieldRule.h"
#include "sources/GenericTextReader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace NowPlayingTest;

class TestGenericTextReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { ReleaseFieldRules(); }
    void read_data();
    void read();
    void replacesTheListContent();
    void worksWithoutRuleObjects();
    void unreadable_data();
    void unreadable();
    void fifoIsNeverOpened();
    void onlyIfChangedSkipsAnUnchangedFile();
    void onlyIfChangedRemembersOnlyAReadFile();
    void linesBeyondTheLimitAreNotRead();

private:
    void loadRules(const QString& iniFixture);
    QString tempFile(const QByteArray& content);

    // Removed with all its content when the test object goes, so tests leave their files behind.
    QTemporaryDir m_home;
    // Not reset between tests or rows, so tempFile() and unreadable() get a new file name each
    // time.
    int m_fileCount = 0;
};

void TestGenericTextReader::initTestCase() {
    // A failure here makes Qt Test skip all the test functions.
    QVERIFY(m_home.isValid());
    qputenv("TOLVANE_HOME", m_home.path().toLocal8Bit());
}

void TestGenericTextReader::init() {
    // The date is global: a value left by an earlier test would break the checks for 0.0 and could
    // make a changed-only read skip its file.
    LastGenericFileDate = 0;
    loadRules(QString());
}

// Fresh rules from a fixture copied to Generic.ini (none: no Generic.ini).
void TestGenericTextReader::loadRules(const QString& iniFixture) {
    // QFile::copy does not overwrite, so the previous row's Generic.ini has to go first. With an
    // empty name this also produces the state without an ini.
    QFile::remove(GenericIniPath());
    if (!iniFixture.isEmpty())
        QVERIFY(QFile::copy(fixturePath(iniFixture), GenericIniPath()));
    // Needed every time, since worksWithoutRuleObjects() releases the rule objects and leaves them
    // released. The settings are loaded after the objects exist.
    CreateFieldRules();
    LoadGenericTextFieldSettings();
}

QString TestGenericTextReader::tempFile(const QByteArray& content) {
    const QString path = m_home.filePath(QStringLiteral("nowplaying%1.txt").arg(++m_fileCount));
    writeFile(path, content);
    return path;
}

// A row names a fixture or, with an empty fixture, gives the bytes in content. In the expected
// texts an item at index 0 has no Index part, so the second line of a file shows up as Index=1.
void TestGenericTextReader::read_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("labelled fields, final line break gives a blank item")
        << "generic.ini"
        << "generic.txt" << QByteArray()
        << QStringList{"ItemName=Song A|Artist1Name=Band B|Artists=Band B|ItemType=7|"
                       "CartNumber=1234|CartItemLength=205",
                       "ItemName=Jingle|ItemType=3|CartNumber=78|CartItemLength=3805|Index=1",
                       "ItemName=Ad Break|ItemType=4|CartItemLength=30|Index=2",
                       "ItemType=2|Index=3"};
    // With status C slot 0 stays a blank item, expected as an empty string, and the first line
    // moves to index 1.
    QTest::newRow("status C: the first line is next item 1")
        << "generic.ini"
        << "generic-next-first.txt" << QByteArray()
        << QStringList{"",
                       "ItemName=Up Next|Artist1Name=Band B|Artists=Band B|ItemType=7|"
                       "CartItemLength=205|Index=1",
                       "ItemName=After That|ItemType=7|Index=2"};
    QTest::newRow("HTML cells; only text with a closing tag is HTML")
        << "generic-html.ini"
        << "generic-html.txt" << QByteArray()
        << QStringList{"ItemName=Song A|Artist1Name=Band B & Friends|Artists=Band B & Friends|"
                       "ItemType=2|CartItemLength=205",
                       "ItemName=Caf&eacute; &lt;Live&gt;|Artist1Name=Band C|Artists=Band C|"
                       "ItemType=2|Index=1",
                       "ItemType=2|Index=2", "ItemType=2|Index=3"};
    // CR LF counts as one line break. Two breaks give three items, the last from the empty rest
    // after the final break, and no text reaches a name without rules.
    QTest::newRow("no rules: every line an item of type 2")
        << ""
        << "" << QByteArray("A\r\nB\r\n")
        << QStringList{"ItemType=2", "ItemType=2|Index=1", "ItemType=2|Index=2"};
    QTest::newRow("CR alone and LF alone end lines")
        << ""
        << "" << QByteArray("a\rb\nc")
        << QStringList{"ItemType=2", "ItemType=2|Index=1", "ItemType=2|Index=2"};
    QTest::newRow("empty file: one item") << ""
                                          << "" << QByteArray() << QStringList{"ItemType=2"};
    QTest::newRow("blanks only: one item") << "generic.ini"
                                           << "" << QByteArray("   ") << QStringList{"ItemType=2"};
    // The C on the second line shifts nothing: that line keeps index 1, as it would without a
    // status.
    QTest::newRow("status is read from the first line only")
        << "generic.ini"
        << "" << QByteArray("P Title: a;\nC Title: b;")
        << QStringList{"ItemName=A|ItemType=2", "ItemName=B|ItemType=2|Index=1"};
    QTest::newRow("status letter with blanks around it")
        << "generic.ini"
        << "" << QByteArray(" C Title: x;") << QStringList{"ItemName=X|ItemType=2"};
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. Byte E9 must come back as the single character U+00E9.
    QTest::newRow("control and high bytes")
        << "generic.ini"
        << "" << QByteArray("\x00\xff Title: \x01\xe9;", 14)
        << QStringList{QStringLiteral("ItemName=\\x01\u00e9|ItemType=2")};
}

void TestGenericTextReader::read() {
    QFETCH(QString, ini);
    QFETCH(QString, fixture);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);

    loadRules(ini);
    const QString path = fixture.isEmpty() ? tempFile(content) : fixturePath(fixture);
    ItemInfoList items;
    // With false as the last argument the read neither consults nor stores the file date, hence
    // the 0.0 expected below.
    QVERIFY(ReadGenericTextFile(path, items, false));
    QCOMPARE(describe(items), expected);
    QCOMPARE(LastGenericFileDate, 0.0);
}

void TestGenericTextReader::replacesTheListContent() {
    // Null entries show that old content is dropped without being looked into; one line then
    // leaves exactly one item.
    ItemInfoList items{nullptr, nullptr, nullptr};
    QVERIFY(ReadGenericTextFile(tempFile("one line"), items, false));
    QCOMPARE(describe(items), QStringList{"ItemType=2"});
}

void TestGenericTextReader::worksWithoutRuleObjects() {
    // No rules at all must act like empty rules: the lines are still counted, but each field of
    // the first item except the type stays unset.
    ReleaseFieldRules();
    ItemInfoList items;
    QVERIFY(ReadGenericTextFile(fixturePath("generic.txt"), items, false));
    QCOMPARE(describe(items).size(), 4);
    QCOMPARE(describe(items).at(0), "ItemType=2");
}

void TestGenericTextReader::unreadable_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a folder in its place") << "directory";
    QTest::newRow("too large") << "oversized";
}

void TestGenericTextReader::unreadable() {
    QFETCH(QString, kind);
    const QString path = m_home.filePath(QStringLiteral("special%1").arg(++m_fileCount));
    // For "missing" nothing is created, so the path stays absent.
    if (kind == "directory")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "oversized")
        QVERIFY(writeOversizedFile(path));

    // The single null entry must survive both calls: a failed read returns false before touching
    // the list and stores no date.
    ItemInfoList items{nullptr};
    QVERIFY(!ReadGenericTextFile(path, items, false));
    QVERIFY(!ReadGenericTextFile(path, items, true));
    QCOMPARE(items.size(), 1);
    QCOMPARE(LastGenericFileDate, 0.0);
}

// Opening a FIFO for reading waits for a writer. A writer thread stands by
// so that the test ends either way: a reader that opened the FIFO gets its
// text and reports it as read.
void TestGenericTextReader::fifoIsNeverOpened() {
    const QString path = m_home.filePath("fifo");
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    // The thread blocks in open() until someone opens the other end. It holds its own copy of the
    // path bytes.
    std::thread writer([native] {
        const int fd = ::open(native.constData(), O_WRONLY);
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, "A\n", 2);
            ::close(fd);
        }
    });

    ItemInfoList items;
    const bool read = ReadGenericTextFile(path, items, false);

    // Lets a still waiting writer go on, and must come before join(), which would otherwise wait
    // for ever. O_NONBLOCK makes this open return at once even without a writer, and the
    // descriptor stays open until after the join so that the write has a reader.
    const int release = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (release >= 0)
        ::close(release);
    // Checked only after the join: a failing QVERIFY returns from the function, and destroying an
    // unjoined std::thread ends the program.
    QVERIFY(!read);
    QVERIFY(items.isEmpty());
}

void TestGenericTextReader::onlyIfChangedSkipsAnUnchangedFile() {
    const QString path = tempFile("A");
    ItemInfoList items;
    // The date is 0 here, so the file counts as changed and its time is stored; the same call
    // below then returns false and leaves the list empty.
    QVERIFY(ReadGenericTextFile(path, items, true));
    QVERIFY(LastGenericFileDate != 0);
    items.clear();
    QVERIFY(!ReadGenericTextFile(path, items, true));
    QVERIFY(items.isEmpty());
    QVERIFY(ReadGenericTextFile(path, items, false));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Moving the time by five seconds makes the change certain, whatever the time resolution of
    // the file system.
    QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(5),
                             QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(ReadGenericTextFile(path, items, true));
}

// A file that could not be read is read once it can be, even with its time
// unchanged.
void TestGenericTextReader::onlyIfChangedRemembersOnlyAReadFile() {
    const QString path = m_home.filePath("grows.txt");
    QVERIFY(writeOversizedFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Taken while the file is still too large, to be put back after the resize.
    const QDateTime time = file.fileTime(QFileDevice::FileModificationTime);
    ItemInfoList items;
    QVERIFY(!ReadGenericTextFile(path, items, true));

    QVERIFY(file.resize(8));
    // Shrinking the file changes its time. With the old time restored, the next read would be
    // skipped if the failed one had stored its date.
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(ReadGenericTextFile(path, items, true));
    QCOMPARE(items.size(), 2);
}

void TestGenericTextReader::linesBeyondTheLimitAreNotRead() {
    // Each "x" line ends in a break, so without the limit there would be kMaxGenericTextLines +
    // 501 items. Indexes count from 0, which makes the last one the limit minus 1.
    const QString path = tempFile(QByteArray("x\n").repeated(kMaxGenericTextLines + 500));
    ItemInfoList items;
    QVERIFY(ReadGenericTextFile(path, items, false));
    QCOMPARE(items.size(), kMaxGenericTextLines);
    QCOMPARE(items.last()->ItemIndexNumber, qint16(kMaxGenericTextLines - 1));
}

QTEST_GUILESS_MAIN(TestGenericTextReader)
#include "tst_generictextreader.moc"
