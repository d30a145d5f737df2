#include "platform/Wait.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class TestWait : public QObject {
    Q_OBJECT
private slots:
    void noWaitProcessesNoEvents_data();
    void noWaitProcessesNoEvents();
    void waitRunsEventsForTheTimeAsked();
    void cancelSetByAnEventEndsTheWait();
    void nestedWaitsBothEnd();
    void waitUntilConditionAlreadyHolds();
    void waitUntilConditionMetByAnEvent();
    void waitUntilGivesUpAtTheLimit();
};

void TestWait::noWaitProcessesNoEvents_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("already cancelled") << 2.0 << true;
    QTest::newRow("zero seconds") << 0.0 << false;
    QTest::newRow("negative seconds") << -1.0 << false;
    QTest::newRow("not a number") << std::nan("") << false;
}

void TestWait::noWaitProcessesNoEvents() {
    QFETCH(double, seconds);
    QFETCH(bool, cancelled);
    bool fired = false;
    QTimer::singleShot(0, this, [&] { fired = true; });
    WaitProcessingEvents(seconds, &cancelled);
    QVERIFY(!fired);
    QCoreApplication::processEvents(); // lets the timer go before the next row
}

void TestWait::waitRunsEventsForTheTimeAsked() {
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    WaitProcessingEvents(0.2);
    QVERIFY(elapsed.elapsed() >= 200);
    QVERIFY(ticks > 0);
}

void TestWait::cancelSetByAnEventEndsTheWait() {
    bool cancel = false;
    QTimer::singleShot(30, this, [&] { cancel = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    WaitProcessingEvents(60.0, &cancel);
    QVERIFY(cancel);
    QVERIFY2(elapsed.elapsed() < 30000, "the wait ran on after its cancel flag was set");
}

void TestWait::nestedWaitsBothEnd() {
    bool innerDone = false;
    bool cancelOuter = false;
    QTimer::singleShot(10, this, [&] {
        WaitProcessingEvents(0.05);
        innerDone = true;
        cancelOuter = true;
    });
    WaitProcessingEvents(60.0, &cancelOuter);
    QVERIFY(innerDone);
}

void TestWait::waitUntilConditionAlreadyHolds() {
    bool fired = false;
    QTimer::singleShot(0, this, [&] { fired = true; });
    QVERIFY(WaitUntil([] { return true; }, 1000));
    QVERIFY(!fired);
    QCoreApplication::processEvents();
}

void TestWait::waitUntilConditionMetByAnEvent() {
    bool ready = false;
    QTimer::singleShot(30, this, [&] { ready = true; });
    QVERIFY(WaitUntil([&] { return ready; }, 60000));
}

void TestWait::waitUntilGivesUpAtTheLimit() {
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!WaitUntil([] { return false; }, 100));
    QVERIFY(elapsed.elapsed() >= 100);
    QVERIFY(!WaitUntil([] { return false; }, 0));
}

QTEST_GUILESS_MAIN(TestWait)
#include "tst_wait.moc"
