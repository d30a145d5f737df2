#pragma once

#include <QString>
#include <QtGlobal>

// Reads the number at the start of a text, the way every text in the system
// becomes a number:
// - blanks, tabs and line feeds are ignored wherever they stand;
// - an optional sign, digits with at most one "." as the decimal point
//   (always a point, whatever the locale) and an optional exponent
//   ("E" or "e", an optional sign, digits) are read;
// - reading stops at the first character that cannot continue the number;
// - a text that begins with "&H" (or "&h") is read as a hexadecimal whole
//   number (digits 0-9, A-F in either case);
// - a text without a number gives 0.
// The result is always finite: a number too large for a double reads as 0.
double LeadingNumber(const QString& text);

// Rounds to the nearest whole number, halves to the even neighbour, and
// clamps into the signed 32-bit range (NaN gives 0). Use this instead of a
// plain cast wherever a number read from outside becomes a Long.
qint32 RoundToLong(double value);

// As RoundToLong, for the signed 16-bit range (Integer).
qint16 RoundToInteger(double value);

// The whole number a text stands for once stored as a number: its leading
// number rounded half-to-even, not yet clamped into a setting's range. A
// check of a number box tests this number, so that it refuses what would be
// stored: ".4" is stored as 0 and is refused where 0 is.
double LeadingWholeNumber(const QString& text);
