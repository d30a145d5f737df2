/*
 * Tests cTextField, a rule read from INI keys that cuts one field out of a text, and the six
 * global rules filled from the generic INI file. A test writes keys of the form R.Name into
 * section S, ruleFrom reads them into a rule, and GetField returns the cut text or the caller's
 * default. The rule then also tells where it cut: positions count from 1, and the end is one past
 * the last character. initTestCase sets up the folder and the path that the other slots use.
 */
#include "sources/FieldRule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An INI file of one section "S" whose keys belong to the rule prefix "R".
bool writeIni(const QString& path, const QByteArray& keys) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write("[S]\r\n" + keys) == keys.size() + 5;
}

// A file that cannot be opened gives an empty array; the check for "Other=kept" then fails, so the
// checks for absent keys cannot pass unnoticed.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFieldRule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void getField_data();
    void getField();
    void hasSettings_data();
    void hasSettings();
    void readKeepsWhatTheFileDoesNotGive();
    void readWithAnEmptyArgumentDoesNothing();
    void writeSetsAndDeletesKeys();
    void loadFillsTheSixRulesFromGenericIni();
    void loadWithoutGenericIniLeavesNoSettings();

private:
    cTextField ruleFrom(const QByteArray& keys);

    QTemporaryDir m_home;
    // One path for all rules: each writeIni to it replaces the previous keys, so a rule has to be
    // read before the next one is written.
    QString m_ini;
};

void TestFieldRule::initTestCase() {
    QVERIFY(m_home.isValid());
    // Set before the slots that ask for GenericIniPath.
    qputenv("TOLVANE_HOME", m_home.path().toLocal8Bit());
    m_ini = m_home.filePath("rule.ini");
}

cTextField TestFieldRule::ruleFrom(const QByteArray& keys) {
    writeIni(m_ini, keys);
    cTextField rule;
    // Section and prefix are given in lower case while the file has "S" and "R", so each test
    // using this helper also needs names to be matched without regard to case.
    rule.ReadFromConfigFile(m_ini, "s", "r");
    return rule;
}

void TestFieldRule::getField_data() {
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // Where nothing is cut, the expected end is 0. The start may be set even so, if the failure
    // came after a start was found.
    QTest::addColumn<int>("lastStart");
    QTest::addColumn<int>("lastEnd");

    // {20} is a blank. "Artist: " takes 8 characters, so the cut starts at 9, and the 6 characters
    // of "Band B" put the end at 15.
    const QByteArray artistRule = "R.Prefix=Artist:{20}\r\nR.Suffix={20}-{20}\r\n";
    QTest::newRow("prefix and suffix") << artistRule << "Artist: Band B - Song A"
                                       << "Band B" << 9 << 15;
    QTest::newRow("prefix in capitals matches")
        << QByteArray("R.Prefix=ARTIST:{20}\r\nR.Suffix={20}-{20}\r\n") << "Artist: Band B - Song A"
        << "Band B" << 9 << 15;
    // A suffix only limits a cut that something else has started. The same holds for a length
    // alone, although HasSettings is true for both.
    QTest::newRow("suffix alone cuts nothing")
        << QByteArray("R.Suffix={20}-{20}\r\n") << "Artist: Band B - Song A"
        << "dflt" << 0 << 0;
    QTest::newRow("length alone cuts nothing") << QByteArray("R.Length=3\r\n") << "ABCDEFGH"
                                               << "dflt" << 0 << 0;
    // Characters 3 to 6, so the end is 3 + 4 = 7.
    QTest::newRow("start and length") << QByteArray("R.Start=3\r\nR.Length=4\r\n") << "ABCDEFGH"
                                      << "CDEF" << 3 << 7;
    QTest::newRow("line number: that line and all after it")
        << QByteArray("R.LineNumber=2\r\n") << "one\ntwo\nthree"
        << "two\nthree" << 5 << 14;
    QTest::newRow("line number beyond the last line")
        << QByteArray("R.LineNumber=4\r\n") << "one\ntwo\nthree"
        << "dflt" << 0 << 0;
    QTest::newRow("line number counts LF only") << QByteArray("R.LineNumber=2\r\n") << "one\rtwo"
                                                << "dflt" << 0 << 0;
    // The positions refer to the source with its tags: the cell holds 22 characters, 19 to 40,
    // while the converted result has only 11.
    QTest::newRow("html cell 2, converted to text")
        << QByteArray("R.HTMLCellNumber=2\r\n")
        << "<tr><td>A</td><td><b>Song</b> &amp; more</td></tr>"
        << "Song & more" << 19 << 41;
    QTest::newRow("html cell missing")
        << QByteArray("R.HTMLCellNumber=3\r\n") << "<tr><td>A</td><TD>B</TD></tr>"
        << "dflt" << 0 << 0;
    QTest::newRow("html cell without closing tag")
        << QByteArray("R.HTMLCellNumber=1\r\n") << "<td>A"
        << "dflt" << 0 << 0;
    // Cells are counted by their opening tags in the order of the text. "inner" is therefore cell
    // 2 and "next" cell 3, although it is the second outer cell.
    QTest::newRow("cells of a nested table count before the next outer cell")
        << QByteArray("R.HTMLCellNumber=3\r\n")
        << "<td>outer<table><tr><td>inner</td></tr></table></td><td>next</td>"
        << "next" << 57 << 61;
    QTest::newRow("nested cell")
        << QByteArray("R.HTMLCellNumber=2\r\n")
        << "<td>outer<table><tr><td>inner</td></tr></table></td><td>next</td>"
        << "inner" << 25 << 30;
    QTest::newRow("cell, then prefix inside it")
        << QByteArray("R.HTMLCellNumber=1\r\nR.Prefix=by\r\n") << "<td>Song by Band</td>"
        << " Band" << 13 << 18;
    // The comma separates the entries, so a comma to be replaced has to be written as {2C}; the
    // list is split before the codes are decoded.
    QTest::newRow("replace with spaces, escape-coded comma")
        << QByteArray("R.Start=1\r\nR.ReplaceWithSpaces=_,{2C}\r\n") << "A_B,C"
        << "A B C" << 1 << 6;
    QTest::newRow("replacement ignores letter case; empty entries skipped")
        << QByteArray("R.Start=1\r\nR.ReplaceWithSpaces=x,,\r\n") << "aXbxc"
        << "a b c" << 1 << 6;
    // Nothing lies between the two marks. An empty cut counts as a failure: the default comes
    // back, with the start after the prefix at 3 and the end 0.
    QTest::newRow("prefix directly followed by suffix")
        << QByteArray("R.Prefix=[\r\nR.Suffix=]\r\n") << "a[]b"
        << "dflt" << 3 << 0;
    QTest::newRow("prefix missing") << QByteArray("R.Prefix=Title:\r\n") << "Artist: B"
                                    << "dflt" << 0 << 0;
    // The length applies first and leaves "abc", in which the suffix no longer occurs. The default
    // is returned and not the shortened text.
    QTest::newRow("suffix cut off by the length")
        << QByteArray("R.Start=1\r\nR.Length=3\r\nR.Suffix=-\r\n") << "abcd-e"
        << "dflt" << 1 << 0;
    QTest::newRow("start beyond the end") << QByteArray("R.Start=9\r\n") << "abc"
                                          << "dflt" << 9 << 0;
    QTest::newRow("empty source") << QByteArray("R.Start=1\r\n") << ""
                                  << "dflt" << 0 << 0;
    QTest::newRow("escape-coded tab as prefix") << QByteArray("R.Prefix={09}\r\n") << "a\tb c"
                                                << "b c" << 3 << 6;
    QTest::newRow("result not trimmed") << QByteArray("R.Prefix=:\r\n") << "x: y "
                                        << " y " << 3 << 6;
    QTest::newRow("capitals") << QByteArray("R.Start=1\r\nR.CorrectCase=1\r\n") << "ab Cd"
                              << "AB CD" << 1 << 6;
    QTest::newRow("lower case") << QByteArray("R.Start=1\r\nR.CorrectCase=2\r\n") << "ab Cd"
                                << "ab cd" << 1 << 6;
    // Two blanks between the words stay two; only the letters change.
    QTest::newRow("proper case") << QByteArray("R.Start=1\r\nR.CorrectCase=3\r\n") << "aB  cD"
                                 << "Ab  Cd" << 1 << 7;
    QTest::newRow("other case numbers change nothing")
        << QByteArray("R.Start=1\r\nR.CorrectCase=4\r\n") << "aB"
        << "aB" << 1 << 3;
    // None of the three values reaches the rule, so it has nothing to cut with and gives the
    // default.
    QTest::newRow("negative and zero values are not taken")
        << QByteArray("R.Start=-3\r\nR.Length=0\r\nR.HTMLCellNumber=-1\r\n") << "abc"
        << "dflt" << 0 << 0;
    QTest::newRow("a huge cell number on a text with few cells")
        << QByteArray("R.HTMLCellNumber=2147483647\r\n") << "<td>a</td><td>b</td>"
        << "dflt" << 0 << 0;
    QTest::newRow("a huge line number on a short text")
        << QByteArray("R.LineNumber=2147483647\r\n") << "a\nb"
        << "dflt" << 0 << 0;
}

void TestFieldRule::getField() {
    QFETCH(QByteArray, keys);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QFETCH(int, lastStart);
    QFETCH(int, lastEnd);

    // The positions are kept in the rule by GetField, so they have to be asked of the same object,
    // after the call.
    cTextField rule = ruleFrom(keys);
    QCOMPARE(rule.GetField(source, "dflt"), expected);
    QCOMPARE(rule.LastStartPosition(), lastStart);
    QCOMPARE(rule.LastEndPosition(), lastEnd);
}

void TestFieldRule::hasSettings_data() {
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("expected");

    QTest::newRow("nothing") << QByteArray() << false;
    // Letter case and replacements only change a text already cut, so alone they do not make a
    // rule.
    QTest::newRow("letter case alone") << QByteArray("R.CorrectCase=1\r\n") << false;
    QTest::newRow("replacement list alone") << QByteArray("R.ReplaceWithSpaces=_\r\n") << false;
    // Zero, negative numbers and text that is no number all leave the field unset.
    QTest::newRow("zero and negative numbers")
        << QByteArray("R.Start=0\r\nR.Length=-2\r\nR.LineNumber=abc\r\n") << false;
    QTest::newRow("start") << QByteArray("R.Start=1\r\n") << true;
    QTest::newRow("length") << QByteArray("R.Length=1\r\n") << true;
    QTest::newRow("line number") << QByteArray("R.LineNumber=1\r\n") << true;
    QTest::newRow("cell number") << QByteArray("R.HTMLCellNumber=1\r\n") << true;
    QTest::newRow("prefix") << QByteArray("R.Prefix=x\r\n") << true;
    QTest::newRow("suffix") << QByteArray("R.Suffix=x\r\n") << true;
    // The prefix has to match as a whole: "RR.Start" is no key of the rule "R".
    QTest::newRow("keys of another prefix") << QByteArray("RR.Start=1\r\n") << false;
}

void TestFieldRule::hasSettings() {
    QFETCH(QByteArray, keys);
    QFETCH(bool, expected);
    QCOMPARE(ruleFrom(keys).HasSettings(), expected);
}

void TestFieldRule::readKeepsWhatTheFileDoesNotGive() {
    cTextField rule;
    rule.Start = 4;
    rule.SetRawPrefix("old");
    // The zero start and the empty prefix are ignored, so 4 and "old" stay. Length and suffix are
    // usable and are taken over.
    writeIni(m_ini, "R.Start=0\r\nR.Length=2\r\nR.Prefix=\r\nR.Suffix={2C}\r\n");
    rule.ReadFromConfigFile(m_ini, "S", "R");
    QCOMPARE(rule.Start, 4);
    QCOMPARE(rule.Length, 2);
    QCOMPARE(rule.RawPrefix(), "old");
    // The raw form keeps the code as written in the file; Suffix gives the decoded character.
    QCOMPARE(rule.RawSuffix(), "{2C}");
    QCOMPARE(rule.Suffix(), ",");
}

void TestFieldRule::readWithAnEmptyArgumentDoesNothing() {
    // The file does hold a usable start, so a read that went ahead in spite of an empty argument
    // would show in HasSettings.
    writeIni(m_ini, "R.Start=2\r\n");
    for (const auto& args :
         {QStringList{"", "S", "R"}, QStringList{m_ini, "", "R"}, QStringList{m_ini, "S", ""}}) {
        cTextField rule;
        rule.ReadFromConfigFile(args[0], args[1], args[2]);
        QVERIFY(!rule.HasSettings());
    }
}

void TestFieldRule::writeSetsAndDeletesKeys() {
    const cTextField rule =
        ruleFrom("R.Start=2\r\nR.Prefix={2C}\r\nR.ReplaceWithSpaces=_,{7C}\r\n");
    const QString target = m_home.filePath("written.ini");
    // The target starts with two keys that the rule does not set and one that is not the rule's.
    // Writing has to delete the first two, as an old length would otherwise be read back, and keep
    // the third.
    writeIni(target, "R.Length=9\r\nR.Suffix=zz\r\nOther=kept\r\n");
    rule.WriteToConfigFile(target, "S", "R");

    const QByteArray written = readFile(target);
    QVERIFY(written.contains("Other=kept"));
    QVERIFY(!written.contains("R.Length"));
    QVERIFY(!written.contains("R.Suffix"));
    QVERIFY(!written.contains("R.LineNumber"));

    cTextField reread;
    reread.ReadFromConfigFile(target, "S", "R");
    QCOMPARE(reread.Start, 2);
    QCOMPARE(reread.RawPrefix(), "{2C}");
    // Start 2 leaves ",a_b|c", the prefix takes the comma away, and the two replacements turn
    // "a_b|c" into "a b c". The codes have thus survived being written and read again.
    QCOMPARE(reread.GetField("x,a_b|c", "dflt"), "a b c");
}

void TestFieldRule::loadFillsTheSixRulesFromGenericIni() {
    QFile file(GenericIniPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Section and key names differ in letter case from those used elsewhere, which must not
    // matter. The title length under [Other] has to be ignored, hence the check for 0 below.
    file.write("[zntsource]\r\nitemtitle.start=1\r\nItemArtist.Length=2\r\nItemType.Prefix=t\r\n"
               "ItemStatus.LineNumber=3\r\nItemHDReference.HTMLCellNumber=4\r\n"
               "ItemLength.Suffix=s\r\n[Other]\r\nItemTitle.Length=7\r\n");
    // Closed before loading, so that the keys are really in the file.
    file.close();

    // The rules have to exist before they are loaded, because loading fills existing rules and
    // creates none.
    CreateFieldRules();
    LoadGenericTextFieldSettings();
    QCOMPARE(ItemTitleRule->Start, 1);
    QCOMPARE(ItemTitleRule->Length, 0);
    QCOMPARE(ItemArtistRule->Length, 2);
    QCOMPARE(ItemTypeRule->Prefix(), "t");
    QCOMPARE(ItemStatusRule->LineNumber, 3);
    QCOMPARE(ItemHDReferenceRule->HTMLCellNumber, 4);
    QCOMPARE(ItemLengthRule->Suffix(), "s");

    // Rules that do not exist are left alone.
    ReleaseFieldRules();
    LoadGenericTextFieldSettings();
    QVERIFY(!ItemTitleRule);
    // Taken away again, so that these settings cannot reach a later load.
    QFile::remove(GenericIniPath());
}

void TestFieldRule::loadWithoutGenericIniLeavesNoSettings() {
    // Removed here as well, so that this slot does not depend on the one before it.
    QFile::remove(GenericIniPath());
    CreateFieldRules();
    LoadGenericTextFieldSettings();
    // The list holds the addresses of the global holders, so each is looked at in place and not
    // copied.
    for (const auto* rule : {&ItemTitleRule, &ItemArtistRule, &ItemTypeRule, &ItemStatusRule,
                             &ItemHDReferenceRule, &ItemLengthRule})
        QVERIFY(!(*rule)->HasSettings());
    // The rules are global and would otherwise outlive this slot.
    ReleaseFieldRules();
}

QTEST_GUILESS_MAIN(TestFieldRule)
#include "tst_fieldrule.moc"
