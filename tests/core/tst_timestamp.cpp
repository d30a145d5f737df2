/*
 * Checks the conversions between dates, day numbers and fractional day values, and the stamps read
 * from a clock. A `_data` slot fills a table, and the slot of the same name then runs once per row
 * and fetches the columns by name and type. A stamp pairs a day number with the seconds within
 * that day, so the two fields are often compared separately. Slots that read the current time
 * install a ManualClock first, which makes their results independent of the real time.
 */
#include "core/TimeStamp.h"
#include "platform/Clock.h"

#include <QtTest>

// Time stamps against an injected clock.
class TimeStampTest : public QObject {
    Q_OBJECT

private:
    static QDateTime at(const QDate& date, int h, int m, int s, int ms = 0) {
        return QDateTime(date, QTime(h, m, s, ms));
    }

private slots:
    void dayNumbersCountFromDayZero_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint32>("day");
        // Day zero is 1899-12-30 and earlier dates count down from it, so 1899-12-29 is -1. Each
        // row is checked in both directions and must therefore be a one-to-one pair.
        QTest::newRow("day zero") << QDate(1899, 12, 30) << 0;
        QTest::newRow("day one") << QDate(1899, 12, 31) << 1;
        QTest::newRow("before day zero") << QDate(1899, 12, 29) << -1;
        QTest::newRow("2009-12-15") << QDate(2009, 12, 15) << 40162;
        QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << 36526;
    }
    void dayNumbersCountFromDayZero() {
        QFETCH(QDate, date);
        QFETCH(qint32, day);
        QCOMPARE(DayNumber(date), day);
        QCOMPARE(DateFromDayNumber(day), date);
    }

    void dateTimeValuesCarryTheTimeAsFraction() {
        const QDateTime noon = at(QDate(1900, 1, 1), 12, 0, 0);
        QCOMPARE(DateTimeValue(noon), 2.5);
        QCOMPARE(DateTimeFromValue(2.5), noon);
        // The whole part picks the day and the fraction always runs forward from its midnight:
        // -1.25 is day -1 plus a quarter day, 06:00 on 29 December. Plainly adding -1.25 days to
        // day zero would give 18:00 on 28 December.
        QCOMPARE(DateTimeFromValue(-1.25), at(QDate(1899, 12, 29), 6, 0, 0));
        QCOMPARE(DateTimeValue(at(QDate(1899, 12, 29), 6, 0, 0)), -1.25);
    }

    void takesDayAndSecondsFromTheClock_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("roundToHour");
        QTest::addColumn<qint32>("day");
        QTest::addColumn<float>("seconds");
        const QDate d(2009, 12, 15);
        // 10:04:05.250 is 36000 + 240 + 5.25 seconds. The `f` suffix is required, since a row
        // value must have exactly the type of its column.
        QTest::newRow("plain") << at(d, 10, 4, 5, 250) << false << 40162 << 36245.25f;
        QTest::newRow("midnight") << at(d, 0, 0, 0) << false << 40162 << 0.0f;
        // 86399.9921875 is the largest float below 86400. The float nearest to 86399.999 would be
        // 86400 itself, which already belongs to the next day.
        QTest::newRow("last millisecond stays on its day")
            << at(d, 23, 59, 59, 999) << false << 40162 << 86399.9921875f;
        QTest::newRow("hour: within the hour") << at(d, 10, 4, 5) << true << 40162 << 36000.0f;
        QTest::newRow("hour: on the hour") << at(d, 10, 0, 0) << true << 40162 << 36000.0f;
        // The time is first rounded to a whole second and then cut to the hour. 10:59:59.4 becomes
        // 10:59:59 and stays at 36000, while 10:59:59.5 becomes 11:00:00, or 39600. Half past
        // twelve still gives 12:00, so this is not rounding to the nearest hour.
        QTest::newRow("hour: just before half a second")
            << at(d, 10, 59, 59, 400) << true << 40162 << 36000.0f;
        QTest::newRow("hour: hh:59:59.5 is the next hour")
            << at(d, 10, 59, 59, 500) << true << 40162 << 39600.0f;
        QTest::newRow("hour: 12:30:01.5") << at(d, 12, 30, 1, 500) << true << 40162 << 43200.0f;
        // The rounding may carry into the date, so day and seconds have to change together.
        QTest::newRow("hour: 23:59:59.5 is the next day")
            << at(d, 23, 59, 59, 500) << true << 40163 << 0.0f;
        QTest::newRow("hour: midnight") << at(d, 0, 0, 0) << true << 40162 << 0.0f;
    }
    void takesDayAndSecondsFromTheClock() {
        QFETCH(QDateTime, now);
        QFETCH(bool, roundToHour);
        QFETCH(qint32, day);
        QFETCH(float, seconds);
        ManualClock clock(now);
        // Declared after `clock`, so it is destroyed before the clock it was given.
        ScopedClock installed(clock);
        const TimeStamp stamp = GetTimeStamp(roundToHour);
        QCOMPARE(stamp.Day, day);
        QCOMPARE(stamp.Seconds, seconds);
    }

    void secondsSinceCountsAcrossMidnight() {
        ManualClock clock(at(QDate(2009, 12, 15), 23, 59, 59, 500));
        ScopedClock installed(clock);
        const TimeStamp before = GetTimeStamp(false);
        clock.advanceMs(1000);
        QCOMPARE(GetTimeStamp(false).Day, before.Day + 1);
        QCOMPARE(SecondsSince(before), 1.0);
        // The clock now stands at 0.5 seconds into the new day, so a stamp ten seconds into it
        // lies ahead and gives 0.5 - 10 = -9.5.
        QCOMPARE(SecondsSince(MakeTimeStamp(before.Day + 1, 10)), -9.5);
    }

    void differenceAndEquality() {
        QCOMPARE(TimeStampDiff(MakeTimeStamp(2, 0.5f), MakeTimeStamp(1, 86399.5f)), 1.0);
        QCOMPARE(TimeStampDiff(MakeTimeStamp(1, 0), MakeTimeStamp(2, 0)), -86400.0);
        QVERIFY(TimeStampEquals(MakeTimeStamp(5, 10.25f), MakeTimeStamp(5, 10.25f)));
        QVERIFY(!TimeStampEquals(MakeTimeStamp(5, 10.25f), MakeTimeStamp(5, 10.5f)));
        // Both stamps name the same instant, yet they are unequal: equality compares the fields
        // and does not normalise 86400 seconds into a day.
        QVERIFY(!TimeStampEquals(MakeTimeStamp(5, 0), MakeTimeStamp(4, 86400)));
    }

    void secondsOfDayCountsWholeSeconds_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint32>("day");
        QTest::addColumn<float>("seconds");
        const double d = 40162;
        // This fraction has no exact binary form, so multiplying it back by 86400 can land a hair
        // below 36245. A bare cut could then lose a whole second.
        QTest::newRow("10:04:05") << d + 36245.0 / 86400 << 40162 << 36245.0f;
        QTest::newRow("fraction of a second cut") << d + 36245.7 / 86400 << 40162 << 36245.0f;
        QTest::newRow("midnight") << d << 40162 << 0.0f;
        QTest::newRow("last second") << d + 86399.4 / 86400 << 40162 << 86399.0f;
        QTest::newRow("day zero noon") << 0.5 << 0 << 43200.0f;
        QTest::newRow("before day zero") << -1.25 << -1 << 21600.0f;
    }
    void secondsOfDayCountsWholeSeconds() {
        QFETCH(double, value);
        QFETCH(qint32, day);
        QFETCH(float, seconds);
        const TimeStamp stamp = SecondsOfDay(value);
        QCOMPARE(stamp.Day, day);
        QCOMPARE(stamp.Seconds, seconds);
    }

    void isoText_data() {
        QTest::addColumn<qint32>("day");
        QTest::addColumn<float>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("example") << 40162 << 36245.0f << "2009-12-15T10:04:05";
        QTest::newRow("day zero") << 0 << 0.0f << "1899-12-30T00:00:00";
        QTest::newRow("half second rounds to even") << 40162 << 36245.5f << "2009-12-15T10:04:06";
    }
    void isoText() {
        QFETCH(qint32, day);
        QFETCH(float, seconds);
        QFETCH(QString, expected);
        QCOMPARE(FormatIsoTimeStamp(MakeTimeStamp(day, seconds)), expected);
    }
};

QTEST_GUILESS_MAIN(TimeStampTest)
#include "tst_timestamp.moc"
