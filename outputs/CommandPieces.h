#pragma once

#include <QString>
#include <QStringList>

// The HTTP and encoder outputs send their formatted text in pieces separated
// by "####", each piece on its own.
inline const QString kCommandSeparator = QStringLiteral("####");

// The pieces of a text that holds the separator. Reading starts after a
// leading separator; each piece starts at the first non-blank character and
// runs, blanks at its end included, up to the next separator or the end of
// the text. Empty pieces between two separators are kept (as ""); when only
// blanks or nothing follow the last separator, no piece is made of them.
QStringList SplitCommandPieces(const QString& text);

// The text without a leading separator.
QString StripCommandPrefix(const QString& text);
