// The text viewer: captions, reading rich and plain files, reload, print,
// save as rich or plain text, and what closing does.
#include "app/tools/TextViewer.h"
#include "platform/Cp1252.h"
#include "platform/TolvaneHome.h"
#include "platform/richtext/RtfCodec.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

class TestTextViewer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void caption_data();
    void caption();
    void readsFile_data();
    void readsFile();
    void missingFileShowsNothing();
    void emptyFileShowsEmptyViewer();
    void modalCallReturnsOnceClosedAndForgets();
    void reloadOfTextEmptiesTheBox();
    void toolbarKeysIgnoreCase();
    void savesByExtension_data();
    void savesByExtension();
    void saveCancelledWritesNothing();
    void printsSelectionOnlyWhenChosen_data();
    void printsSelectionOnlyWhenChosen();

private:
    QString write(const QString& name, const QByteArray& bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTextViewer::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("TOLVANE_HOME", m_dir->path().toLocal8Bit());
}

QString TestTextViewer::write(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void TestTextViewer::caption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("forFile");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text, empty") << QString() << false << QStringLiteral("Print Preview");
    QTest::newRow("file, empty") << QString() << true
                                 << QStringLiteral("Print Preview - C:/notes.txt");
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
    QTest::newRow("plain windows-1252")
        << QByteArray("caf\xe9\r\nline 2") << QStringLiteral("caf\u00e9\r\nline 2");
    QTest::newRow("rich text") << QByteArray("{\\rtf1\\ansi {\\b Bold} text\\par next}")
                               << QStringLiteral("Bold text\r\nnext");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestTextViewer::readsFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ReadViewerFile(write(QStringLiteral("file.txt"), bytes)), shown);
}

void TestTextViewer::missingFileShowsNothing() {
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    viewer->DisplayFile(m_dir->filePath(QStringLiteral("missing.txt")), QString(), 0, false);
    QVERIFY(!viewer->isVisible());
    QVERIFY(viewer->DisplayedFile().isEmpty());
    delete viewer.data();
}

void TestTextViewer::emptyFileShowsEmptyViewer() {
    const QString path = write(QStringLiteral("empty.txt"), QByteArray());
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    viewer->DisplayFile(path, QString(), 0, true);

    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Print Preview - ") + path);
    QVERIFY(viewer->rtfFile->toPlainText().isEmpty());
    QCOMPARE(viewer->DisplayedFile(), path);

    // A modeless viewer goes when it is closed.
    viewer->cmdOK->click();
    QTRY_VERIFY(viewer.isNull());
}

void TestTextViewer::modalCallReturnsOnceClosedAndForgets() {
    const QString path = write(QStringLiteral("UPDATES.TXT"), QByteArray("What is new"));
    frmPrintPreview viewer;
    QString shownText;
    QString shownTitle;
    bool wasModal = false;
    QTimer::singleShot(0, &viewer, [&] {
        wasModal = QApplication::activeModalWidget() == &viewer;
        shownText = viewer.rtfFile->toPlainText();
        shownTitle = viewer.windowTitle();
        viewer.reject(); // Esc
    });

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

    viewer->Reload();

    QVERIFY(viewer->rtfFile->toPlainText().isEmpty());
    delete viewer.data();
}

void TestTextViewer::toolbarKeysIgnoreCase() {
    const QString path = write(QStringLiteral("notes.txt"), QByteArray("first"));
    QPointer<frmPrintPreview> viewer = new frmPrintPreview;
    QStringList asked;
    viewer->ChooseSaveFile = [&](const QString& suggested) {
        asked.append(suggested);
        return QString();
    };
    viewer->DisplayFile(path, QString(), 0, false);
    write(QStringLiteral("notes.txt"), QByteArray("second"));

    viewer->ToolbarClick(QStringLiteral("REFRESH"));
    viewer->ToolbarClick(QStringLiteral("Save"));
    viewer->ToolbarClick(QStringLiteral("tick"));

    QCOMPARE(viewer->rtfFile->toPlainText(), QStringLiteral("second"));
    QCOMPARE(asked, QStringList{QStringLiteral("notes.txt")});
    delete viewer.data();
}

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
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
}

void TestTextViewer::printsSelectionOnlyWhenChosen_data() {
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("chooseSelection");
    QTest::addColumn<bool>("selectionKept");
    QTest::addColumn<QString>("printed"); // the words on the page
    QTest::newRow("cancelled") << false << false << true << QString();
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
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    viewer.rtfFile->setTextCursor(cursor);
    const QString pdf = m_dir->filePath(QStringLiteral("printed.pdf"));
    bool offeredSelection = false;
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
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.waitForFinished(30000), "pdftotext (poppler-utils) did not run");
    QCOMPARE(text.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).simplified(), printed);
}

QTEST_MAIN(TestTextViewer)
#include "tst_textviewer.moc"
