#pragma once

#include <QString>
#include <QStringView>

// Conversion between plain text and rich text (RTF) documents.
//
// Reading keeps the text only (RtfDocument.h keeps its formatting too):
// groups, control words and formatting are interpreted as far as they
// produce characters; font, colour and style tables, document information
// and every "\*" destination are skipped. Paragraph marks ("\par") and line
// breaks ("\line") become CR LF; the paragraph mark that closes the
// document is the document's end and adds nothing. Bytes written as "\'hh"
// are windows-1252.
namespace Rtf {

// True when the text is a rich-text document: it begins with "{\rtf".
bool IsDocument(QStringView text);

// The plain text of a rich-text document. Never fails: text that is not
// well formed gives whatever characters could be read from it.
QString ToPlainText(QStringView rtf);

// A minimal rich-text document holding the text: braces and backslashes
// escaped, each line break (CR LF, CR or LF) a paragraph mark, tabs as
// "\tab", other characters outside printable ASCII as "\'hh" when
// windows-1252 holds them, else as "\uN" with "?" as the fallback.
QString FromPlainText(QStringView text);

} // namespace Rtf
