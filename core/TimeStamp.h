#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

// A moment as a day number (whole days from 30 December 1899, day 0) and the
// seconds since that day's midnight. Passed and returned by value.
struct TimeStamp {
    qint32 Day = 0;
    float Seconds = 0;
};

// Now, from one reading of the program's clock (so a stamp taken across
// midnight pairs the right day with the right seconds). With roundToHour the
// seconds become the start of the hour; from hh:59:59.5 on that is already
// the next hour (23:59:59.5 gives the next day at 0 seconds).
TimeStamp GetTimeStamp(bool roundToHour);
TimeStamp MakeTimeStamp(qint32 day, float seconds);
// The stamp of a date-time value: its day and the whole seconds from that
// day's midnight.
TimeStamp SecondsOfDay(double dateTimeValue);
// True when both fields are exactly equal.
bool TimeStampEquals(TimeStamp a, TimeStamp b);
// Seconds from the stamp to now; positive for a stamp in the past.
double SecondsSince(TimeStamp stamp);
// (a.Day - b.Day) x 86400 + a.Seconds - b.Seconds.
double TimeStampDiff(TimeStamp a, TimeStamp b);
// "YYYY-MM-DDThh:mm:ss", for example 2009-12-15T10:04:05.
QString FormatIsoTimeStamp(TimeStamp stamp);

// Day numbers and date-time values (a day number with the time of day as the
// fraction; before day 0 the fraction still counts forward from midnight, so
// -1.25 is 29 December 1899 at 06:00).
qint32 DayNumber(const QDate& date);
QDate DateFromDayNumber(qint32 day);
// The whole day number of a date-time value (its date part) and its time of
// day, to the millisecond (a time that rounds to 24:00 is the next midnight).
qint32 DayOfDateTimeValue(double dateTimeValue);
QTime TimeOfDateTimeValue(double dateTimeValue);
bool HasTimeOfDay(double dateTimeValue);
double DateTimeValue(const QDateTime& dateTime);
// The local date and time of a date-time value, to the millisecond.
QDateTime DateTimeFromValue(double dateTimeValue);
