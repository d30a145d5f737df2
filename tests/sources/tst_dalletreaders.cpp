/*
 * Runs two readers, one for a text file of KEY=value lines and one for an XML document, and checks
 * the item records they append to the caller's list. A row names a fixture or gives raw bytes;
 * sourcePath turns either into a path, the reader runs on it, and describe flattens the list to
 * one string per entry. The text reader adds one entry, the XML reader two, current and next, with
 * "none" for an absent one. For input that cannot be read the reader must return false and add
 * nothing.
 */
#include "NowPlayingTestSupport.h"
#include "sources/Dallet50Reader.h"
#include "sources/Dallet51Reader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace NowPlayingTest;

// The slots share the temporary folder and its file counter. initTestCase has to come first, as Qt
// Test makes sure, because the others put their files into that folder.
class TestDalletReaders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dallet50_data();
    void dallet50();
    void dallet51_data();
    void dallet51();
    void appendsToTheCallersList();
    void unreadable_data();
    void unreadable();
    void longLineWithoutLineBreak();

private:
    // The path of a fixture, or of a temporary file holding content.
    QString sourcePath(const QString& fixture, const QByteArray& content);
    void addReaderColumns();

    QTemporaryDir m_home;
    // Raised before each use by sourcePath and unreadable alike, so no path is handed out twice
    // and nothing left by an earlier row can be found under it.
    int m_fileCount = 0;
};

void TestDalletReaders::initTestCase() {
    QVERIFY(m_home.isValid());
    // Points the program's home into the temporary folder before any reader runs.
    qputenv("TOLVANE_HOME", m_home.filePath("home").toLocal8Bit());
}

// The fixture wins when both are given. With both empty an empty file is written, which is what
// the "empty" rows of unreadable depend on.
QString TestDalletReaders::sourcePath(const QString& fixture, const QByteArray& content) {
    if (!fixture.isEmpty())
        return fixturePath(fixture);
    const QString path = m_home.filePath(QStringLiteral("file%1").arg(++m_fileCount));
    writeFile(path, content);
    return path;
}

void TestDalletReaders::addReaderColumns() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
}

void TestDalletReaders::dallet50_data() {
    addReaderColumns();
    QTest::newRow("fixture: title, artist, start time; other keys ignored")
        << "dallet50.txt" << QByteArray()
        << QStringList{"ItemName=Song A|Artist1Name=Band B|Artists=Band B|StartDate=today|"
                       "StartTime=50602|ItemType=7"};
    // The line is split at its first "=", so "Band=C" keeps the second one, and the blank before
    // "x" belongs to the value. Only the key is trimmed.
    QTest::newRow("key trimmed and in capitals, value kept; ARTI; line without =")
        << "dallet50-odd-lines.txt" << QByteArray()
        << QStringList{"ItemName= x|Artist1Name=Band=C|Artists=Band=C|StartDate=today|ItemType=7"};
    // Not even the item type is set, yet an item is added and the read succeeds. A line holding a
    // blank is different, see the last row.
    QTest::newRow("only empty lines: one item, nothing set")
        << "dallet50-blank-lines.txt" << QByteArray() << QStringList{""};
    // The zero byte does not end the title: the text after it is still expected.
    QTest::newRow("binary bytes read through the code page")
        << "dallet50-binary.txt" << QByteArray()
        << QStringList{
               QStringLiteral("ItemName=Caf\u00e9 \\x00Song\u00ff|Artist1Name=\\x01\\x02Band|"
                              "Artists=\\x01\\x02Band|ItemType=7")};
    // ARTI and ARTIST set the same field, so the order of the lines decides: X is replaced by Y.
    QTest::newRow("a later line overwrites, without a final line break")
        << "" << QByteArray("TITLE=One\nTITLE=Two\nARTI=X\nARTIST=Y")
        << QStringList{"ItemName=Two|Artist1Name=Y|Artists=Y|ItemType=7"};
    // Only LF separates lines. Both CR characters are dropped, which joins the second key to the
    // title as plain text.
    QTest::newRow("CR alone ends no line")
        << "" << QByteArray("TITLE=A\rARTIST=B\r") << QStringList{"ItemName=AARTIST=B|ItemType=7"};
    // The blank is skipped here, and the time becomes seconds since midnight: 14 * 3600 + 3 * 60 +
    // 22 = 50602. The date is set along with it.
    QTest::newRow("start time with a blank after =")
        << "" << QByteArray("ECH= 14:03:22\n")
        << QStringList{"StartDate=today|StartTime=50602|ItemType=7"};
    QTest::newRow("a line of blanks still counts")
        << "" << QByteArray(" \n") << QStringList{"ItemType=7"};
}

void TestDalletReaders::dallet50() {
    QFETCH(QString, fixture);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    ItemInfoList items;
    QVERIFY(ReadDallet50File(sourcePath(fixture, content), items));
    QCOMPARE(describe(items), expected);
}

void TestDalletReaders::dallet51_data() {
    addReaderColumns();
    // The current item comes first. The next one is told apart by Index=1, and by its place in the
    // list.
    QTest::newRow("fixture: current and next")
        << "dallet51.xml" << QByteArray()
        << QStringList{"ItemName=Song A|Artist1Name=Band B|Artists=Band B|AlbumName=Album C|"
                       "TitleID=T-1001|ItemReference=REF-1|ItemCode=C1|StartDate=2024-03-05|"
                       "StartTime=50602|ItemType=7",
                       QStringLiteral("ItemName=Caf\u00e9 & Song|Artist1Name=Band D|"
                                      "Artists=Band D|StartDate=2024-03-05|StartTime=50807|"
                                      "ItemType=7|Index=1")};
    QTest::newRow("current only; not a date; first element of a name; names keep their case")
        << "dallet51-current-only.xml" << QByteArray()
        << QStringList{"ItemName=Song A|ItemType=7", "none"};
    // The absent current item still takes up the first place, so the next item stays second.
    QTest::newRow("next only")
        << ""
        << QByteArray("<BroadcastMonitor><Next><titleName>N</titleName></Next></BroadcastMonitor>")
        << QStringList{"none", "ItemName=N|ItemType=7|Index=1"};
    // Well-formed XML counts as read even when it holds nothing of use: the result is true with
    // two empty places.
    QTest::newRow("another root: read, but holds no item")
        << "" << QByteArray("<Other><Current><titleName>X</titleName></Current></Other>")
        << QStringList{"none", "none"};
    QTest::newRow("root holding text only")
        << "" << QByteArray("<BroadcastMonitor>text</BroadcastMonitor>")
        << QStringList{"none", "none"};
    // Current is looked for directly under the root and not at any depth.
    QTest::newRow("Current deeper than its path")
        << ""
        << QByteArray("<BroadcastMonitor><Wrap><Current><titleName>X</titleName></Current></Wrap>"
                      "</BroadcastMonitor>")
        << QStringList{"none", "none"};
    // Text is gathered through child elements in document order, A, B, C. Of two Current elements
    // the first counts.
    QTest::newRow("text of nested elements joins; second Current ignored")
        << ""
        << QByteArray("<BroadcastMonitor><Current><titleName>A<b>B</b>C</titleName></Current>"
                      "<Current><titleName>Z</titleName></Current></BroadcastMonitor>")
        << QStringList{"ItemName=ABC|ItemType=7", "none"};
    // An element without content still makes an item, unlike an absent one, which gives "none".
    QTest::newRow("empty Current")
        << "" << QByteArray("<BroadcastMonitor><Current/></BroadcastMonitor>")
        << QStringList{"ItemType=7", "none"};
    QTest::newRow("start time without T sets nothing")
        << ""
        << QByteArray("<BroadcastMonitor><Current><startTime>2024-03-05</startTime></Current>"
                      "</BroadcastMonitor>")
        << QStringList{"ItemType=7", "none"};
    QTest::newRow("blanks in the date part removed")
        << ""
        << QByteArray("<BroadcastMonitor><Current><startTime> 2024 -03-05 T14:03:22</startTime>"
                      "</Current></BroadcastMonitor>")
        << QStringList{"StartDate=2024-03-05|StartTime=50602|ItemType=7", "none"};
    // The time ends at the blank, and the Z does not disturb it: 0 * 3600 + 1 * 60 + 2 = 62.
    QTest::newRow("time part up to the next blank")
        << ""
        << QByteArray("<BroadcastMonitor><Current><startTime>2024-03-05T00:01:02Z and more"
                      "</startTime></Current></BroadcastMonitor>")
        << QStringList{"StartDate=2024-03-05|StartTime=62|ItemType=7", "none"};
    // Gathering the text with one function call per level could run out of stack at 100000 levels.
    QTest::newRow("deeply nested elements in a field")
        << ""
        << QByteArray(
               "<BroadcastMonitor><Current><titleName>" + QByteArray("<a>").repeated(100000) + "x" +
               QByteArray("</a>").repeated(100000) + "</titleName></Current></BroadcastMonitor>")
        << QStringList{"ItemName=x|ItemType=7", "none"};
    // There is no 30 February. The time by itself would be valid, but it is not set without its
    // date.
    QTest::newRow("impossible date")
        << ""
        << QByteArray("<BroadcastMonitor><Current><startTime>2024-02-30T14:03:22</startTime>"
                      "</Current></BroadcastMonitor>")
        << QStringList{"ItemType=7", "none"};
}

void TestDalletReaders::dallet51() {
    QFETCH(QString, fixture);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    ItemInfoList items;
    QVERIFY(ReadDallet51File(sourcePath(fixture, content), items));
    QCOMPARE(describe(items), expected);
}

// The list starts with one entry, the text reader adds one and the XML reader two, which makes 4.
// Index 2 is therefore the current item of the XML file.
void TestDalletReaders::appendsToTheCallersList() {
    ItemInfoList items{nullptr};
    QVERIFY(ReadDallet50File(fixturePath("dallet50.txt"), items));
    QVERIFY(ReadDallet51File(fixturePath("dallet51-current-only.xml"), items));
    QCOMPARE(describe(items).size(), 4);
    QCOMPARE(describe(items).at(2), "ItemName=Song A|ItemType=7");
}

void TestDalletReaders::unreadable_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("content");

    for (int version : {50, 51}) {
        // The version goes into the row name, so that the rows of the two readers can be told
        // apart.
        const QByteArray v = QByteArray::number(version) + ": ";
        QTest::newRow(v + "missing") << version << "missing"
                                     << "" << QByteArray();
        QTest::newRow(v + "empty") << version << "file"
                                   << "" << QByteArray();
        QTest::newRow(v + "a folder in its place") << version << "directory"
                                                   << "" << QByteArray();
        // Opening a FIFO for reading normally blocks until a writer comes, so a reader that simply
        // opened it would hang the test.
        QTest::newRow(v + "a FIFO in its place") << version << "fifo"
                                                 << "" << QByteArray();
        QTest::newRow(v + "too large") << version << "oversized"
                                       << "" << QByteArray();
    }
    QTest::newRow("51: not well formed") << 51 << "file"
                                         << "dallet51-malformed.xml" << QByteArray();
    // A root with nothing in it is refused, whereas one that holds only text is read, as a row of
    // dallet51_data shows.
    QTest::newRow("51: root without child nodes") << 51 << "file"
                                                  << "dallet51-empty-root.xml" << QByteArray();
    QTest::newRow("51: not XML") << 51 << "file"
                                 << "" << QByteArray("TITLE=Song A\n");
    // Each element is fine alone, but an XML document may have only one root.
    QTest::newRow("51: two roots") << 51 << "file"
                                   << "" << QByteArray("<a>x</a><b/>");
    QTest::newRow("51: comment only") << 51 << "file"
                                      << "" << QByteArray("<!-- x -->");
    // Each entity repeats the one before it 16 times, so one d stands for 4096 copies of a and the
    // title for 16384. A short file thus grows large while it is parsed, and the read must fail.
    QTest::newRow("51: entity expansion beyond the limit")
        << 51 << "file"
        << ""
        << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                      "<BroadcastMonitor><Current><titleName>&d;&d;&d;&d;</titleName>"
                      "</Current></BroadcastMonitor>");
}

void TestDalletReaders::unreadable() {
    QFETCH(int, version);
    QFETCH(QString, kind);
    QFETCH(QString, fixture);
    QFETCH(QByteArray, content);

    // For the kind "missing" no branch below creates anything, so this new name is the missing
    // file.
    QString path = m_home.filePath(QStringLiteral("special%1").arg(++m_fileCount));
    if (kind == "file")
        path = sourcePath(fixture, content);
    else if (kind == "directory")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "oversized")
        QVERIFY(writeOversizedFile(path));

    // The entry put in beforehand shows both ways of going wrong: a size of 2 or more means
    // something was added, 0 that the list was cleared.
    ItemInfoList items{nullptr};
    const bool read = version == 50 ? ReadDallet50File(path, items) : ReadDallet51File(path, items);
    QVERIFY(!read);
    QCOMPARE(items.size(), 1);
}

void TestDalletReaders::longLineWithoutLineBreak() {
    // Four MiB in a single line; a reader with a fixed line buffer would cut or split the title.
    const QByteArray title(4 * 1024 * 1024, 'x');
    const QString path = sourcePath(QString(), "TITLE=" + title);
    ItemInfoList items;
    QVERIFY(ReadDallet50File(path, items));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0)->ItemName.size(), title.size());
}

QTEST_GUILESS_MAIN(TestDalletReaders)
#include "tst_dalletreaders.moc"
