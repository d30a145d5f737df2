#pragma once

#include <QString>
#include <QtGlobal>

// How numbers and dates appear in texts meant for people. Whole numbers are
// locale-free; short numbers and dates use the user's locale (QLocale()).

// Decimal digits, a leading "-" when negative, no separators.
QString WholeNumberText(qint64 value);
// A single-precision value rounded to 7 significant digits, written in
// decimal (never with an exponent) with the locale's decimal separator,
// trailing zeros dropped (183, 183.5, 36245.25). Not-a-number and infinite
// values give an empty text.
QString ShortNumberText(float value);
// The date part of a date-time value in the user's short date format.
QString ShortDateText(double dateTimeValue);
// A date-time value as a date text: the short date, and the time of day in
// the user's time format after a blank when the value carries one. A value
// on day 0 gives the time only (so 0 gives the text of midnight).
QString DefaultDateText(double dateTimeValue);
