/*
 * Shows a text or a file in an editable box that can be printed and saved. Both display calls
 * prepare the window, fill the box and show it last, because a modal show returns only after
 * closing, when done() has emptied everything. The bytes of a rich-text file are kept beside the
 * box from loading to saving, and the document's modified flag decides whether they or a new
 * encoding are written. Dialogs are reached through function members that the constructor fills,
 * so each use checks that one is set.
 */
#include "app/tools/TextViewer.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "platform/Cp1252.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/richtext/RtfCodec.h"
#include "platform/richtext/RtfDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The number ReportError gives a printer failure.
constexpr qint32 PrinterErrorNumber = 482;

} // namespace

QString PrintPreviewCaption(const QString& caption, const QString& filename, bool forFile) {
    if (!caption.isEmpty())
        return caption;
    return forFile ? QStringLiteral("Print Preview - ") + filename
                   : QStringLiteral("Print Preview");
}

std::optional<QByteArray> LoadViewerFile(const QString& path, QTextDocument& document) {
    // Cleared first, so that each early return below leaves an empty document and not the previous
    // file's text.
    document.clear();
    if (GetFileLength(path) <= 0)
        return std::nullopt;
    // Only a regular file; a larger one than any log or notes file would be
    // is not shown.
    constexpr qint64 kMaxBytes = 256 * 1024 * 1024;
    QByteArray bytes;
    if (ReadRegularFile(path, kMaxBytes, bytes) != RegularFileRead::Read)
        return std::nullopt;
    // The raw bytes stay untouched beside the decoded text, as they are what the rich-text case
    // returns.
    const QString text = Cp1252::decode(bytes);
    // Rich text first; what is not a rich-text document is plain text.
    if (!Rtf::IsDocument(text)) {
        document.setPlainText(text);
        document.setModified(false);
        // No value here means plain text, but the failures above give the same, so the caller
        // can't tell them apart by the result.
        return std::nullopt;
    }
    Rtf::ToDocument(text, document);
    return bytes;
}

bool SavesAsRichText(const QString& path) {
    return GetFileExtension(path).toLower() == QLatin1String("rtf");
}

bool SaveViewerDocument(const QString& path, const QTextDocument& document,
                        const std::optional<QByteArray>& richText) {
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed
    // write is remembered and makes commit() return false, so the writes need no checks of their
    // own and the old file survives a failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The target's name decides, not what was loaded: a rich-text file saved as "notes.txt" loses
    // its formatting even when richText is given.
    if (!SavesAsRichText(path))
        file.write(Cp1252::encode(document.toPlainText()));
    else if (richText)
        file.write(*richText);
    else
        file.write(Cp1252::encode(Rtf::FromDocument(document)));
    return file.commit();
}

frmPrintPreview::frmPrintPreview(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    resize(640, 480);

    toolButtons = new QToolBar(this);
    // The key is captured by value because the click handler outlives this call; it leads each
    // button to its branch in ToolbarClick.
    const auto addButton = [this](const QString& key, const QString& tip, const QIcon& icon) {
        toolButtons->addSeparator();
        QAction* action = toolButtons->addAction(icon, tip);
        action->setObjectName(key);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, [this, key] { ToolbarClick(key); });
        return action;
    };
    saveButton = addButton(QStringLiteral("save"), QStringLiteral("Save this information"),
                           style()->standardIcon(QStyle::SP_DialogSaveButton));
    refreshButton = addButton(QStringLiteral("refresh"), QStringLiteral("Refresh this Information"),
                              style()->standardIcon(QStyle::SP_BrowserReload));
    printButton = addButton(QStringLiteral("print"), QStringLiteral("Print this information"),
                            QIcon::fromTheme(QStringLiteral("document-print"),
                                             style()->standardIcon(QStyle::SP_FileIcon)));

    rtfFile = new QTextEdit(this);
    // This limits what the user pastes or drops to plain text; the formatting of a loaded document
    // is not affected.
    rtfFile->setAcceptRichText(false);
    rtfFile->setLineWrapMode(QTextEdit::NoWrap);

    // The close button is both the default and the cancel button.
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolButtons);
    layout->addWidget(rtfFile);
    layout->addLayout(buttons);

    ChoosePrinter = [this](QPrinter& printer, bool hasSelection, bool& selectionChosen) {
        return defaultChoosePrinter(printer, hasSelection, selectionChosen);
    };
    ChooseSaveFile = [this](const QString& name) { return defaultChooseSaveFile(name); };
    PrinterInstalled = [] { return !QPrinterInfo::availablePrinters().isEmpty(); };
}

void frmPrintPreview::DisplayText(const QString& Information, const QString& Caption, qint32 Modal,
                                  bool Floating) {
    loadWindow(Floating);
    setWindowTitle(PrintPreviewCaption(Caption, QString(), false));
    rtfFile->clear();
    rtfFile->setPlainText(Information);
    // The new text counts as unedited, so bytes left from an earlier file would be saved in its
    // place.
    m_loadedRichText.reset();
    moveToStart();
    showWindow(Modal);
}

void frmPrintPreview::DisplayFile(const QString& Filename, const QString& Caption, qint32 Modal,
                                  bool Floating) {
    // Only a negative length stops here. An empty file (length 0) still opens a window, with an
    // empty box.
    if (GetFileLength(Filename) < 0)
        return;
    // Set before Reload(), which takes the path from this member.
    m_displayedFile = Filename;
    loadWindow(Floating);
    setWindowTitle(PrintPreviewCaption(Caption, Filename, true));
    Reload();
    showWindow(Modal);
}

// Must run before the window is shown, since Qt hides a window whose flags change. The printer
// check is repeated for each display.
void frmPrintPreview::loadWindow(bool floating) {
    if (floating)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    printButton->setEnabled(PrinterInstalled && PrinterInstalled());
}

// Exactly 1 is modal; any other value is modeless. Only the modeless path sets deletion on close,
// so a modal window stays its owner's and may live on the stack.
void frmPrintPreview::showWindow(qint32 modal) {
    placeOnScreen();
    if (modal == 1) {
        setModal(true);
        exec();
        return;
    }
    setAttribute(Qt::WA_DeleteOnClose);
    show();
}

void frmPrintPreview::placeOnScreen() {
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QRect free = shown->availableGeometry();
    // Centred across, with a third of the spare height above: a 640 by 480 window in a free area
    // of 1920 by 1040 at 0,0 goes to 640,186.
    move(free.left() + (free.width() - width()) / 2, free.top() + (free.height() - height()) / 3);
}

// textCursor() gives a copy, so it has to be set back to take effect. The move also drops any
// selection, which Print() relies on.
void frmPrintPreview::moveToStart() {
    QTextCursor cursor = rtfFile->textCursor();
    cursor.movePosition(QTextCursor::Start);
    rtfFile->setTextCursor(cursor);
}

// The OK button, Escape and the title bar's close button all end here. The state is emptied before
// the base call, which closes the window, so a modal window used again starts without old text,
// bytes or path.
void frmPrintPreview::done(int result) {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    m_displayedFile.clear();
    m_loadedRichText.reset();
    rtfFile->clear();
    QDialog::done(result);
}

void frmPrintPreview::ToolbarClick(const QString& key) {
    const QString lower = key.toLower();
    if (lower == QLatin1String("refresh"))
        Reload();
    else if (lower == QLatin1String("print"))
        Print();
    else if (lower == QLatin1String("save"))
        Save();
}

// Edits in the box are discarded. The document and the kept bytes are replaced together, so that
// they describe the same file.
void frmPrintPreview::Reload() {
    rtfFile->clear();
    m_loadedRichText = LoadViewerFile(m_displayedFile, *rtfFile->document());
    moveToStart();
}

void frmPrintPreview::Print() {
    QPrinter printer;
    const bool hasSelection = rtfFile->textCursor().hasSelection();
    bool selectionChosen = false;
    if (!ChoosePrinter || !ChoosePrinter(printer, hasSelection, selectionChosen))
        return;
    // When everything is to print although text is selected, this drops the selection, and the
    // test below then takes the whole document.
    if (!selectionChosen)
        moveToStart();
    const QTextCursor cursor = rtfFile->textCursor();
    const QTextDocumentFragment content =
        cursor.hasSelection() ? cursor.selection() : QTextDocumentFragment(rtfFile->document());

    // An empty line, then the content with its formatting, in Courier.
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Courier")));
    // Each new cursor stands at position 0, so the block inserted second lands above the content.
    QTextCursor(&document).insertFragment(content);
    QTextCursor(&document).insertBlock();
    // Laid out on the printer's pages, so that nothing is added to them (an
    // unpaginated document is printed with page numbers).
    document.documentLayout()->setPaintDevice(&printer);
    // The size is in printer pixels, which is why the layout gets the printer as its device first:
    // a printable area of 7.5 by 10 inches at 600 dpi gives 4500 by 6000.
    document.setPageSize(printer.pageLayout().paintRectPixels(printer.resolution()).size());
    document.print(&printer);
    if (printer.printerState() == QPrinter::Error)
        ReportError(QStringLiteral("while printing."), PrinterErrorNumber, false);
}

void frmPrintPreview::Save() {
    if (!ChooseSaveFile)
        return;
    const QString path = ChooseSaveFile(GetFileNamePart(m_displayedFile));
    if (path.isEmpty())
        return;
    // A failed write is said, so that no one takes an unsaved file for saved.
    // The file as loaded while the box is unedited.
    const std::optional<QByteArray> unedited =
        rtfFile->document()->isModified() ? std::nullopt : m_loadedRichText;
    if (!SaveViewerDocument(path, *rtfFile->document(), unedited))
        Prompter::current().message(QStringLiteral("The information could not be saved to ") + path,
                                    PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
}

bool frmPrintPreview::defaultChoosePrinter(QPrinter& printer, bool hasSelection,
                                           bool& selectionChosen) {
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Document"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, hasSelection);
    // Set before the dialog runs, so that it opens with the selection as its choice.
    if (hasSelection)
        printer.setPrintRange(QPrinter::Selection);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    selectionChosen = dialog.printRange() == QAbstractPrintDialog::Selection;
    return true;
}

QString frmPrintPreview::defaultChooseSaveFile(const QString& suggestedName) {
    // Preselects the rich-text entry. The dialog writes the user's choice back here, but it is not
    // read: the format follows the name's extension.
    QString filter = QStringLiteral("Rich Text Files (*.rtf)");
    return QFileDialog::getSaveFileName(
        this, QStringLiteral("Select File to Save to"), suggestedName,
        QStringLiteral("Rich Text Files (*.rtf);;Text files (*.txt);;All Files (*)"), &filter);
}
