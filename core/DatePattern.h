#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Date-time patterns as the service's NOW_ elements write them. Letters in
// either case:
//   c        general date and time (short date, a blank, long time)
//   d dd     day without / with leading zero; ddd dddd day name short / full;
//   ddddd    the short date; dddddd the long date
//   m mm     month without / with leading zero, or minutes directly after an
//            hour code; mmm mmmm month name short / full
//   y        day of the year; yy two-digit year; yyyy four-digit year
//   w ww     day of the week (1 = Sunday); week of the year (week 1 holds 1 January)
//   q        quarter
//   h hh     hour without / with leading zero (24-hour unless a marker is present)
//   n nn     minutes; s ss seconds; ttttt the long time
//   AM/PM am/pm A/P a/p   a 12-hour clock with that marker
//   : /      the locale's time and date separators
//   \x       the character x itself
// Every other character stands for itself. Names and the date and time forms
// are the locale's.
QString FormatDatePattern(const QDateTime& moment, const QString& pattern,
                          const QLocale& locale = QLocale());

// The general date form: the short date, a blank and the long time.
QString GeneralDateText(const QDateTime& moment, const QLocale& locale = QLocale());
