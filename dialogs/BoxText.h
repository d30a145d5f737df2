#pragma once

#include <QString>

// The editing boxes show a text's line breaks as their own: CR LF (the break
// a Windows text box makes, and what Enter types) as a paragraph break, a
// lone LF as a line separator and a lone CR as a visible mark. Neither
// stand-in can occur in a stored text (windows-1252 has neither), so a box's
// raw text (QTextDocument::toRawText) turns back into exactly the
// characters handed in.
QString TextForBox(const QString& text);
QString TextFromBox(const QString& shown);
