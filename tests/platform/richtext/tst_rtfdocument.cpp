// Rich-text documents with their formatting: read into a text document
// (runs, paragraphs and lines, the same text as the plain reader), written
// back from one, and text that is not well formed.
#include "platform/richtext/RtfCodec.h"
#include "platform/richtext/RtfDocument.h"

#include "RichTextRuns.h"
#include "platform/Cp1252.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtTest>

namespace {

// Decodes the sample bytes as windows-1252, giving the reader a string as it expects.
QString fixture() {
    return Cp1252::decode(FormattedNotesBytes());
}

// Reads into a new document, so the runs returned come from the given RTF and not from an earlier
// load.
QStringList readBack(const QString& rtf) {
    QTextDocument document;
    Rtf::ToDocument(rtf, document);
    return TextRuns(document);
}

} // namespace

// The tests compare documents as lists of runs, each a string of block number, text and format. A
// format of "-" means that the run has none of the formats listed there.
class TestRtfDocument : public QObject {
    Q_OBJECT

private slots:
    void fixtureRuns_data();
    void fixtureRuns();
    void formatWords_data();
    void formatWords();
    void sameTextAsPlainReader_data();
    void sameTextAsPlainReader();
    void loadedDocumentIsUnmodified();
    void writtenDocumentReadsBack_data();
    void writtenDocumentReadsBack();
    void writesOnlyTheFormatsItReads();
    void fontsAndAlignmentReadAndWriteBack_data();
    void fontsAndAlignmentReadAndWriteBack();
};

void TestRtfDocument::fixtureRuns_data() {
    QTest::addColumn<QString>("run"); // "block|text|format"
    QTest::newRow("size of the body") << "0|Tonight: |12pt";
    QTest::newRow("bold") << "0|Live Session|b 12pt";
    QTest::newRow("italic") << "1|with|i 12pt";
    // The blank after the italic group is a run of its own: the closing brace has taken the italic
    // away and left the 12pt from outside.
    QTest::newRow("group ends its format") << "1| |12pt";
    QTest::newRow("underline") << "1|special guests|u 12pt";
    // A line break is the character U+2028 inside block 1, not a new block. It stands as a
    // separate run because its format differs from the underlined text before it and the red text
    // after it.
    QTest::newRow("line break") << QStringLiteral("1|\u2028|12pt");
    QTest::newRow("size and colour") << "1|Big Red|18pt #c00000";
    QTest::newRow("plain resets, hex byte, unicode") << QStringLiteral("2|Caf\u00e9 \u20ac |-");
    QTest::newRow("colour") << "2|blue |#0070c0";
    QTest::newRow("bold within a group") << "2|bold|b #0070c0";
    QTest::newRow("bold off") << "2| then plain|#0070c0";
}

// Loads the whole sample for each row and looks for one exact run. The block count would catch a
// line break turned into a paragraph, and a failure prints the runs that were found.
void TestRtfDocument::fixtureRuns() {
    QFETCH(QString, run);
    QTextDocument document;
    Rtf::ToDocument(fixture(), document);
    QCOMPARE(document.blockCount(), 3);
    QVERIFY2(TextRuns(document).contains(run),
             qPrintable(TextRuns(document).join(QLatin1Char('\n'))));
}

// In each row the words before "x" change the format, and the expected value is what remains in
// force when "x" is reached.
void TestRtfDocument::formatWords_data() {
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("format"); // of the text "x"
    const QString colours = QStringLiteral("{\\colortbl;\\red255\\green0\\blue0;}");
    QTest::newRow("b1 and b0") << "{\\rtf1\\b1\\b0 x}"
                               << "-";
    QTest::newRow("i0") << "{\\rtf1\\i\\i0 x}"
                        << "-";
    QTest::newRow("ulnone") << "{\\rtf1\\ul\\ulnone x}"
                            << "-";
    QTest::newRow("ul0") << "{\\rtf1\\ul\\ul0 x}"
                         << "-";
    QTest::newRow("word underline") << "{\\rtf1\\ulw x}"
                                    << "u";
    QTest::newRow("plain") << "{\\rtf1\\b\\i\\ul\\fs30\\cf1\\plain x}"
                           << "-";
    // The \i and \b0 inside the group apply to y alone. The closing brace restores the bold that
    // was on before the group.
    QTest::newRow("group restores") << "{\\rtf1\\b{\\i\\b0 y}x}"
                                    << "b";
    // The parameter counts half points: 23 / 2 = 11.5.
    QTest::newRow("half points") << "{\\rtf1\\fs23 x}"
                                 << "11.5pt";
    // A missing number stands for 24 half points. That differs from \fs0 below, which removes the
    // size altogether.
    QTest::newRow("fs without number") << "{\\rtf1\\fs x}"
                                       << "12pt";
    QTest::newRow("fs0 is the default size") << "{\\rtf1\\fs30\\fs0 x}"
                                             << "-";
    // The number does not fit an integer. The size has to end at the upper bound instead of
    // wrapping to a small or negative value.
    QTest::newRow("huge fs kept in bounds") << "{\\rtf1\\fs99999999999999999999 x}"
                                            << "1638pt";
    // The lone semicolon at the start of the table is entry 0, the default colour, so red is entry
    // 1.
    QTest::newRow("colour from the table") << "{\\rtf1" + colours + "\\cf1 x}"
                                           << "#ff0000";
    QTest::newRow("cf0, the default colour") << "{\\rtf1" + colours + "\\cf1\\cf0 x}"
                                             << "-";
    // The table holds entries 0 and 1, so index 7 finds nothing and the text keeps the default
    // colour.
    QTest::newRow("colour beyond the table") << "{\\rtf1" + colours + "\\cf7 x}"
                                             << "-";
    QTest::newRow("negative colour") << "{\\rtf1" + colours + "\\cf-1 x}"
                                     << "-";
    // Each part is limited to 0 to 255: 999 becomes ff, -4 becomes 00 and 16 is 10 in hex.
    QTest::newRow("colour parts kept in bounds")
        << "{\\rtf1{\\colortbl;\\red999\\green-4\\blue16;}\\cf1 x}"
        << "#ff0010";
    // The semicolon is what completes an entry. Without it the table has just entry 0, and \cf1
    // points past its end.
    QTest::newRow("colour entry without its semicolon") << "{\\rtf1{\\colortbl;\\red9}\\cf1 x}"
                                                        << "-";
    QTest::newRow("formatting in a skipped group stays there") << "{\\rtf1{\\*\\unknown\\b z}x}"
                                                               << "-";
}

void TestRtfDocument::formatWords() {
    QFETCH(QString, rtf);
    QFETCH(QString, format);
    QTextDocument document;
    Rtf::ToDocument(rtf, document);
    // Other text, such as the y in the group row, is filtered out. Comparing the whole list also
    // proves that "x" is a single run in block 0.
    const QStringList found = TextRuns(document).filter(QStringLiteral("|x|"));
    QCOMPARE(found, QStringList{QStringLiteral("0|x|") + format});
}

void TestRtfDocument::sameTextAsPlainReader_data() {
    QTest::addColumn<QString>("rtf");
    QTest::newRow("fixture") << fixture();
    QTest::newRow("last paragraph is the end") << "{\\rtf1 a\\par\\par}";
    QTest::newRow("paragraphs first") << "{\\rtf1 \\par\\par a\\line\\line b}";
    QTest::newRow("paragraph before formatting only") << "{\\rtf1 a\\par \\b\\i }";
    // No group is closed here, so text and paragraph breaks must appear without waiting for a
    // closing brace.
    QTest::newRow("unbalanced braces") << "{\\rtf1 {\\b open {\\i deeper\\par x";
    QTest::newRow("closing braces only") << "}}}";
    QTest::newRow("hex byte cut short") << "{\\rtf1 a\\'";
    QTest::newRow("hex byte of one digit") << "{\\rtf1 a\\'4";
    QTest::newRow("huge font size") << "{\\rtf1\\fs99999999999999999999 a}";
    QTest::newRow("huge colour index") << "{\\rtf1\\cf99999999999999999999 a}";
    QTest::newRow("fallbacks") << "{\\rtf1\\uc2 \\u8364 xyz\\u-10188?\\u-8930?}";
    // Characters that a text document treats as structure, given as character codes: CR, LF,
    // U+2028, U+2029, the object placeholder U+FFFC (65532) and the noncharacter U+FDD0 (64976).
    // Both readers must end up with the same text for them.
    QTest::newRow("breaks as characters")
        << QStringLiteral("{\\rtf1 a\\'0db\\'0ac\\u8232?d\\u8233?e\\u65532?f\\u64976?g}");
    // The CR and the LF lie in runs of different format, yet must count together as one break, as
    // they do in plain text.
    QTest::newRow("CR LF as characters formatted apart") << "{\\rtf1 a\\'0d{\\b\\'0a}b}";
    QTest::newRow("non-breaking space and symbols") << "{\\rtf1 a\\~b\\-c\\_d\\tab e}";
    QTest::newRow("binary data") << "{\\rtf1 a\\bin3 x}{b}";
    QTest::newRow("deep nesting") << QString(10000, QLatin1Char('{')) + "\\b x\\par y";
    QTest::newRow("not a document") << "plain words";
    QTest::newRow("empty") << "";
}

// The document holds the text the plain reader gives, as a box filled with
// that text holds it.
void TestRtfDocument::sameTextAsPlainReader() {
    QFETCH(QString, rtf);
    QTextDocument document;
    Rtf::ToDocument(rtf, document);
    QTextDocument plain;
    plain.setPlainText(Rtf::ToPlainText(rtf));
    // Both sides go through toPlainText, which turns paragraph and line separators alike into
    // "\n". A \line held as U+2028 therefore equals the CR LF of the plain reader. Non-breaking
    // spaces come out as blanks on both sides, so this does not tell the two apart.
    QCOMPARE(document.toPlainText(), plain.toPlainText());
}

void TestRtfDocument::loadedDocumentIsUnmodified() {
    QTextDocument document;
    document.setPlainText(QStringLiteral("before"));
    // An edit through a cursor sets the modified flag, so the load below has something to clear.
    QTextCursor(&document).insertText(QStringLiteral("edit "));
    QVERIFY(document.isModified());

    Rtf::ToDocument(fixture(), document);

    QVERIFY(!document.isModified());
    QVERIFY(!document.isUndoAvailable());
    // Dropping the old history must not leave undo switched off, or later edits could not be taken
    // back.
    QVERIFY(document.isUndoRedoEnabled());
    QVERIFY(!document.toPlainText().contains(QStringLiteral("before")));
}

void TestRtfDocument::writtenDocumentReadsBack_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("as read") << "none";
    QTest::newRow("text typed into a run") << "type";
    QTest::newRow("formats set") << "format";
    QTest::newRow("paragraphs and lines added") << "breaks";
    QTest::newRow("characters to escape") << "escape";
}

// Loads the sample, applies the edit named by the row ("none" matches no branch), then writes and
// reads it back. Runs are compared first, then the RTF of a second save with that of the first.
void TestRtfDocument::writtenDocumentReadsBack() {
    QFETCH(QString, edit);
    QTextDocument document;
    Rtf::ToDocument(fixture(), document);
    QTextCursor cursor(&document);
    if (edit == QLatin1String("type")) {
        // The index serves as a cursor position because each break is one character in both. Text
        // inserted inside the bold run takes on its format.
        cursor.setPosition(document.toPlainText().indexOf(QStringLiteral("Session")));
        cursor.insertText(QStringLiteral("Acoustic "));
    } else if (edit == QLatin1String("format")) {
        cursor.setPosition(0);
        cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontItalic(true);
        format.setFontUnderline(true);
        // 15.5 points is 31 half points, so the fraction can be written exactly.
        format.setFontPointSize(15.5);
        format.setForeground(QColor(0x12, 0x34, 0x56));
        cursor.mergeCharFormat(format);
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat green;
        green.setForeground(QColor(0, 128, 0));
        green.setFontWeight(QFont::Bold);
        // The format given here replaces the one at the cursor, so the new text does not take over
        // its size or colour.
        cursor.insertText(QStringLiteral(" late"), green);
    } else if (edit == QLatin1String("breaks")) {
        cursor.movePosition(QTextCursor::End);
        // Two blocks in a row leave an empty paragraph between them, and the last insertBlock
        // leaves one at the end. Paragraph marks are easily lost in both places.
        cursor.insertBlock();
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("one") + QChar(QChar::LineSeparator) + "two");
        cursor.insertBlock();
    } else if (edit == QLatin1String("escape")) {
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("{x}\\y\t\u00a0\u00e9\u20ac\u0101\U0001D11E\u0081 ?"),
                          bold);
    }
    // Taken before writing, so the result is compared with the document as it was edited.
    const QStringList written = TextRuns(document);

    const QString rtf = Rtf::FromDocument(document);

    QVERIFY(Rtf::IsDocument(rtf));
    QCOMPARE(readBack(rtf), written);
    // Written the same once more: nothing drifts from one save to the next.
    QTextDocument again;
    Rtf::ToDocument(rtf, again);
    QCOMPARE(Rtf::FromDocument(again), rtf);
}

// Formatting the codec does not carry is left out (the text stays), so
// that what is written reads back as it was shown.
void TestRtfDocument::writesOnlyTheFormatsItReads() {
    QTextDocument document;
    // Qt stores a size in pixels apart from the size in points, and the run is expected back as
    // "-". The image and the table bring in characters and blocks that are not plain paragraphs.
    document.setHtml(
        QStringLiteral("<p><b>bold</b> <span style=\"font-family:Courier; background-color:yellow;"
                       " font-size:20px\">plain</span><img src=\"missing.png\"/></p>"
                       "<table><tr><td>cell</td></tr></table><p>after</p>"));

    const QString rtf = Rtf::FromDocument(document);

    // The placeholder is U+FFFC: 65532 - 65536 = -4.
    QVERIFY(!rtf.contains(QStringLiteral("\\u-4?"))); // the image's place holder
    QTextDocument read;
    Rtf::ToDocument(rtf, read);
    const QStringList found = TextRuns(read);
    QVERIFY2(found.contains(QStringLiteral("0|bold|b")), qPrintable(found.join('\n')));
    QVERIFY(found.contains(QStringLiteral("0|plain|-")));
    QVERIFY(read.toPlainText().contains(QStringLiteral("cell")));
    // The text must end exactly here, so the last paragraph mark may not turn into an extra empty
    // paragraph.
    QVERIFY(read.toPlainText().endsWith(QStringLiteral("after")));
    QVERIFY(!read.toPlainText().contains(QChar(QChar::ObjectReplacementCharacter)));
}

namespace {

// Every run of the document: "alignment|text|font face".
QStringList AlignedFaces(const QTextDocument& document) {
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block without an alignment of its own matches none of the tests and counts as left.
        const Qt::Alignment alignment = block.blockFormat().alignment();
        const QString aligned = alignment & Qt::AlignHCenter   ? QStringLiteral("centre")
                                : alignment & Qt::AlignRight   ? QStringLiteral("right")
                                : alignment & Qt::AlignJustify ? QStringLiteral("justify")
                                                               : QStringLiteral("left");
        // An empty paragraph has no fragments and so adds nothing to the list.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Text with no font set gives an empty list, and the entry then ends in a bare "|".
            const QStringList faces = it.fragment().charFormat().fontFamilies().toStringList();
            out << aligned + QLatin1Char('|') + it.fragment().text() + QLatin1Char('|') +
                       faces.join(QLatin1Char(','));
        }
    }
    return out;
}

} // namespace

// Font faces from the font table and paragraph alignment are shown, and a
// saved document keeps them.
void TestRtfDocument::fontsAndAlignmentReadAndWriteBack_data() {
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QStringList>("runs");
    QTest::newRow("the file's font")
        << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs20 Hello\\par}"
        << QStringList{"left|Hello|Arial"};
    // No \f comes before the text, so \deff1 decides, and it picks the second entry of the table.
    QTest::newRow("default font without \\f")
        << "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Times;}{\\f1 Arial;}}Hello\\par}"
        << QStringList{"left|Hello|Arial"};
    // Of the two blanks after \f0 and \f1 the first ends the word and the second is text, hence "
    // text" and " more".
    QTest::newRow("faces by number")
        << "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fmodern Courier New;}}\\f1 Code\\f0  "
           "text{\\f1  more}\\par}"
        << QStringList{"left|Code|Courier New", "left| text|Arial", "left| more|Courier New"};
    // The starred group inside the entry is skipped with its text, and the name goes on after it.
    // "Helvetica" must not end up in the face.
    QTest::newRow("entry with an alternative name")
        << "{\\rtf1{\\fonttbl{\\f0\\fnil{\\*\\falt Helvetica}Arial;}}\\f0 x\\par}"
        << QStringList{"left|x|Arial"};
    // An alignment lasts past \par until another one or \pard, so "Still right" stays right. \pard
    // resets the paragraph but not the font, which is why the face is Arial throughout.
    QTest::newRow("alignment")
        << "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\qc Centre\\par\\qr Right\\par Still right\\par"
           "\\pard\\qj Justified\\par\\pard Left\\par}"
        << QStringList{"centre|Centre|Arial", "right|Right|Arial", "right|Still right|Arial",
                       "justify|Justified|Arial", "left|Left|Arial"};
    // The text ends without a \par, and its alignment must be applied all the same. There is no
    // font table, so both faces are empty.
    QTest::newRow("last paragraph without its mark")
        << "{\\rtf1\\ql One\\par\\qr Two}" << QStringList{"left|One|", "right|Two|"};
}

void TestRtfDocument::fontsAndAlignmentReadAndWriteBack() {
    QFETCH(QString, rtf);
    QFETCH(QStringList, runs);
    QTextDocument document;
    Rtf::ToDocument(rtf, document);
    QCOMPARE(AlignedFaces(document), runs);

    const QString written = Rtf::FromDocument(document);
    QTextDocument read;
    Rtf::ToDocument(written, read);
    // Runs that name a face stay as they are; "left|One|" becomes "left|One|Sans Serif".
    QStringList expected = runs;
    // Text in no font of its own is written in the default font.
    expected.replaceInStrings(QRegularExpression(QStringLiteral("\\|$")),
                              QStringLiteral("|Sans Serif"));
    QCOMPARE(AlignedFaces(read), expected);
    // The first save may add the default font to text that had none. Saving again must add nothing
    // further.
    QCOMPARE(Rtf::FromDocument(read), written);
}

// No GUI application exists here, so the tests have to stay with contents and formats and cannot
// lay out text.
QTEST_GUILESS_MAIN(TestRtfDocument)
#include "tst_rtfdocument.moc"
