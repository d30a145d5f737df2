// The text viewer: captions, reading rich and plain files, rich text shown
// with its formatting, reload, print, save as rich or plain text, and what
// closing does.
#include "RichTextRuns.h"
#include "app/tools/TextViewer.h"
#include "platform/Cp1252.h"
#include "platform/TolvaneHome.h"
#include "platform/richtext/RtfCodec.h"
#include "platform/richtext/RtfDocument.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

// Drives the viewer dialog and its free helpers through real files in a temporary folder. init()
// runs before each test and each data row, so a row starts with an empty folder; write() fills it
// and readAll() reads results back. Lambdas in ChooseSaveFile and ChoosePrinter answer for the
// user, so Save() and Print() leave files the tests can examine. Slots ending in _data supply the
// rows their namesakes fetch by column name. Printed pages go to PDF and are read back by the
// external program pdftotext.
class TestTextViewer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void caption_data();
    void caption();
    void readsFile_data();
    void readsFile();
    void showsRichTextWithItsFormatting();
    void missingFileShowsNothing();
    void emptyFileShowsEmptyViewer();
    void modalCallReturnsOnceClosedAndForgets();
    void reloadOfTextEmptiesTheBox();
    void toolbarKeysIgnoreCase();
    void savesByExtension_data();
    void savesByExtension();
    void saveCancelledWritesNothing();
    void savesRichTextKeepingItsFormatting_data();
    void savesRichTextKeepingItsFormatting();
    void editedRichTextKeepsFontsAndAlignment();
    void printsSelectionOnlyWhenChosen_data();
    void printsSelectionOnlyWhenChosen();
    void printsTheFormatting();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QString writeFixture();
    // Owns the folder of the current test; replacing or destroying it deletes the folder with its
    // files, so paths from an earlier row are no longer valid.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest finds this slot by its name. TOLVANE_HOME is set before the test body makes a viewer, so
// whatever reads the variable during the test finds the test's own folder.
void TestTextViewer::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("TOLVANE_HOME", m_dir->path().toLocal8Bit());
}

// Opening with WriteOnly truncates, so a second call with the same name replaces the content; the
// reload and "file changed" cases build on that. The file is closed, and so flushed, before the
// caller uses the returned path.
QString TestTextViewer::write(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// The cart notes fixture, as a file of the test's folder.
QString TestTextViewer::writeFixture() {
    return write(QStringLiteral("CST00003.RTF"), FormattedNotesBytes());
}

namespace {

// A file that can't be opened gives an empty array, the same as an empty file, so callers compare
// the result with known content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestTextViewer::caption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("forFile");
    QTest::addColumn<QString>("expected");
    // The test passes the same path in each row; with forFile false it must not appear in the
    // caption.
    QTest::newRow("text, empty") << QString() << false << QStringLiteral("Print Preview");
    QTest::newRow("file, empty") << QString() << true
                                 << QStringLiteral("Print Preview - C:/notes.txt");
    // A given caption wins over the path, even for a file.
    QTest::newRow("given") << QStringLiteral("Cart Information") << true
                           << QStringLiteral("Cart Information");
}

void TestTextViewer::caption() {
    QFETCH(QString, caption);
    QFETCH(bool, forFile);
    QFETCH(QString, expected);
    QCOMPARE(PrintPreviewCaption(caption, QStringLiteral("C:/notes.txt"), forFile), expected);
}

void TestTextViewer::readsFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("kept"); // the bytes kept for saving as they came
    // Byte 0xe9 is é in Windows-1252, and CR LF becomes one paragraph break, which toPlainText()
    // gives back as a single newline.
    QTest::newRow("plain windows-1252")
        << QByteArray("caf\xe9\r\nline 2") << QStringLiteral("caf\u00e9\nline 2") << false;
    // The space after \b and \par only ends the control word, while the one after the closing
    // brace is text: hence "Bold text", then "next" without a leading space.
    QTest::newRow("rich text") << QByteArray("{\\rtf1\\ansi {\\b Bold} text\\par next}")
                               << QStringLiteral("Bold text\nnext") << true;
    QTest::newRow("empty") << QByteArray() << QString() << false;
}

void TestTextViewer::readsFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, kept);
    QTextDocument document;
    // Old content that loading has to replace; without it the "empty" row would pass even if the
    // document were left untouched.
    document.setPlainText(QStringLiteral("before"));
    // The name is file.txt in all rows, so rich text has to be recognised by its bytes and not by
    // its extension.
    const auto loaded = LoadViewerFile(write(QStringLiteral("file.txt"), bytes), document);
    QCOMPARE(document.toPlainText(), shown);
    QCOMPARE(loaded.has_value(), kept);
    // A failed QCOMPARE leaves the test, so at this point the optional is known to hold a value
    // whenever kept is true.
    if (kept)
        QCOMPARE(*loaded, bytes);
    // A document just loaded must count as unedited, since saving treats edited and unedited rich
    // text differently.
    QVERIFY(!document.isModified());
}

// A rich-text file is shown with its bold, italics, underlines, sizes and
// colours, in its paragraphs; Reload shows it so again.
void TestTextViewer::showsRichTextWithItsFormatting() {
    const QString path = writeFixture();
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    viewer->DisplayFile(path, QStringLiteral("Cart Information"), 0, false);
    // The first pass checks what DisplayFile() showed, the second what Reload() made of it. The
    // Reload() that ends the second pass has no checks after it.
    for (int round = 0; round < 2; ++round) {
        const QTextDocument& shown = *viewer->rtfFile->document();
        QCOMPARE(shown.blockCount(), 3);
        const QStringList found = TextRuns(shown);
        // Looks for each sample among the runs found and allows others beside them; a failure
        // prints the whole list.
        for (const QString& run : FormattedNotesSamples())
            QVERIFY2(found.contains(run), qPrintable(found.join('\n')));
        QCOMPARE(viewer->rtfFile->textCursor().position(), 0);
        viewer->Reload();
    }
    delete viewer.data();
}

void TestTextViewer::missingFileShowsNothing() {
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    // The viewer stays hidden and takes on no file name, unlike for an empty file, which is shown
    // as a blank page.
    viewer->DisplayFile(m_dir->filePath(QStringLiteral("missing.txt")), QString(), 0, false);
    QVERIFY(!viewer->isVisible());
    QVERIFY(viewer->DisplayedFile().isEmpty());
    delete viewer.data();
}

void TestTextViewer::emptyFileShowsEmptyViewer() {
    const QString path = write(QStringLiteral("empty.txt"), QByteArray());
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    // The last argument asks for a window that stays on top; 0 before it makes the call modeless,
    // so it returns while the viewer is still open.
    viewer->DisplayFile(path, QString(), 0, true);

    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Print Preview - ") + path);
    QVERIFY(viewer->rtfFile->toPlainText().isEmpty());
    QCOMPARE(viewer->DisplayedFile(), path);

    // A modeless viewer goes when it is closed.
    viewer->cmdOK->click();
    // Deleting the viewer may wait for the event loop, so the check is repeated while events are
    // processed. The QPointer turns null once the object is gone, which is why the viewer is made
    // on the heap here.
    QTRY_VERIFY(viewer.isNull());
}

void TestTextViewer::modalCallReturnsOnceClosedAndForgets() {
    const QString path = write(QStringLiteral("UPDATES.TXT"), QByteArray("What is new"));
    // Stands on the stack, which works only because a modal viewer does not delete itself when
    // closed.
    frmPrintPreview viewer;
    QString shownText;
    QString shownTitle;
    bool wasModal = false;
    // Queued before the blocking call and run by the event loop inside it. The values are only
    // stored here, because a failing QCOMPARE would leave just the lambda, and because closing
    // clears the text. Without reject() the call would not return.
    QTimer::singleShot(0, &viewer, [&] {
        wasModal = QApplication::activeModalWidget() == &viewer;
        shownText = viewer.rtfFile->toPlainText();
        shownTitle = viewer.windowTitle();
        viewer.reject(); // Esc
    });

    // With 1 as third argument the call is modal and comes back only after the viewer is closed.
    viewer.DisplayFile(path, QStringLiteral("Update Information"), 1, false);

    QVERIFY(wasModal);
    QCOMPARE(shownText, QStringLiteral("What is new"));
    QCOMPARE(shownTitle, QStringLiteral("Update Information"));
    QVERIFY(!viewer.isVisible());
    QVERIFY(viewer.DisplayedFile().isEmpty());
    QVERIFY(viewer.rtfFile->toPlainText().isEmpty());
}

void TestTextViewer::reloadOfTextEmptiesTheBox() {
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    viewer->DisplayText(QStringLiteral("Some text"), QString(), 0, false);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Print Preview"));
    QCOMPARE(viewer->rtfFile->toPlainText(), QStringLiteral("Some text"));
    QCOMPARE(viewer->rtfFile->textCursor().position(), 0);

    // There is no file behind a text given directly, so reloading has nothing to read and leaves
    // the box empty.
    viewer->Reload();

    QVERIFY(viewer->rtfFile->toPlainText().isEmpty());
    delete viewer.data();
}

void TestTextViewer::toolbarKeysIgnoreCase() {
    const QString path = write(QStringLiteral("notes.txt"), QByteArray("first"));
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    QStringList asked;
    // Receives the suggested file name; an empty answer means the user cancelled, so Save() writes
    // nothing.
    viewer->ChooseSaveFile = [&](const QString& suggested) {
        asked.append(suggested);
        return QString();
    };
    viewer->DisplayFile(path, QString(), 0, false);
    // Changes the file behind the open viewer, so that "second" can appear only if REFRESH reads
    // it again.
    write(QStringLiteral("notes.txt"), QByteArray("second"));

    viewer->ToolbarClick(QStringLiteral("REFRESH"));
    viewer->ToolbarClick(QStringLiteral("Save"));
    viewer->ToolbarClick(QStringLiteral("tick"));

    QCOMPARE(viewer->rtfFile->toPlainText(), QStringLiteral("second"));
    // One entry: only the Save key asked for a file, and the suggestion was the bare name without
    // its folder.
    QCOMPARE(asked, QStringList{QStringLiteral("notes.txt")});
    delete viewer.data();
}

// Only the extension .rtf, in either case, gives rich text; .doc and a name without extension are
// saved as plain text.
void TestTextViewer::savesByExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rich");
    QTest::newRow(".rtf") << QStringLiteral("out.rtf") << true;
    QTest::newRow(".RTF") << QStringLiteral("OUT.RTF") << true;
    QTest::newRow(".txt") << QStringLiteral("out.txt") << false;
    QTest::newRow("other") << QStringLiteral("out.doc") << false;
    QTest::newRow("none") << QStringLiteral("out") << false;
}

void TestTextViewer::savesByExtension() {
    QFETCH(QString, name);
    QFETCH(bool, rich);
    // Braces are group marks in rich text, so "{1}" survives only if they are escaped on saving; é
    // tests a character outside ASCII, and CR LF the line ends.
    const QString text = QStringLiteral("caf\u00e9 {1}\r\nline 2");
    frmPrintPreview viewer;
    viewer.rtfFile->setPlainText(text);
    const QString target = m_dir->filePath(name);
    viewer.ChooseSaveFile = [&](const QString&) { return target; };

    viewer.Save();

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString saved = Cp1252::decode(file.readAll());
    QCOMPARE(Rtf::IsDocument(saved), rich);
    QCOMPARE(
        rich ? Rtf::ToPlainText(saved) : saved,
        QString(text)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\n"), rich ? QStringLiteral("\r\n") : QStringLiteral("\n")));
}

void TestTextViewer::saveCancelledWritesNothing() {
    frmPrintPreview viewer;
    viewer.rtfFile->setPlainText(QStringLiteral("x"));
    viewer.ChooseSaveFile = [](const QString&) { return QString(); };
    viewer.Save();
    // The test itself writes no file and the folder is new, so any file found here would come from
    // the viewer.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
}

// Saving a rich-text file as rich text writes it as it came while the box is
// unedited (also when the file has changed since it was shown); edited, or
// after DisplayText, the box's content with its formatting. As text, the
// plain text.
void TestTextViewer::savesRichTextKeepingItsFormatting_data() {
    QTest::addColumn<QString>("shown");  // "file" or "text"
    QTest::addColumn<QString>("change"); // before saving
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asLoaded");
    QTest::newRow("unedited") << "file"
                              << "none"
                              << "copy.rtf" << true;
    QTest::newRow("unedited, upper case") << "file"
                                          << "none"
                                          << "COPY.RTF" << true;
    // The bytes read when the file was shown must be written, not the newer ones now on disk.
    QTest::newRow("file changed since it was shown") << "file"
                                                     << "file changed"
                                                     << "copy.rtf" << true;
    // Reloading drops the edit, and with it the need to write the box's content anew.
    QTest::newRow("edited, then reloaded") << "file"
                                           << "edit, reload"
                                           << "copy.rtf" << true;
    // The target is the very file being shown, so saving must not depend on reading it again while
    // writing.
    QTest::newRow("saved over itself") << "file"
                                       << "none"
                                       << "CST00003.RTF" << true;
    QTest::newRow("edited") << "file"
                            << "edit"
                            << "copy.rtf" << false;
    // No file was loaded, so there are no original bytes to fall back on and the result must come
    // from the box.
    QTest::newRow("a text, formatted") << "text"
                                       << "edit"
                                       << "copy.rtf" << false;
    QTest::newRow("edited, as text") << "file"
                                     << "edit"
                                     << "copy.txt" << false;
}

void TestTextViewer::savesRichTextKeepingItsFormatting() {
    QFETCH(QString, shown);
    QFETCH(QString, change);
    QFETCH(QString, name);
    QFETCH(bool, asLoaded);
    const QString path = writeFixture();
    // Read before any change to the file, as the reference for the rows that expect the bytes as
    // loaded.
    const QByteArray original = readAll(path);
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    if (shown == QLatin1String("file"))
        viewer->DisplayFile(path, QString(), 0, false);
    else
        viewer->DisplayText(QStringLiteral("Tonight: Live Session"), QString(), 0, false);
    // The change is matched by substring, so "edit, reload" takes both this step and the next,
    // while "none" and "file changed" take neither.
    if (change.contains(QLatin1String("edit"))) {
        // Typed, as the user does: the new words take the run's format.
        QTextCursor cursor = viewer->rtfFile->textCursor();
        cursor.setPosition(viewer->rtfFile->toPlainText().indexOf(QStringLiteral("Session")));
        viewer->rtfFile->setTextCursor(cursor);
        QTest::keyClicks(viewer->rtfFile, QStringLiteral("Late "));
        QTextCharFormat green;
        green.setForeground(QColor(0, 0xa0, 0));
        // Qt moves this cursor along with text inserted at its position. In "Tonight: Live
        // Session" the typing starts at 14 and leaves it at 19; going back 5 with the anchor kept
        // selects 14 to 19, the words just typed.
        cursor.setPosition(cursor.position() - 5, QTextCursor::KeepAnchor);
        // Merging sets only the colour and leaves the font and size of the run as they were.
        cursor.mergeCharFormat(green);
        QVERIFY(viewer->rtfFile->toPlainText().contains(QStringLiteral("Late Session")));
        QVERIFY(viewer->rtfFile->document()->isModified());
    }
    if (change.contains(QLatin1String("reload")))
        viewer->Reload();
    if (change == QLatin1String("file changed"))
        write(QStringLiteral("CST00003.RTF"), QByteArray("{\\rtf1 other}"));
    // Taken before saving, as the runs the saved file must give when read back.
    const QStringList showing = TextRuns(*viewer->rtfFile->document());
    // After an edit that was not reloaded, the typed word must be a run of its own, ending in the
    // green set above: 0, 0xa0, 0 is #00a000.
    if (change.contains(QLatin1String("edit")) && !change.contains(QLatin1String("reload")))
        QVERIFY2(!showing.filter(QRegularExpression(QStringLiteral("^0\\|Late \\|.*#00a000$")))
                      .isEmpty(),
                 qPrintable(showing.join('\n')));
    const QString target = m_dir->filePath(name);
    viewer->ChooseSaveFile = [&](const QString&) { return target; };

    viewer->Save();
    const QByteArray saved = readAll(target);
    viewer->Save(); // the next save writes the same

    QCOMPARE(readAll(target), saved);
    if (asLoaded) {
        QCOMPARE(saved, original);
    } else if (SavesAsRichText(name)) {
        QTextDocument readBack;
        Rtf::ToDocument(Cp1252::decode(saved), readBack);
        // Compares runs and not bytes: an edited document is written anew, so its markup may
        // differ from the original's.
        QCOMPARE(TextRuns(readBack), showing);
    } else {
        QCOMPARE(saved, Cp1252::encode(viewer->rtfFile->toPlainText()));
    }
    delete viewer.data();
}

// A file in Arial with a centred heading, edited and saved: the saved file
// still names Arial for the text and centres the heading.
void TestTextViewer::editedRichTextKeepsFontsAndAlignment() {
    // \qc centres the heading and \pard resets the paragraph but not the font, so the body stays
    // in Arial without naming it again.
    const QString path =
        write(QStringLiteral("notes.rtf"),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\pard\\qc\\f0\\fs20 "
              "Heading\\par\\pard Body text\\par}");
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    viewer->DisplayFile(path, QString(), 0, false);
    QTextCursor cursor = viewer->rtfFile->textCursor();
    // The end must lie in the body paragraph: if the closing \par opened an empty third one, "
    // more" would land there and not after "Body text".
    cursor.movePosition(QTextCursor::End);
    viewer->rtfFile->setTextCursor(cursor);
    QTest::keyClicks(viewer->rtfFile, QStringLiteral(" more"));
    const QString target = m_dir->filePath(QStringLiteral("saved.rtf"));
    viewer->ChooseSaveFile = [&](const QString&) { return target; };

    viewer->Save();

    QTextDocument readBack;
    Rtf::ToDocument(Cp1252::decode(readAll(target)), readBack);
    const QTextBlock heading = readBack.begin();
    QCOMPARE(heading.text(), QStringLiteral("Heading"));
    QVERIFY(heading.blockFormat().alignment() & Qt::AlignHCenter);
    const QTextBlock body = heading.next();
    QCOMPARE(body.text(), QStringLiteral("Body text more"));
    QVERIFY(!(body.blockFormat().alignment() & Qt::AlignHCenter));
    // Goes through each fragment, so the typed words are checked for their font as well as the
    // loaded ones.
    for (const QTextBlock& block : {heading, body}) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QCOMPARE(it.fragment().charFormat().fontFamilies().toStringList(),
                     QStringList{QStringLiteral("Arial")});
    }
    delete viewer.data();
}

void TestTextViewer::printsSelectionOnlyWhenChosen_data() {
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("chooseSelection");
    QTest::addColumn<bool>("selectionKept");
    QTest::addColumn<QString>("printed"); // the words on the page
    QTest::newRow("cancelled") << false << false << true << QString();
    // Printing the whole text clears the selection in the box; cancelling or printing the
    // selection leaves it.
    QTest::newRow("whole text") << true << false << false << "one two three";
    QTest::newRow("selection") << true << true << true << "two";
}

void TestTextViewer::printsSelectionOnlyWhenChosen() {
    QFETCH(bool, print);
    QFETCH(bool, chooseSelection);
    QFETCH(bool, selectionKept);
    QFETCH(QString, printed);
    frmPrintPreview viewer;
    viewer.rtfFile->setPlainText(QStringLiteral("one two three"));
    QTextCursor cursor = viewer.rtfFile->textCursor();
    // "one " takes positions 0 to 3, so 4 to 7 selects exactly "two".
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    viewer.rtfFile->setTextCursor(cursor);
    const QString pdf = m_dir->filePath(QStringLiteral("printed.pdf"));
    bool offeredSelection = false;
    // Answers for the print dialog: the return value says whether to print, selectionChosen
    // whether only the selection. The printer is pointed at the PDF even when cancelled, so
    // printing by mistake would leave a file for the check below to find.
    viewer.ChoosePrinter = [&](QPrinter& printer, bool hasSelection, bool& selectionChosen) {
        offeredSelection = hasSelection;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        selectionChosen = chooseSelection;
        return print;
    };

    viewer.Print();

    QVERIFY(offeredSelection);
    QCOMPARE(viewer.rtfFile->textCursor().hasSelection(), selectionKept);
    QCOMPARE(QFile::exists(pdf), print);
    if (!print)
        return;
    // What stands on the page: the text, or only the selection.
    QProcess text;
    // The dash sends the text to standard output. simplified() below folds line ends and the page
    // break into single spaces, so only the words and their order count.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.waitForFinished(30000), "pdftotext (poppler-utils) did not run");
    QCOMPARE(text.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).simplified(), printed);
}

// The words of a rich-text file are printed in their sizes: a word of 18
// points stands taller on the page than one of 12.
void TestTextViewer::printsTheFormatting() {
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    viewer->DisplayFile(writeFixture(), QString(), 0, false);
    const QString pdf = m_dir->filePath(QStringLiteral("printed.pdf"));
    viewer->ChoosePrinter = [&](QPrinter& printer, bool, bool& selectionChosen) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        selectionChosen = false;
        return true;
    };

    viewer->Print();
    delete viewer.data();

    QProcess text;
    // With -bbox each word comes in a tag of its own that carries its box on the page.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY2(text.waitForFinished(30000), "pdftotext (poppler-utils) did not run");
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    // The height of a word on the page, from its box.
    const auto height = [&page](const QString& word) {
        // [^>]* keeps both edges within one tag, and the closing "<" makes the whole word match,
        // not just its beginning. A word not found has height 0.
        const QRegularExpression box(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\">") +
                                     QRegularExpression::escape(word) + QStringLiteral("<"));
        const QRegularExpressionMatch found = box.match(page);
        return found.hasMatch() ? found.captured(2).toDouble() - found.captured(1).toDouble() : 0.0;
    };
    // Must come first: with a height of 0 here, the next check would pass for a "Big" of any size.
    QVERIFY2(height(QStringLiteral("Tonight:")) > 0, qPrintable(page));
    // 18 to 12 points is a ratio of 1.5; the bound of 1.3 leaves room for rounding in the boxes.
    // For a height of 12, "Big" would need more than 15.6.
    QVERIFY2(height(QStringLiteral("Big")) > 1.3 * height(QStringLiteral("Tonight:")),
             qPrintable(page));
}

// Supplies main(), which creates the application object and runs the test slots. The moc file is
// included after it because a class with Q_OBJECT defined in a .cpp needs its generated code in
// the same unit.
QTEST_MAIN(TestTextViewer)
#include "tst_textviewer.moc"
