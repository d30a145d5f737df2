/*
 * Runs IniFile against real files in a temporary folder: a test puts exact bytes on disk, calls
 * the class, and compares the returned value or the bytes left behind. QTest calls init() before
 * and cleanup() after each test row, so rows share nothing but the process environment. A method
 * ending in _data supplies the rows, and its partner fetches the columns by name. writeBytes() and
 * readBytes() go round IniFile, so line ends and encoding are judged on raw bytes.
 */
#include "WatchedFifo.h"
#include "platform/IniFile.h"
#include "platform/TolvaneHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>
#include <sys/stat.h>

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat
// gives -1, which cannot equal a real mode, so a missing file fails the comparison.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readString_data();
    void readString();
    void readInt_data();
    void readInt();
    void missingFileReadsDefaults();
    void namedPipeIsNeverOpened();
    void writeString_data();
    void writeString();
    void writeStringRefusesWhatWouldBreakLines_data();
    void writeStringRefusesWhatWouldBreakLines();
    void writeStringsLandTogether();
    void writeLeavesNoTemporaryFileAndKeepsMode();
    void writeIntoMissingFolderFails();
    void deletes_data();
    void deletes();
    void names();
    void fileIsReadAgainOnEveryCall();
    void bareNamesLieInWindowsFolder();

private:
    QString filePath() const { return m_dir->filePath(QStringLiteral("test.ini")); }
    void writeBytes(const QByteArray& bytes) const;
    QByteArray readBytes() const;

    // Owns the folder for one row; destroying it deletes the folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIniFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // The variable is process-wide and outlives cleanup(), so it has to be set again for each new
    // folder.
    qputenv("TOLVANE_HOME", QFile::encodeName(m_dir->path()));
}

void TestIniFile::cleanup() {
    m_dir.reset();
}

// A failed QVERIFY marks the test as failed but returns only from this helper, so the caller
// carries on. The file is closed on leaving, which puts the bytes on disk before IniFile opens it.
void TestIniFile::writeBytes(const QByteArray& bytes) const {
    QFile file(filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Opened without the Text flag, so CR LF pairs arrive untouched. A file that cannot be opened and
// an empty one both give an empty array.
QByteArray TestIniFile::readBytes() const {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestIniFile::readString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    // The size counts a closing terminator: 5 leaves room for four characters, and 0 for none.
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QString>("expected");
    const QString def = QStringLiteral("def");
    const QString main = QStringLiteral("Main");
    const QString key = QStringLiteral("Key");
    QTest::newRow("plain") << QByteArray("[Main]\r\nKey=Value\r\n") << main << key << def << 255
                           << "Value";
    QTest::newRow("letter case ignored") << QByteArray("[mAIN]\nkEY=Value") << "MAIN"
                                         << "key" << def << 255 << "Value";
    // Blanks are dropped around the section name inside its brackets, around the key and around
    // the value. The key asked for, " Key ", is trimmed as well.
    QTest::newRow("blanks trimmed") << QByteArray("  [ Main ]  \n  Key  =  two words \t\n") << main
                                    << " Key " << def << 255 << "two words";
    // The outer blanks go first, then one pair of quotes; blanks inside the quotes survive.
    QTest::newRow("enclosing quotes removed")
        << QByteArray("[Main]\nKey= \" quoted \" \n") << main << key << def << 255 << " quoted ";
    // One quote is both the first and the last character, so removing a pair must need at least
    // two characters.
    QTest::newRow("lone quote kept")
        << QByteArray("[Main]\nKey=\"\n") << main << key << def << 255 << "\"";
    QTest::newRow("quotes not enclosing kept")
        << QByteArray("[Main]\nKey=\"a\" b\n") << main << key << def << 255 << "\"a\" b";
    QTest::newRow("single quotes kept")
        << QByteArray("[Main]\nKey='a'\n") << main << key << def << 255 << "'a'";
    QTest::newRow("empty value is no default")
        << QByteArray("[Main]\nKey=\n") << main << key << def << 255 << "";
    // Only the first equals sign splits the line; later ones belong to the value.
    QTest::newRow("equals sign in value")
        << QByteArray("[Main]\nKey=a=b\n") << main << key << def << 255 << "a=b";
    QTest::newRow("missing key") << QByteArray("[Main]\nOther=1\n") << main << key << def << 255
                                 << def;
    // Only the trailing blanks of the default go; its two leading ones stay.
    QTest::newRow("default loses trailing blanks")
        << QByteArray("[Main]\n") << main << key << "  def  " << 255 << "  def";
    QTest::newRow("missing section")
        << QByteArray("[Other]\nKey=1\n") << main << key << def << 255 << def;
    QTest::newRow("key of the next section")
        << QByteArray("[Main]\n[Next]\nKey=1\n") << main << key << def << 255 << def;
    QTest::newRow("key before any section")
        << QByteArray("Key=1\n[Main]\n") << main << key << def << 255 << def;
    // Neither the repeated key, in other letter case, nor the repeated section overrides the first
    // value.
    QTest::newRow("first occurrence wins")
        << QByteArray("[Main]\nKey=1\nkey=2\n[MAIN]\nKey=3\n") << main << key << def << 255 << "1";
    QTest::newRow("comment skipped")
        << QByteArray("[Main]\n;Key=1\n  ; Key=2\nKey=3\n") << main << key << def << 255 << "3";
    // Byte 0x80 is what tells windows-1252 from Latin-1: here it has to become the euro sign, not
    // a control character.
    QTest::newRow("windows-1252") << QByteArray("[Main]\nKey=Caf\xE9 \x80\n") << main << key << def
                                  << 255 << "Caf\u00E9 \u20AC";
    // Of 300 characters 254 remain, which is the size 255 less one for the terminator.
    QTest::newRow("cut to 254") << QByteArray("[Main]\nKey=") + QByteArray(300, 'x') << main << key
                                << def << 255 << QString(254, QLatin1Char('x'));
    QTest::newRow("cut to small buffer")
        << QByteArray("[Main]\nKey=abcdefghij\n") << main << key << def << 5 << "abcd";
    // The limit holds for the default too, so a caller never gets more than it made room for.
    QTest::newRow("default cut too") << QByteArray() << main << key << "abcdefghij" << 5 << "abcd";
    QTest::newRow("no buffer") << QByteArray("[Main]\nKey=abc\n") << main << key << def << 0 << "";
}

void TestIniFile::readString() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(int, bufferSize);
    QFETCH(QString, expected);
    writeBytes(content);
    QCOMPARE(IniFile(filePath()).readString(section, key, defaultValue, bufferSize), expected);
}

// The default -99 is not the number in any row, so a result of -99 shows that nothing could be
// parsed.
void TestIniFile::readInt_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << QByteArray("42") << 42;
    QTest::newRow("negative with blanks") << QByteArray("  -17  ") << -17;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    // Digits count up to the first other character, so "12abc" gives 12 and not the default.
    QTest::newRow("leading number") << QByteArray("12abc") << 12;
    QTest::newRow("quoted") << QByteArray("\"7\"") << 7;
    // Parsing stops at the x after one digit, 0. The result is therefore 0: neither 16 nor the
    // default.
    QTest::newRow("hex prefix is decimal zero") << QByteArray("0x10") << 0;
    QTest::newRow("no digits") << QByteArray("abc") << -99;
    QTest::newRow("sign only") << QByteArray("-") << -99;
    QTest::newRow("empty") << QByteArray("") << -99;
    // Numbers outside the range of int stop at its nearest end instead of wrapping round.
    QTest::newRow("too large") << QByteArray("99999999999") << INT_MAX;
    QTest::newRow("too small") << QByteArray("-99999999999") << INT_MIN;
}

void TestIniFile::readInt() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    writeBytes("[Main]\nN=" + value + "\n");
    QCOMPARE(IniFile(filePath()).readInt(QStringLiteral("main"), QStringLiteral("n"), -99),
             expected);
}

void TestIniFile::missingFileReadsDefaults() {
    const IniFile ini(filePath());
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")),
             QStringLiteral("d"));
    QCOMPARE(ini.readInt(QStringLiteral("A"), QStringLiteral("B"), 3), 3);
    QVERIFY(ini.sectionNames().isEmpty());
    // Deleting from a missing file counts as success, as the key is gone either way, but it must
    // not create the file.
    QVERIFY(IniFile(filePath()).deleteKey(QStringLiteral("A"), QStringLiteral("B")));
    QVERIFY(!QFile::exists(filePath()));
}

// A named pipe in a file's place would block open() until someone writes to
// it: it reads as a missing file, and a write fails and leaves it there.
void TestIniFile::namedPipeIsNeverOpened() {
    const WatchedFifo fifo(filePath());
    QVERIFY(fifo.IsValid());
    IniFile ini(filePath());
    QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")),
             QStringLiteral("d"));
    QCOMPARE(ini.readInt(QStringLiteral("A"), QStringLiteral("B"), 3), 3);
    QVERIFY(ini.sectionNames().isEmpty());
    QVERIFY(!ini.writeString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("v")));
    // Asked after all the calls, so it covers the reads and the write together.
    QVERIFY(!fifo.ReaderCame());
    // A write that renamed a new file over this path would have left a regular file here.
    QVERIFY(fifo.StillAFifo());
}

void TestIniFile::writeString_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // The blank line between the sections matters: the rows below check on which side of it new
    // lines land.
    const QByteArray crlf("; top\r\n[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n");
    QTest::newRow("new file gets CR LF") << QByteArray() << "Main"
                                         << "Key"
                                         << "v" << QByteArray("[Main]\r\nKey=v\r\n");
    // The names are asked for in lower case, yet the file keeps its own [A] and X; only the value
    // changes.
    QTest::newRow("replace keeps spelling and lines")
        << crlf << "a"
        << "x"
        << "9" << QByteArray("; top\r\n[A]\r\nX=9\r\n\r\n[B]\r\nY=2\r\n");
    // The new key follows the section's last line with content, so the blank line still parts [A]
    // from [B].
    QTest::newRow("add key before blank separator")
        << crlf << "A"
        << "Z"
        << "3" << QByteArray("; top\r\n[A]\r\nX=1\r\nZ=3\r\n\r\n[B]\r\nY=2\r\n");
    QTest::newRow("add key to last section") << crlf << "B"
                                             << "Z"
                                             << "3" << crlf + QByteArray("Z=3\r\n");
    // A section added to a file with content gets a blank line before it; in the new file above it
    // gets none.
    QTest::newRow("add section") << crlf << "C"
                                 << "K"
                                 << "v" << crlf + QByteArray("\r\n[C]\r\nK=v\r\n");
    QTest::newRow("LF file stays LF") << QByteArray("[A]\nX=1\n") << "A"
                                      << "Y"
                                      << "2" << QByteArray("[A]\nX=1\nY=2\n");
    // The replaced line keeps its own LF although the lines around it end in CR LF.
    QTest::newRow("mixed line ends kept") << QByteArray("[A]\r\nX=1\n;c\r\n") << "A"
                                          << "X"
                                          << "2" << QByteArray("[A]\r\nX=2\n;c\r\n");
    // X=1 first has to get the line end it lacks, or the new key would be glued to its value.
    QTest::newRow("no final line end") << QByteArray("[A]\nX=1") << "A"
                                       << "Y"
                                       << "2" << QByteArray("[A]\nX=1\nY=2\n");
    // U+0100 has no place in windows-1252 and becomes a question mark, and the write still
    // succeeds.
    QTest::newRow("windows-1252") << QByteArray() << "S"
                                  << "K"
                                  << "\u20AC\u00E9\u0100" << QByteArray("[S]\r\nK=\x80\xE9?\r\n");
    // Section and key are trimmed, but the value is written as given. Its leading blank would be
    // lost on reading, as the "blanks trimmed" row of readString shows.
    QTest::newRow("names trimmed") << QByteArray() << " S "
                                   << " K "
                                   << " v" << QByteArray("[S]\r\nK= v\r\n");
}

void TestIniFile::writeString() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // An empty "before" means that there is no file at all, so those rows also cover creating one.
    if (!before.isEmpty())
        writeBytes(before);
    IniFile ini(filePath());
    QVERIFY(ini.writeString(section, key, value));
    QCOMPARE(readBytes(), after);
}

// Each row holds a character that would make the written line read back as something else.
void TestIniFile::writeStringRefusesWhatWouldBreakLines_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as it stands, this value would open a new section called Evil.
    QTest::newRow("line feed in value") << "A"
                                        << "K"
                                        << "x\n[Evil]";
    QTest::newRow("carriage return in key") << "A"
                                            << "K\rX"
                                            << "v";
    // As the first equals sign splits a line, "K=X=v" would read back as key K with the value
    // "X=v".
    QTest::newRow("equals in key") << "A"
                                   << "K=X"
                                   << "v";
    QTest::newRow("bracket in section") << "A]x"
                                        << "K"
                                        << "v";
}

void TestIniFile::writeStringRefusesWhatWouldBreakLines() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    writeBytes("[A]\r\nK=1\r\n");
    QVERIFY(!IniFile(filePath()).writeString(section, key, value));
    // A refusal must leave the old file byte for byte as it was.
    QCOMPARE(readBytes(), QByteArray("[A]\r\nK=1\r\n"));
}

void TestIniFile::writeStringsLandTogether() {
    writeBytes("; kept\r\n[A]\r\nK=1\r\n");
    IniFile ini(filePath());
    // The entries need not be grouped by section: "a" comes after B but still finds [A], so M
    // lands behind K, while [B] is appended at the end.
    QVERIFY(ini.writeStrings({{"A", "K", "2"}, {"B", "L", "x"}, {"a", "M", "3"}}));
    QCOMPARE(readBytes(), QByteArray("; kept\r\n[A]\r\nK=2\r\nM=3\r\n\r\n[B]\r\nL=x\r\n"));
    // One refused entry refuses them all.
    QVERIFY(!ini.writeStrings({{"A", "K", "9"}, {"B", "L", "y\n[Evil]"}}));
    // The first entry, K=9, was valid by itself. Had entries been written one at a time, K would
    // now be 9 instead of 2.
    QCOMPARE(readBytes(), QByteArray("; kept\r\n[A]\r\nK=2\r\nM=3\r\n\r\n[B]\r\nL=x\r\n"));
}

void TestIniFile::writeLeavesNoTemporaryFileAndKeepsMode() {
    writeBytes("[A]\r\nK=1\r\n");
    QVERIFY(
        QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(IniFile(filePath())
                .writeString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("2")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("test.ini")});
    // 0640 is owner read and write plus group read, as set above. A file replaced by a newly
    // created one would lose this mode unless it were carried over.
    QCOMPARE(modeOf(filePath()), 0640);
}

void TestIniFile::writeIntoMissingFolderFails() {
    IniFile ini(m_dir->filePath(QStringLiteral("missing/test.ini")));
    QVERIFY(!ini.writeString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")));
}

void TestIniFile::deletes_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key"); // null: delete the section
    QTest::addColumn<QByteArray>("after");
    // Null rather than empty, because deletes() picks the call with isNull(). An empty literal is
    // not null and would lead to deleteKey().
    const QString none;
    QTest::newRow("key") << "a"
                         << "X" << QByteArray(";c\r\n[A]\r\nY=2\r\n\r\n[B]\r\nZ=3\r\n");
    QTest::newRow("missing key") << "A"
                                 << "Q"
                                 << QByteArray(";c\r\n[A]\r\nX=1\r\nY=2\r\n\r\n[B]\r\nZ=3\r\n");
    // The blank line after Y=2 counts as part of [A] and goes with it.
    QTest::newRow("section") << "a" << none << QByteArray(";c\r\n[B]\r\nZ=3\r\n");
    // For the same reason the blank line before [B] stays behind when [B] is deleted.
    QTest::newRow("last section") << "B" << none << QByteArray(";c\r\n[A]\r\nX=1\r\nY=2\r\n\r\n");
    QTest::newRow("missing section")
        << "C" << none << QByteArray(";c\r\n[A]\r\nX=1\r\nY=2\r\n\r\n[B]\r\nZ=3\r\n");
}

void TestIniFile::deletes() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    writeBytes(";c\r\n[A]\r\nX=1\r\nY=2\r\n\r\n[B]\r\nZ=3\r\n");
    IniFile ini(filePath());
    QVERIFY(key.isNull() ? ini.deleteSection(section) : ini.deleteKey(section, key));
    QCOMPARE(readBytes(), after);
}

void TestIniFile::names() {
    // The lines that must not show up are a key before any section, a comment, a line without an
    // equals sign, the repeated key "a", and the repeated section "first" with its key C.
    writeBytes("K=0\n[First]\nA=1\n;B=2\nb = 2\nnot a key\na=3\n[Second]\n[first]\nC=4\n");
    const IniFile ini(filePath());
    QCOMPARE(ini.sectionNames(), QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
    QCOMPARE(ini.keyNames(QStringLiteral("FIRST")),
             QStringList({QStringLiteral("A"), QStringLiteral("b")}));
    // An empty section and a missing one look the same to the caller: both give an empty list.
    QVERIFY(ini.keyNames(QStringLiteral("Second")).isEmpty());
    QVERIFY(ini.keyNames(QStringLiteral("Third")).isEmpty());
}

void TestIniFile::fileIsReadAgainOnEveryCall() {
    // Built before the file exists and kept across both writes. The two contents have the same
    // length, so a change could not be told by size.
    const IniFile ini(filePath());
    writeBytes("[A]\nK=1\n");
    QCOMPARE(ini.readInt(QStringLiteral("A"), QStringLiteral("K"), 0), 1);
    writeBytes("[A]\nK=2\n");
    QCOMPARE(ini.readInt(QStringLiteral("A"), QStringLiteral("K"), 0), 2);
}

// A name without any separator goes to the windows folder. Names holding a slash or a backslash
// come back unchanged, a drive path included.
void TestIniFile::bareNamesLieInWindowsFolder() {
    const QString windows = TolvaneHome::windowsDir();
    QCOMPARE(IniFile::resolvePath(QStringLiteral("znt.ini")), windows + QStringLiteral("/znt.ini"));
    QCOMPARE(IniFile::resolvePath(QStringLiteral("/etc/x.ini")), QStringLiteral("/etc/x.ini"));
    QCOMPARE(IniFile::resolvePath(QStringLiteral("sub/x.ini")), QStringLiteral("sub/x.ini"));
    QCOMPARE(IniFile::resolvePath(QStringLiteral("C:\\x.ini")), QStringLiteral("C:\\x.ini"));
    // Has to come before the write, because writeString() fails when the parent folder is missing.
    QVERIFY(TolvaneHome::ensure());
    IniFile ini(QStringLiteral("znt.ini"));
    QCOMPARE(ini.path(), windows + QStringLiteral("/znt.ini"));
    QVERIFY(ini.writeString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")));
    QVERIFY(QFile::exists(windows + QStringLiteral("/znt.ini")));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
