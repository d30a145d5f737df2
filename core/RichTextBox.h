#pragma once

#include <QObject>
#include <QString>

// A rich-text box without a window: a text that can be read and written as
// plain text or as rich text, and loaded from a file. The service window
// lends one to the item parsers (cart notes) and to the file and web outputs
// (page processing); the implementation with the rich-text codec lives
// elsewhere. A QObject so that it can be lent as an output's control and held
// by QPointer.
class RichTextBox : public QObject {
    Q_OBJECT
public:
    // File kinds of LoadFile.
    enum FileKind : int {
        RichTextFile = 0,
        PlainTextFile = 1,
    };

    using QObject::QObject;
    ~RichTextBox() override = default;

    // The content as plain text.
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // The content as a rich-text document.
    virtual QString TextRTF() const = 0;
    virtual void SetTextRTF(const QString& rtf) = 0;
    // Replaces the content with the file read as `kind`; false (content
    // unchanged) when the file cannot be read in that kind.
    virtual bool LoadFile(const QString& path, int kind) = 0;
};
