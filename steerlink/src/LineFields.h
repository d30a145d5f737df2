#pragma once

#include <QString>

// Reading the parts of a protocol line. Positions are 1-based, as the
// protocol's field rules count them.
namespace steerlink {

// The text without the blanks (spaces) around it.
QString trimBlanks(const QString& text);

// The text before the first blank (space), or the whole line without one.
QString commandWord(const QString& line);
// The text after the first blank; "" without one.
QString parameters(const QString& line);

// From `start` (below 1 counts as 1), skips blanks; the field runs from the
// first non-blank character to the next `delimiter` (excluded) or the end of
// the text, and *delimiterPos becomes that delimiter's position (0 when there
// is none). When only blanks remain the field is "" and *delimiterPos is left
// as it was. With `trim`, blanks around the field are removed.
QString extractField(const QString& text, qsizetype start, const QString& delimiter,
                     qsizetype* delimiterPos, bool trim);

// The leading decimal number of the text (leading blanks skipped), rounded
// to a whole number; 0 when the text does not start with a number.
qint32 leadingNumber(const QString& text);

} // namespace steerlink
