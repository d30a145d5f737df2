#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTextEdit;

// A small stand-alone text editor, kept above all other windows. Its text
// goes in and out through Tag: every activation loads Tag into the box; OK
// puts the box's plain text into Tag and hides; Cancel hides and leaves Tag
// as it was. Line breaks come back as they went in (CR LF stays CR LF).
class frmEditText : public QDialog {
    Q_OBJECT
public:
    explicit frmEditText(QWidget* parent = nullptr);

    QString Tag;

    QTextEdit* rtxtText = nullptr;
    QPushButton* OKB = nullptr;
    QPushButton* CancelB = nullptr;

    void accept() override;

protected:
    bool event(QEvent* event) override;
};
