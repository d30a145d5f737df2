#include "platform/windows/RichTextEdit.h"

#include "platform/richtext/RtfDocument.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

void RichTextEdit::SetTextRTF(QStringView rtf) {
    Rtf::ToDocument(rtf, *document());
}

QString RichTextEdit::TextRTF() const {
    return Rtf::FromDocument(*document());
}

void RichTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || !acceptRichText() || !source->hasHtml()) {
        QTextEdit::insertFromMimeData(source); // plain text in the format at the caret
        return;
    }
    // Through the rich-text form and back: what stays is what it can hold.
    QTextDocument pasted;
    pasted.setHtml(source->html());
    QTextDocument kept;
    Rtf::ToDocument(Rtf::FromDocument(pasted), kept);
    QTextCursor cursor = textCursor();
    cursor.insertFragment(QTextDocumentFragment(&kept));
    setTextCursor(cursor);
}
