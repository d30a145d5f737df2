#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QPrinter;
class QPushButton;
class QTextEdit;
class QToolBar;

// The caption of the viewer: the given one, else "Print Preview" for a text
// and "Print Preview - <file>" for a file.
QString PrintPreviewCaption(const QString& caption, const QString& filename, bool forFile);
// The text the viewer shows for a file: a rich-text document as its text,
// anything else as plain windows-1252 text; empty for a missing, empty or
// unreadable file.
QString ReadViewerFile(const QString& path);
// True when a file of that name is saved as rich text (extension "rtf", any
// letter case).
bool SavesAsRichText(const QString& path);
// Writes the text as rich text or plain text, as the name's extension asks.
bool SaveViewerText(const QString& path, const QString& text);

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
};
