#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

// Rich-text (RTF) documents shown and edited with their character
// formatting: font face, bold, italic, underline, font size and colour, in
// paragraphs (with their alignment) and lines. Other formatting is left out
// both ways.
namespace Rtf {

// Replaces the document's content with the rich-text document, read as
// ToPlainText reads it: the plain text of the filled document is that of
// ToPlainText, each break a paragraph ("\par") or a line separator ("\line").
// The document is left unmodified, without undo steps. Never fails: text
// that is not well formed gives whatever could be read from it.
void ToDocument(QStringView rtf, QTextDocument& document);

// The document as a rich-text document, with its character formatting;
// images and other objects are left out. Text in the default font size
// carries no size, so that ToDocument reads the same formats back.
QString FromDocument(const QTextDocument& document);

} // namespace Rtf
