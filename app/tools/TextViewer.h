#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QPrinter;
class QPushButton;
class QTextDocument;
class QTextEdit;
class QToolBar;

// The caption of the viewer: the given one, else "Print Preview" for a text
// and "Print Preview - <file>" for a file.
QString PrintPreviewCaption(const QString& caption, const QString& filename, bool forFile);
// Fills the document with the file: a rich-text document with its
// formatting, anything else as plain windows-1252 text; empty for a missing,
// empty or unreadable file. Gives the file's bytes when they are a rich-text
// document, so that an unedited document is saved as it came.
std::optional<QByteArray> LoadViewerFile(const QString& path, QTextDocument& document);
// True when a file of that name is saved as rich text (extension "rtf", any
// letter case).
bool SavesAsRichText(const QString& path);
// Writes the document as the name's extension asks: as rich text with its
// formatting, or richText unchanged when given; else as plain text.
bool SaveViewerDocument(const QString& path, const QTextDocument& document,
                        const std::optional<QByteArray>& richText);

// A small window showing a text or a file, which the user can reload, print
// and save. Modal use (Modal 1) returns once the user has closed it; a
// modeless window (Modal 0) must be made with new: it deletes itself when it
// closes.
class frmPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintPreview(QWidget* owner = nullptr);

    void DisplayText(const QString& Information, const QString& Caption, qint32 Modal,
                     bool Floating);
    void DisplayFile(const QString& Filename, const QString& Caption, qint32 Modal, bool Floating);

    // Toolbar operations, selected by key ("save", "refresh", "print").
    void ToolbarClick(const QString& key);
    void Reload();
    void Print();
    void Save();

    QString DisplayedFile() const { return m_displayedFile; }

    // Platform dialogs, replaceable in tests. ChoosePrinter sets the printer
    // up and says whether to print (false: cancelled); selectionChosen tells
    // whether only the selection is to print. ChooseSaveFile gives the file
    // to save to (empty: cancelled). PrinterInstalled decides the print
    // button.
    std::function<bool(QPrinter& printer, bool hasSelection, bool& selectionChosen)> ChoosePrinter;
    std::function<QString(const QString& suggestedName)> ChooseSaveFile;
    std::function<bool()> PrinterInstalled;

    QTextEdit* rtfFile = nullptr;
    QToolBar* toolButtons = nullptr;
    QPushButton* cmdOK = nullptr;
    QAction* saveButton = nullptr;
    QAction* refreshButton = nullptr;
    QAction* printButton = nullptr;

    void done(int result) override;

private:
    void loadWindow(bool floating);
    void showWindow(qint32 modal);
    void placeOnScreen();
    void moveToStart();
    bool defaultChoosePrinter(QPrinter& printer, bool hasSelection, bool& selectionChosen);
    QString defaultChooseSaveFile(const QString& suggestedName);

    QString m_displayedFile;
    // The rich-text file as loaded; written as it is while the box is unedited.
    std::optional<QByteArray> m_loadedRichText;
};
