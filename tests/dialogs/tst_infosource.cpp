/*
 * Tests the preview text made for now-playing items and the dialog tab that shows it. The tests
 * without a widget compare DescribeSourceItems and PreviewSourceFile with text put together by
 * Block, so both sides must agree down to spaces and line ends. The tab tests then drive the combo
 * box and the path boxes and look at which panel and preview result. Each test starts from a fresh
 * installation and a cleared LastGenericFileDate, because the generic reader remembers the last
 * file time between calls.
 */
#include "core/TimeStamp.h"
#include "core/windows/SystemColour.h"
#include "dialogs/InfoSource.h"
#include "dialogs/ServiceSettingsFields.h"
#include "sources/FieldRule.h"
#include "sources/GenericTextReader.h"
#include "tests/support/TestInstallation.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QtTest>

#include <optional>

namespace {

// ZNT_FIXTURES_DIR has to be a string literal macro, since it is joined to the folder name at
// compile time.
QString Fixture(const QString& name) {
    return QStringLiteral(ZNT_FIXTURES_DIR "/nowplaying/") + name;
}

// One preview block as the tab writes it; `updated` is the date-and-time
// part of the "Last Updated" line, absent when the item has no date.
QString Block(const QString& header, const QString& name, const QString& artist,
              const std::optional<QString>& updated = std::nullopt) {
    // An empty artist still gives its line, ending in the blank after the colon. The empty line at
    // the end of each block lets expected texts of several items be made by plain concatenation.
    QString text = header + "\r\n  Item Name : " + name + "\r\n  Artist : " + artist + "\r\n";
    if (updated)
        text += "  Last Updated : " + *updated + "\r\n";
    return text + "\r\n";
}

// Uses the default locale, so the expected date follows the machine's language and the tests hold
// no fixed date wording.
QString LongDate(const QDate& date) {
    return QLocale().toString(date, QLocale::LongFormat);
}

// Without a valid date ItemStartDate keeps its default, which is how the tests make an undated
// item.
ItemInfoPtr Item(const QString& name, const QString& artist, const QDate& date = {},
                 double seconds = 0) {
    auto item = std::make_shared<clsZNTItemInfo>();
    item->ItemName = name;
    item->Artist1Name = artist;
    if (date.isValid())
        item->ItemStartDate = DayNumber(date);
    item->ItemStartTime = seconds;
    return item;
}

// A failing QVERIFY here returns only from this helper; the calling test runs on with the failure
// recorded.
void WriteFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // The buffer is written out before the time is set, because a later write on closing would
    // replace the chosen modification time.
    file.flush();
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class TestInfoSource : public QObject {
    Q_OBJECT

private slots:
    void init();
    void describe_data();
    void describe();
    void previewOfEachSourceKind_data();
    void previewOfEachSourceKind();
    void unchangedGenericFileIsSkipped();
    void choosingASourceSwitchesPanelsAndKeepsPaths();
    void typingAPathPreviewsOnlyAReadableFile();
    void previewBoxesHaveTheButtonFaceBackground();

private:
    std::unique_ptr<TestInstallation> mInstall;
};

// Qt Test calls this before every test function and again for every data row, so rows cannot
// influence each other through the reader's state.
void TestInfoSource::init() {
    // The previous test's installation ends before this one starts.
    mInstall.reset();
    mInstall = std::make_unique<TestInstallation>();
    LastGenericFileDate = 0;
    // QFile::copy refuses to overwrite, so this step relies on the installation being new.
    QVERIFY(QFile::copy(Fixture("generic.ini"), GenericIniPath()));
    CreateFieldRules();
    LoadGenericTextFieldSettings();
}

void TestInfoSource::describe_data() {
    QTest::addColumn<ItemInfoList>("items");
    QTest::addColumn<QString>("expected");
    const QDate day(2024, 3, 5);
    QTest::newRow("no items") << ItemInfoList{} << QString();
    QTest::newRow("only empty elements") << ItemInfoList{nullptr, nullptr} << QString();
    QTest::newRow("current without date")
        << ItemInfoList{Item("Song", "Band")} << Block("Current Item:", "Song", "Band");
    // 3600 + 120 + 3 = 3723 seconds after midnight, which must appear as 01:02:03 with leading
    // zeros.
    QTest::newRow("dated item, time in two-digit parts")
        << ItemInfoList{Item("Song", "Band", day, 3600 + 2 * 60 + 3)}
        << Block("Current Item:", "Song", "Band", LongDate(day) + " 01:02:03");
    // Empty elements give no block but still count: B sits at index 3 and is called "Next Item
    // (3)", although it is only the second block.
    QTest::newRow("empty current skipped, next items numbered by index")
        << ItemInfoList{nullptr, Item("A", ""), nullptr, Item("B", "X")}
        << Block("Next Item (1):", "A", "") + Block("Next Item (3):", "B", "X");
}

void TestInfoSource::describe() {
    QFETCH(ItemInfoList, items);
    QFETCH(QString, expected);
    QCOMPARE(DescribeSourceItems(items), expected);
}

void TestInfoSource::previewOfEachSourceKind_data() {
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    const QString march5 = LongDate(QDate(2024, 3, 5));
    // The expected date is today's for this kind, while the 5.1 rows below expect 5 March 2024.
    QTest::newRow("Dallet 5.0: one block dated today")
        << kSourceDallet50 << Fixture("dallet50.txt")
        << Block("Current Item:", "Song A", "Band B", LongDate(QDate::currentDate()) + " 14:03:22");
    QTest::newRow("Dallet 5.1: current and next")
        << kSourceDallet51 << Fixture("dallet51.xml")
        << Block("Current Item:", "Song A", "Band B", march5 + " 14:03:22") +
               Block("Next Item (1):", QStringLiteral("Caf\u00e9 & Song"), "Band D",
                     march5 + " 14:06:47");
    // The last item has neither name nor artist and still gets a block; only null elements are
    // left out.
    QTest::newRow("generic text: one block per line, no dates")
        << kSourceGenericText << Fixture("generic.txt")
        << Block("Current Item:", "Song A", "Band B") + Block("Next Item (1):", "Jingle", "") +
               Block("Next Item (2):", "Ad Break", "") + Block("Next Item (3):", "", "");
    QTest::newRow("Dallet 5.0 missing file") << kSourceDallet50 << Fixture("none.txt") << "";
    QTest::newRow("Dallet 5.1 malformed")
        << kSourceDallet51 << Fixture("dallet51-malformed.xml") << "";
    QTest::newRow("generic missing file") << kSourceGenericText << Fixture("none.txt") << "";
    // The fixture exists and is read in a row above, so the empty result comes from the source
    // code and not from the file.
    QTest::newRow("playout system has no file") << kSourcePlayout << Fixture("generic.txt") << "";
}

void TestInfoSource::previewOfEachSourceKind() {
    QFETCH(qint32, code);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QCOMPARE(PreviewSourceFile(code, file), expected);
}

// The generic reader skips a file whose time it already saw, so a second
// opening of the dialog shows an empty preview until the file changes.
void TestInfoSource::unchangedGenericFileIsSkipped() {
    const QString path = mInstall->Path("billboard.asc");
    // The times are set five minutes apart by hand, so the second write counts as a change even
    // where the file system's clock is coarse.
    WriteFile(path, "P Title: One; Artist: X;", QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    const QString first = Block("Current Item:", "One", "X");
    QCOMPARE(PreviewSourceFile(kSourceGenericText, path), first);
    QCOMPARE(PreviewSourceFile(kSourceGenericText, path), QString());
    WriteFile(path, "P Title: Two; Artist: Y;", QDateTime(QDate(2024, 1, 1), QTime(10, 5)));
    QCOMPARE(PreviewSourceFile(kSourceGenericText, path), Block("Current Item:", "Two", "Y"));
}

void TestInfoSource::choosingASourceSwitchesPanelsAndKeepsPaths() {
    InfoSourceTab tab;
    QCOMPARE(tab.SourceCode(), kSourcePlayout);
    QCOMPARE(tab.VisiblePanel(), tab.PlayoutPanel());
    const QString path = Fixture("dallet50.txt");
    tab.SelectSource(kSourceDallet50);
    // Setting the text from code is enough to fill the preview; no key press is needed.
    tab.PathBox(kSourceDallet50)->setText(path);
    QCOMPARE(tab.VisiblePanel(), tab.PathBox(kSourceDallet50)->parentWidget());
    QVERIFY(tab.PreviewBox(kSourceDallet50)->toPlainText().startsWith("Current Item:"));
    for (qint32 code : {kSourceDallet51, kSourceGenericText, kSourcePlayout}) {
        // Goes through the combo box as a user would, finding the row by the code stored as its
        // data, whereas SelectSource above takes the code directly.
        tab.comboInformationSource()->setCurrentIndex(tab.comboInformationSource()->findData(code));
        QCOMPARE(tab.SourceCode(), code);
    }
    QCOMPARE(tab.VisiblePanel(), tab.PlayoutPanel());
    // The path and preview of a panel must survive visits to all the other sources.
    QCOMPARE(tab.PathBox(kSourceDallet50)->text(), path);
    QVERIFY(!tab.PreviewBox(kSourceDallet50)->toPlainText().isEmpty());
    tab.SelectSource(99);
    QCOMPARE(tab.SourceCode(), kSourcePlayout);
}

void TestInfoSource::typingAPathPreviewsOnlyAReadableFile() {
    InfoSourceTab tab;
    tab.SelectSource(kSourceDallet51);
    QLineEdit* box = tab.PathBox(kSourceDallet51);
    QPlainTextEdit* preview = tab.PreviewBox(kSourceDallet51);
    // Planted text proves that the preview is really cleared and was not just empty from the
    // start.
    preview->setPlainText("stale");
    const QString path = Fixture("dallet51.xml");
    box->setFocus();
    // Without its last letter the path names no file, so the preview stays empty; the next key
    // completes it, and Backspace breaks it again.
    QTest::keyClicks(box, path.chopped(1));
    QCOMPARE(preview->toPlainText(), QString());
    QTest::keyClicks(box, path.right(1));
    QVERIFY(preview->toPlainText().startsWith("Current Item:"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(preview->toPlainText(), QString());
}

void TestInfoSource::previewBoxesHaveTheButtonFaceBackground() {
    InfoSourceTab tab;
    const QColor buttonFace = ColourFromValue(ButtonFaceColour);
    // If both system colours were equal, the comparison below would pass even for boxes left with
    // the default background.
    QVERIFY(buttonFace != ColourFromValue(WindowBackgroundColour));
    for (const qint32 code : {kSourceDallet50, kSourceDallet51, kSourceGenericText})
        QCOMPARE(tab.PreviewBox(code)->palette().color(QPalette::Active, QPalette::Base),
                 buttonFace);
}

// The tab tests need the QApplication that QTEST_MAIN creates. The moc include must follow because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestInfoSource)
#include "tst_infosource.moc"
