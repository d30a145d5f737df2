// ZNT's shutdown: the quit question, refusal while a service updates, the
// wait windows, and the close that completes once the updates have ended.
#include "../AppFixture.h"
#include "app/mainwindow/StatusForm.h"
#include "sources/FieldRule.h"

#include <QLabel>
#include <QSystemTrayIcon>
#include <QTest>

class TestShutdown : public QObject {
    Q_OBJECT

private slots:
    void closeBoxAsks_data();
    void closeBoxAsks();
    void closeWaitsForUpdateThenCompletes();
    void declinedWaitKeepsRunning();
    void twoUpdatingServicesAskTwice();
    void updateBeginningBeforeTheCloseIsWaitedFor();
    void finishedUpdateWithoutWaitingCloseDoesNothing();
    void exitCommandAsksOnce();
    void systemCloseAsksNothing();
    void systemCloseWaitsForUpdate();
};

namespace {

// Holds for three services, the default of Started: the windows unload in ascending order, and the
// main window's own "unloaded" comes last. A test with another number of services cannot compare
// against it.
const QStringList kUnloadAll = {QStringLiteral("unload 1"), QStringLiteral("unload 2"),
                                QStringLiteral("unload 3"), QStringLiteral("unloaded")};

// The count is stored before the main window is made and loaded, since Load reads it to decide how
// many windows to create. Clearing the events afterwards drops the "load" entries, so that later
// comparisons see the shutdown alone.
struct Started {
    AppFixture app;
    frmMain* main = nullptr;
    explicit Started(int services = 3) {
        app.setNumberServices(services);
        main = &app.makeMain();
        QVERIFY(main->Load(QString()));
        app.events.clear();
    }
    // Takes a service number from 1; the list counts from 0, so service 2 is windows[1].
    StandInServiceWindow& service(int number) { return *app.windows[number - 1]; }
    QStringList questions() const { return app.prompter.texts(); }
};

} // namespace

void TestShutdown::closeBoxAsks_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("No") << PromptAnswer::No << false;
    QTest::newRow("Yes") << PromptAnswer::Yes << true;
}

void TestShutdown::closeBoxAsks() {
    QFETCH(PromptAnswer, answer);
    QFETCH(bool, closed);
    Started s;
    s.app.prompter.queueAnswer(answer);

    s.main->close();

    QCOMPARE(s.questions(), QStringList{frmMain::QuitQuestion()});
    QCOMPARE(s.app.prompter.lastMessage().icon, PromptIcon::Question);
    QCOMPARE(s.app.prompter.lastMessage().buttons, PromptButtons::YesNo);
    // No is the quit question's default button.
    QCOMPARE(s.app.prompter.lastMessage().defaultButton, PromptAnswer::No);
    QCOMPARE(!s.main->isVisible(), closed);
    // After No there must be no event at all: a refused quit may not unload even the first
    // service.
    QCOMPARE(s.app.events, closed ? kUnloadAll : QStringList());
    // The global rule serves as a sign of the final clean-up: it is null once the close has gone
    // through and still set when the user stayed.
    QCOMPARE(ItemTitleRule == nullptr, closed);
}

void TestShutdown::closeWaitsForUpdateThenCompletes() {
    Started s;
    // Answers are used in the order they were queued: the quit question comes first, the question
    // about the running update second.
    s.app.prompter.queueAnswer(PromptAnswer::Yes); // quit
    s.app.prompter.queueAnswer(PromptAnswer::Yes); // close when finished
    bool stillOpenDuringRun = false;
    bool windowAliveAfterRun = false;

    // The close is asked from inside the run, so service 2 counts as updating at that moment. The
    // result is kept to check that the service window survived its own run.
    windowAliveAfterRun = StandInServiceWindow::RunUpdate(s.service(2), [&] {
        s.main->close();
        stillOpenDuringRun = s.main->isVisible();
        QCOMPARE(s.questions(),
                 (QStringList{frmMain::QuitQuestion(), frmMain::UpdatingQuestion()}));
        // The question whether to wait for the updates defaults to Yes,
        // so Enter waits and exits.
        QCOMPARE(s.app.prompter.messages.at(1).buttons, PromptButtons::YesNo);
        QCOMPARE(s.app.prompter.messages.at(1).defaultButton, PromptAnswer::Yes);
        QVERIFY(s.main->bCloseOnFinished);
        const QList<StatusForm*> waits = s.main->waitWindows();
        // There is one wait window for each updating service, here only service 2.
        QCOMPARE(waits.size(), 1);
        QCOMPARE(waits.first()->FirstLine->text(), QStringLiteral("Updates in progress.."));
        QCOMPARE(waits.first()->SecondLine->text(), QStringLiteral("Waiting to exit"));
        QVERIFY(waits.first()->isVisible());
        // One pixel of difference is allowed because QRect::center() rounds down: a width of 100
        // starting at 0 has its centre at 49, a width of 101 at 50.
        const QPoint centre = s.main->frameGeometry().center();
        QVERIFY(qAbs(waits.first()->frameGeometry().center().x() - centre.x()) <= 1);
        QVERIFY(qAbs(waits.first()->frameGeometry().center().y() - centre.y()) <= 1);
    });

    // The end of the run does not close the program under the run's feet.
    QVERIFY(stillOpenDuringRun);
    QVERIFY(windowAliveAfterRun);
    QVERIFY(s.main->isVisible());
    // The run is over, but no events have been processed since, so nothing may have been unloaded
    // yet.
    QVERIFY(s.app.events.isEmpty());

    // Waiting runs the event loop, in which the postponed close completes.
    QVERIFY(QTest::qWaitFor([&] { return !s.main->isVisible(); }, 5000));
    QCOMPARE(s.app.events, kUnloadAll);
    QVERIFY(s.main->waitWindows().isEmpty());
    // Still two questions: the postponed close must not ask the quit question again.
    QCOMPARE(s.questions().size(), 2);
    // The flag must be cleared once the close is done, or it would go on announcing a close that
    // already happened.
    QVERIFY(!s.main->bCloseOnFinished);
}

void TestShutdown::declinedWaitKeepsRunning() {
    Started s;
    s.app.prompter.queueAnswer(PromptAnswer::Yes);
    // The user agrees to quit but not to wait, which cancels the whole close.
    s.app.prompter.queueAnswer(PromptAnswer::No);

    StandInServiceWindow::RunUpdate(s.service(1), [&] { s.main->close(); });
    // A postponed close would only show itself once events run, so they get 20 ms before the
    // window is checked.
    QTest::qWait(20);

    QVERIFY(s.main->isVisible());
    QVERIFY(!s.main->bCloseOnFinished);
    QVERIFY(s.main->waitWindows().isEmpty());
    QVERIFY(s.app.events.isEmpty());
}

void TestShutdown::twoUpdatingServicesAskTwice() {
    Started s;
    // Three answers are needed: one for the quit question and one for each of the two updating
    // services.
    for (int i = 0; i < 3; ++i)
        s.app.prompter.queueAnswer(PromptAnswer::Yes);

    // Nesting the runs makes services 1 and 3 update at the same time; the inner run, that of
    // service 3, ends first.
    StandInServiceWindow::RunUpdate(s.service(1), [&] {
        StandInServiceWindow::RunUpdate(s.service(3), [&] {
            s.main->close();
            QCOMPARE(s.questions(),
                     (QStringList{frmMain::QuitQuestion(), frmMain::UpdatingQuestion(),
                                  frmMain::UpdatingQuestion()}));
            QCOMPARE(s.main->waitWindows().size(), 2);
        });
        // Service 1 still updates: service 3's end changes nothing.
        QTest::qWait(20);
        // The close waits for the last update to end, not for the first one.
        QVERIFY(s.main->isVisible());
        QVERIFY(s.app.events.isEmpty());
    });

    QVERIFY(QTest::qWaitFor([&] { return !s.main->isVisible(); }, 5000));
    QCOMPARE(s.app.events, kUnloadAll);
}

void TestShutdown::updateBeginningBeforeTheCloseIsWaitedFor() {
    Started s;
    s.app.prompter.queueAnswer(PromptAnswer::Yes);
    s.app.prompter.queueAnswer(PromptAnswer::Yes);

    // This run ends with the close agreed but not carried out, because no events have run since.
    StandInServiceWindow::RunUpdate(s.service(1), [&] { s.main->close(); });
    // Another service starts a run before the close could complete.
    bool closedDuringRun = false;
    StandInServiceWindow::RunUpdate(s.service(2), [&] {
        // Gives the pending close its chance while service 2 updates. It has to see the new run
        // and go on waiting.
        QTest::qWait(20);
        closedDuringRun = !s.main->isVisible();
    });
    QVERIFY(!closedDuringRun);

    QVERIFY(QTest::qWaitFor([&] { return !s.main->isVisible(); }, 5000));
    QCOMPARE(s.app.events, kUnloadAll);
    // No second question: the close was already agreed.
    QCOMPARE(s.questions().size(), 2);
}

void TestShutdown::finishedUpdateWithoutWaitingCloseDoesNothing() {
    Started s(1);
    // No close was asked for, so the end of a run must neither close the window nor show a
    // message.
    StandInServiceWindow::RunUpdate(s.service(1));
    QTest::qWait(20);
    QVERIFY(s.main->isVisible());
    QVERIFY(s.app.prompter.messages.isEmpty());
}

void TestShutdown::exitCommandAsksOnce() {
    Started s;
    s.app.prompter.queueAnswer(PromptAnswer::Yes);
    s.app.prompter.queueAnswer(PromptAnswer::Yes);

    // The Exit command is triggered during a run, so it goes through both the quit question and
    // the wait.
    StandInServiceWindow::RunUpdate(s.service(1), [&] { s.main->mnuFileExit->trigger(); });
    QVERIFY(QTest::qWaitFor([&] { return !s.main->isVisible(); }, 5000));

    QCOMPARE(s.questions(), (QStringList{frmMain::QuitQuestion(), frmMain::UpdatingQuestion()}));
    // The Exit command's quit question defaults to No.
    QCOMPARE(s.app.prompter.messages.at(0).defaultButton, PromptAnswer::No);
    QCOMPARE(s.app.prompter.messages.at(1).defaultButton, PromptAnswer::Yes);
    QCOMPARE(s.app.events, kUnloadAll);
    // The tray icon must go with the window, or the user would be left with an icon for a program
    // that has ended.
    QVERIFY(!s.main->trayIcon()->isVisible());
}

// A close asked by the system (SIGTERM) asks nothing and unloads at once.
void TestShutdown::systemCloseAsksNothing() {
    Started s;
    // No answer is queued and no events run afterwards: this close has to be complete when the
    // call returns.
    s.main->CloseBySystem();
    QVERIFY(s.questions().isEmpty());
    QVERIFY(!s.main->isVisible());
    QCOMPARE(s.app.events, kUnloadAll);
}

// While a service updates, a system close waits for the run as if the user
// had answered Yes, without asking, then closes.
void TestShutdown::systemCloseWaitsForUpdate() {
    Started s;
    StandInServiceWindow::RunUpdate(s.service(2), [&] {
        s.main->CloseBySystem();
        // The window stays open during the run even for the system, with the same flag that an
        // agreed wait sets.
        QVERIFY(s.main->isVisible());
        QVERIFY(s.main->bCloseOnFinished);
    });
    QVERIFY(QTest::qWaitFor([&] { return !s.main->isVisible(); }, 5000));
    QVERIFY(s.questions().isEmpty());
    QCOMPARE(s.app.events, kUnloadAll);
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
