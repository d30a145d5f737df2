#pragma once

#include <QString>
#include <QStringView>
#include <QTextEdit>

// A text box for rich text: it shows a rich-text document with the
// character formatting that the rich-text codec reads and writes (bold,
// italic, underline, font size, colour) and hands its content back as a
// rich-text document. Rich text pasted in keeps that formatting and loses
// the rest, so that the box never shows what its rich-text form leaves out.
class RichTextEdit : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

    // Replaces the content; the box is unmodified afterwards.
    void SetTextRTF(QStringView rtf);
    QString TextRTF() const;

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
