#include "TimeStamp.h"

#include "LeadingNumber.h"
#include "TimeText.h"

#include "platform/Clock.h"

#include <cmath>
#include <limits>

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr qint64 MsPerDay = 86400000;

QDate dayZero() {
    return QDate(1899, 12, 30);
}

// Milliseconds since midnight held in the stamp's single-precision field,
// kept just under a whole day (a float cannot hold 86399.999).
float secondsField(qint64 msSinceMidnight) {
    const float seconds = static_cast<float>(msSinceMidnight / 1000.0);
    constexpr float justUnderADay = 86399.9921875f; // the largest float below 86400
    return seconds < 86400.0f ? seconds : justUnderADay;
}

// The start of the hour of a time of day, in whole seconds, as the stamp
// arithmetic has always taken it: the remainder within the hour is taken
// from the rounded seconds but subtracted from the unrounded ones.
double startOfHour(float seconds) {
    const double rounded = std::nearbyint(double(seconds));
    const double remainder = std::fmod(rounded, 3600.0);
    return std::nearbyint(double(seconds) - remainder);
}

// A date-time value as its day number and the milliseconds since that day's
// midnight. A value that is not finite reads as day 0; a fraction that rounds
// to a whole day is the next day's midnight.
struct DayAndTime {
    qint32 day = 0;
    qint64 ms = 0;
};

DayAndTime split(double dateTimeValue) {
    if (!std::isfinite(dateTimeValue))
        return {};
    const qint32 day = RoundToLong(std::trunc(dateTimeValue));
    const double fraction = std::fabs(dateTimeValue - double(day));
    if (!(fraction < 1.0)) // beyond the range of day numbers
        return {day, 0};
    const qint64 ms = std::llround(fraction * double(MsPerDay));
    if (ms >= MsPerDay)
        return {day == std::numeric_limits<qint32>::max() ? day : day + 1, 0};
    return {day, ms};
}

} // namespace

TimeStamp GetTimeStamp(bool roundToHour) {
    const QDateTime now = Clock::current().now();
    TimeStamp stamp{DayNumber(now.date()), secondsField(now.time().msecsSinceStartOfDay())};
    if (roundToHour) {
        const double hour = startOfHour(stamp.Seconds);
        if (hour >= SecondsPerDay) {
            // 23:59:59.5 and later: the next hour is the next day's midnight.
            stamp.Day += 1;
            stamp.Seconds = 0;
        } else {
            stamp.Seconds = static_cast<float>(hour);
        }
    }
    return stamp;
}

TimeStamp MakeTimeStamp(qint32 day, float seconds) {
    return TimeStamp{day, seconds};
}

TimeStamp SecondsOfDay(double dateTimeValue) {
    const DayAndTime parts = split(dateTimeValue);
    return TimeStamp{parts.day, static_cast<float>(parts.ms / 1000)};
}

bool TimeStampEquals(TimeStamp a, TimeStamp b) {
    return a.Day == b.Day && a.Seconds == b.Seconds;
}

double SecondsSince(TimeStamp stamp) {
    return TimeStampDiff(GetTimeStamp(false), stamp);
}

double TimeStampDiff(TimeStamp a, TimeStamp b) {
    return (double(a.Day) - double(b.Day)) * SecondsPerDay + double(a.Seconds) - double(b.Seconds);
}

QString FormatIsoTimeStamp(TimeStamp stamp) {
    return DateFromDayNumber(stamp.Day).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
           FormatTimeText(stamp.Seconds, 2);
}

qint32 DayNumber(const QDate& date) {
    if (!date.isValid())
        return 0;
    const qint64 days = dayZero().daysTo(date);
    return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), days,
                         qint64(std::numeric_limits<qint32>::max())));
}

QDate DateFromDayNumber(qint32 day) {
    return dayZero().addDays(day);
}

qint32 DayOfDateTimeValue(double dateTimeValue) {
    return split(dateTimeValue).day;
}

QTime TimeOfDateTimeValue(double dateTimeValue) {
    return QTime::fromMSecsSinceStartOfDay(int(split(dateTimeValue).ms));
}

bool HasTimeOfDay(double dateTimeValue) {
    return split(dateTimeValue).ms != 0;
}

double DateTimeValue(const QDateTime& dateTime) {
    const double day = DayNumber(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / double(MsPerDay);
    return day < 0 ? day - fraction : day + fraction;
}

QDateTime DateTimeFromValue(double dateTimeValue) {
    return QDateTime(DateFromDayNumber(DayOfDateTimeValue(dateTimeValue)),
                     TimeOfDateTimeValue(dateTimeValue));
}
