/*
 * Checks which clock the rest of the program gets from Clock::current() and how the system and
 * manual clocks keep time. The current clock is shared by the whole process, so a test that
 * replaces it puts the system clock back before it ends.
 */
#include "platform/Clock.h"

#include <QTest>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void currentIsSystemClockByDefault();
    void setCurrentReplacesAndNullRestores();
    void scopedClockRestoresOnExit();
    void systemNowLiesBetweenReadings();
    void systemMonotonicNeverGoesBack();
    void manualClockMovesOnlyWhenTold();
};

void TestClock::currentIsSystemClockByDefault() {
    QVERIFY(dynamic_cast<SystemClock*>(&Clock::current()));
}

void TestClock::setCurrentReplacesAndNullRestores() {
    ManualClock manual;
    Clock::setCurrent(&manual);
    QCOMPARE(&Clock::current(), static_cast<Clock*>(&manual));
    // current() has just returned the address of the local object, so it must be replaced before
    // that object goes out of scope.
    Clock::setCurrent(nullptr);
    QVERIFY(dynamic_cast<SystemClock*>(&Clock::current()));
}

void TestClock::scopedClockRestoresOnExit() {
    ManualClock manual;
    {
        ScopedClock scoped(manual);
        // The two readings can be equal because a manual clock stands still between calls.
        QCOMPARE(Clock::current().now(), manual.now());
    }
    QVERIFY(dynamic_cast<SystemClock*>(&Clock::current()));
}

void TestClock::systemNowLiesBetweenReadings() {
    SystemClock clock;
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock.now();
    const QDateTime after = QDateTime::currentDateTime();
    // Bracketing the reading avoids a tolerance, and equal times are allowed since calls may share
    // a millisecond.
    QVERIFY(before <= now && now <= after);
    QCOMPARE(now.timeSpec(), Qt::LocalTime);
}

void TestClock::systemMonotonicNeverGoesBack() {
    SystemClock clock;
    const qint64 first = clock.monotonicMs();
    QTest::qSleep(20);
    const qint64 second = clock.monotonicMs();
    QVERIFY2(second - first >= 20, qPrintable(QString::number(second - first)));
}

void TestClock::manualClockMovesOnlyWhenTold() {
    const QDateTime start(QDate(2024, 1, 31), QTime(23, 59, 59));
    ManualClock clock(start);
    QCOMPARE(clock.now(), start);
    QCOMPARE(clock.monotonicMs(), 0);
    clock.advanceMs(1500);
    // 23:59:59 plus 1500 ms passes midnight and the month end, giving 00:00:00.500 on 1 February.
    QCOMPARE(clock.now(), QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0, 500)));
    QCOMPARE(clock.monotonicMs(), 1500);
    // Setting the wall clock (a clock change) leaves the monotonic reading.
    clock.setNow(start.addDays(-1));
    QCOMPARE(clock.monotonicMs(), 1500);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
