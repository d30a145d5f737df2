#include "platform/Wait.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>

// A sender whose signal the tests emit by hand.
class Source : public QObject {
    Q_OBJECT
signals:
    void happened();
};

// The waits of coroutines: each suspends its caller and resumes it from the
// program's own event loop, never from a nested one.
class TestWait : public QObject {
    Q_OBJECT
private slots:
    void noWaitEndsAtOnce_data();
    void noWaitEndsAtOnce();
    void waitLetsEventsRunForTheTimeAsked();
    void cancelSetByAnEventEndsTheWait();
    void aShortWaitEndsBeforeALongerOneStartedFirst();
    void conditionIsLookedAtWithoutANestedLoop();
    void awaitConditionAlreadyHolds();
    void awaitConditionMetByAnEvent();
    void awaitConditionGivesUpAtTheLimit();
    void conditionIsLookedAtOnlyWhenWoken_data();
    void conditionIsLookedAtOnlyWhenWoken();
    void destroyedSenderWakesTheWait();
    // Last: the cancel of the closing program holds for every later wait.
    void cancelAllWaitsEndsRunningAndLaterWaits();
};

void TestWait::noWaitEndsAtOnce_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("already cancelled") << 2.0 << true;
    QTest::newRow("zero seconds") << 0.0 << false;
    QTest::newRow("negative seconds") << -1.0 << false;
    QTest::newRow("not a number") << std::nan("") << false;
}

void TestWait::noWaitEndsAtOnce() {
    QFETCH(double, seconds);
    QFETCH(bool, cancelled);
    CancelFlag cancel;
    if (cancelled)
        cancel.Set();
    bool fired = false;
    QTimer::singleShot(0, this, [&] { fired = true; });
    const QCoro::Task<> wait = PauseFor(seconds, &cancel);
    QVERIFY(wait.isReady());
    QVERIFY(!fired);
    QCoreApplication::processEvents(); // lets the timer go before the next row
}

void TestWait::waitLetsEventsRunForTheTimeAsked() {
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    QCoro::waitFor(PauseFor(0.2));
    QVERIFY(elapsed.elapsed() >= 200);
    QVERIFY(ticks > 0);
}

void TestWait::cancelSetByAnEventEndsTheWait() {
    CancelFlag cancel;
    QTimer::singleShot(30, this, [&] { cancel.Set(); });
    QElapsedTimer elapsed;
    elapsed.start();
    QCoro::waitFor(PauseFor(60.0, &cancel));
    QVERIFY(cancel.IsSet());
    QVERIFY2(elapsed.elapsed() < 30000, "the wait ran on after its cancel flag was set");
}

// Waits do not stack: one started inside another's wait ends on its own
// time, while the first goes on.
void TestWait::aShortWaitEndsBeforeALongerOneStartedFirst() {
    bool longDone = false;
    bool shortDone = false;
    bool longDoneWhenShortEnded = true;
    CancelFlag stopLong;
    const auto longWait = [&]() -> QCoro::Task<> {
        co_await PauseFor(60.0, &stopLong);
        longDone = true;
    };
    const auto shortWait = [&]() -> QCoro::Task<> {
        co_await PauseFor(0.05);
        shortDone = true;
        longDoneWhenShortEnded = longDone;
    };
    QCoro::Task<> first = longWait();
    QTimer::singleShot(10, this, [&] { (void)shortWait(); });
    QTRY_VERIFY(shortDone);
    QVERIFY(!longDoneWhenShortEnded);
    QVERIFY(!longDone);
    stopLong.Set();
    QTRY_VERIFY(longDone);
}

void TestWait::conditionIsLookedAtWithoutANestedLoop() {
    int deepestLoop = -1;
    bool held = false;
    QTimer event;
    event.setSingleShot(true);
    const auto waiting = [&]() -> QCoro::Task<> {
        co_await AwaitCondition(
            [&] {
                deepestLoop = std::max(deepestLoop, QThread::currentThread()->loopLevel());
                return held;
            },
            60000, {WakeOn(&event, &QTimer::timeout)});
    };
    QCoro::Task<> wait = waiting();
    connect(&event, &QTimer::timeout, this, [&] { held = true; });
    event.start(50);
    QTRY_VERIFY(wait.isReady()); // QTest's waits process events without a loop of their own
    QCOMPARE(deepestLoop, 0);
}

void TestWait::awaitConditionAlreadyHolds() {
    bool fired = false;
    QTimer::singleShot(0, this, [&] { fired = true; });
    QCoro::Task<bool> wait = AwaitCondition([] { return true; }, 1000);
    QVERIFY(wait.isReady());
    QVERIFY(QCoro::waitFor(wait));
    QVERIFY(!fired);
    QCoreApplication::processEvents();
}

void TestWait::awaitConditionMetByAnEvent() {
    bool ready = false;
    QTimer event;
    event.setSingleShot(true);
    connect(&event, &QTimer::timeout, this, [&] { ready = true; });
    event.start(30);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(QCoro::waitFor(
        AwaitCondition([&] { return ready; }, 60000, {WakeOn(&event, &QTimer::timeout)})));
    QVERIFY(elapsed.elapsed() < 30000);
}

void TestWait::awaitConditionGivesUpAtTheLimit() {
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!QCoro::waitFor(AwaitCondition([] { return false; }, 100)));
    QVERIFY(elapsed.elapsed() >= 100);
    QVERIFY(!QCoro::waitFor(AwaitCondition([] { return false; }, 0)));
}

// A wait sleeps between its events: its condition is looked at when it
// begins, when a named signal fires or RecheckWaits is called, and not on a
// timer of its own.
void TestWait::conditionIsLookedAtOnlyWhenWoken_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("a named signal") << true;
    QTest::newRow("RecheckWaits") << false;
}

void TestWait::conditionIsLookedAtOnlyWhenWoken() {
    QFETCH(bool, bySignal);
    Source source;
    int looks = 0;
    bool held = false;
    QCoro::Task<bool> wait = AwaitCondition(
        [&] {
            ++looks;
            return held;
        },
        60000, {WakeOn(&source, &Source::happened)});
    QCOMPARE(looks, 2); // at its start, and once more as it goes to sleep
    QTest::qWait(200);
    QCOMPARE(looks, 2);
    held = true;
    QTest::qWait(50);
    QVERIFY(!wait.isReady()); // a change that nothing tells is not seen
    if (bySignal)
        emit source.happened();
    else
        RecheckWaits();
    QTRY_VERIFY(wait.isReady());
    QVERIFY(QCoro::waitFor(wait));
    QCOMPARE(looks, 3);
}

void TestWait::destroyedSenderWakesTheWait() {
    auto* source = new Source;
    QPointer<Source> watched(source);
    QCoro::Task<bool> wait = AwaitCondition([&] { return watched.isNull(); }, 60000,
                                            {WakeOn(source, &Source::happened)});
    QTest::qWait(20);
    QVERIFY(!wait.isReady());
    delete source;
    QTRY_VERIFY(wait.isReady());
    QVERIFY(QCoro::waitFor(wait));
}

void TestWait::cancelAllWaitsEndsRunningAndLaterWaits() {
    QVERIFY(!WaitsCancelled());
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer::singleShot(30, this, [] { CancelAllWaits(); });
    QVERIFY(!QCoro::waitFor(AwaitCondition([] { return false; }, 60000)));
    QVERIFY(elapsed.elapsed() < 30000);
    QVERIFY(WaitsCancelled());
    // Later waits end at once, but a condition that holds still counts.
    QCoro::Task<bool> later = AwaitCondition([] { return false; }, 60000);
    QVERIFY(later.isReady());
    QVERIFY(!QCoro::waitFor(later));
    QVERIFY(QCoro::waitFor(AwaitCondition([] { return true; }, 60000)));
    QVERIFY(PauseFor(60.0).isReady());
}

QTEST_GUILESS_MAIN(TestWait)
#include "tst_wait.moc"
