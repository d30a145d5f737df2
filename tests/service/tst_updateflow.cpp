/*
 * Drives one service window core through its public calls and timer handlers on a hand-moved
 * clock, then reads the results from the output journal, the log, the status bar and the grids.
 * Each test starts from a freshly loaded service with one file and one serial output. Storing an
 * item marks information as pending, and the push timer's handler sends it to the outputs once it
 * has been quiet long enough. Outputs and dialogs are fakes with hooks, so a test can act in the
 * middle of a push or while the settings dialog is open.
 */
#include "ServiceWindowTestKit.h"

#include <QtTest>

// Slot setters, push timing on the monotonic clock, the travel flag, the
// force button, the settings dialog's pause and the display refresh.
class UpdateFlowTest : public QObject {
    Q_OBJECT

private:
    // The window is built on this environment and its outputs write to the environment's journal,
    // so env must be created first and destroyed last.
    std::unique_ptr<kit::Environment> env;
    std::unique_ptr<kit::Window> win;

    ServiceWindowCore& core() { return win->core; }
    clsZNTService& service() { return win->core.ServiceInfo(); }
    // Counts pushes through the one file output that init() sets up. Adding another file output
    // would not change this number.
    int Pushes() const { return env->Count("File1 update"); }

    // Items made here share the artist and leave the start date unset, so two of them with the
    // same name and index count as the same item unless a test changes a field.
    static clsZNTItemInfo Item(const QString& name, qint16 index = 1) {
        clsZNTItemInfo item;
        item.ItemName = name;
        item.Artists = QStringLiteral("Someone");
        item.ItemIndexNumber = index;
        return item;
    }
    void Advance(int ms) { env->clock.advanceMs(ms); }
    // The clock moves before the handler runs, so the handler sees the new time. Calling it
    // directly means no real waiting: Tick(500) is a timer event half a second later.
    void Tick(int ms) {
        Advance(ms);
        core().tmrUpdateOutputs_Timer();
    }
    QString Panel(const char* key) const {
        return win->core.StatusBar1.Text(QString::fromLatin1(key));
    }

private slots:
    void init() {
        // Qt Test skips cleanup() after a failed init(): what that init()
        // built goes first, in cleanup()'s order, or the old window would
        // outlive the environment its outputs journal into.
        cleanup();
        env = std::make_unique<kit::Environment>();
        // The settings must be in place before Load(), which reads them to build the service and
        // its outputs.
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetNumber(1, "InfoSourceType", 99); // neither listening nor polling
        kit::SetOutputCount(1, OutputTypeFile, 1);
        kit::SetOutputCount(1, OutputTypeSerial, 1);
        win = std::make_unique<kit::Window>(*env);
        core().Load();
        QVERIFY(core().Enabled());
        // Drops what loading wrote to the journal, so the counts in the tests start from zero.
        env->journal.clear();
    }
    void cleanup() {
        win.reset();
        env.reset();
    }

    void burstGivesOnePushAfterQuiet_data() {
        QTest::addColumn<bool>("instant");
        QTest::addColumn<int>("expectedPushes");
        QTest::newRow("InstantUpdate off: one push") << false << 1;
        QTest::newRow("InstantUpdate on: one per item") << true << 10;
    }
    // Ten items arrive 500 ms apart, at 0 to 4500 ms. With InstantUpdate off each one restarts the
    // quiet time, so nothing is pushed at 5000 ms (0.5 s after the last) or 5500 ms (1.0 s), and
    // the single push comes at 6000 ms (1.5 s).
    void burstGivesOnePushAfterQuiet() {
        QFETCH(bool, instant);
        QFETCH(int, expectedPushes);
        service().InstantUpdate = instant;
        for (int i = 0; i < 10; ++i) {
            const clsZNTItemInfo item = Item(QStringLiteral("Song %1").arg(i));
            QVERIFY(core().SetCurrentItem(&item, true));
            QCOMPARE(Panel("information"), instant
                                               ? QString() // the push emptied it
                                               : QString("Information Update recieved, waiting.."));
            Tick(500);
        }
        QCOMPARE(Pushes(), instant ? 10 : 0);
        Tick(500); // 1.0 s since the last item
        QCOMPARE(Pushes(), instant ? 10 : 0);
        Tick(500); // 1.5 s
        QCOMPARE(Pushes(), expectedPushes);
        QCOMPARE(Panel("information"), QString());
        // Further timer events with nothing new must not push again.
        Tick(1000);
        Tick(1000);
        QCOMPARE(Pushes(), expectedPushes);
        QCOMPARE(core().tmrUpdateOutputs.interval(), 1000);
    }

    void sameItemStoresNothing_data() {
        QTest::addColumn<int>("timingChange");
        QTest::addColumn<bool>("stored");
        QTest::newRow("start time ignored") << 0 << false;
        QTest::newRow("start time counts") << 1 << true;
    }
    // InstantUpdate turns a stored item into an immediate push, so the push count shows whether an
    // item was taken without moving the clock.
    void sameItemStoresNothing() {
        QFETCH(int, timingChange);
        QFETCH(bool, stored);
        service().InstantUpdate = true;
        service().UpdateOnTimingChange = qint16(timingChange);
        clsZNTItemInfo item = Item("Song");
        QVERIFY(core().SetCurrentItem(&item, true));
        QCOMPARE(Pushes(), 1);
        env->ClearLog();
        QVERIFY(!core().SetCurrentItem(&item, true));
        QCOMPARE(Pushes(), 1);
        QVERIFY(env->LogLines().contains("Same as existing so aborting - 'Song' by 'Someone'"));

        // Only the start date differs now. With UpdateOnTimingChange 0 the item is still the same
        // one and the count stays 1; with 1 it is stored and the count becomes 2.
        item.ItemStartDate = 45000; // another start
        QCOMPARE(core().SetCurrentItem(&item, true), stored);
        QCOMPARE(Pushes(), stored ? 2 : 1);
        // A null item is refused with false and a log line.
        QVERIFY(!core().SetCurrentItem(nullptr, true));
        QVERIFY(env->LogLines().contains("Nothing Passed!"));
    }

    void slotIndexLimits_data() {
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("next 50") << true << 50 << QString();
        QTest::newRow("next 1") << true << 1 << QString();
        QTest::newRow("next 51") << true << 51 << "Index Number Too High - 51";
        QTest::newRow("next 0") << true << 0 << "Index Number Too Low - 0";
        QTest::newRow("next -3") << true << -3 << "Index Number Too Low - -3";
        QTest::newRow("previous 50") << false << 50 << QString();
        QTest::newRow("previous 51") << false << 51 << "Index Number Too High - 51";
        QTest::newRow("previous 0") << false << 0 << "Index Number Too Low - 0";
    }
    // Indexes 1 to 50 are accepted for both lists. Values just outside are refused with a log line
    // naming the number, and a refused item must leave nothing pending, or a later push would go
    // out for no change.
    void slotIndexLimits() {
        QFETCH(bool, next);
        QFETCH(int, index);
        QFETCH(QString, refusal);
        const clsZNTItemInfo item = Item("Song", qint16(index));
        env->ClearLog();
        const bool stored =
            next ? core().SetNextItem(&item, true) : core().SetPreviousItem(&item, true);
        QCOMPARE(stored, refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QVERIFY(env->LogLines().contains(refusal));
            QVERIFY(!core().Information().Pending());
            return;
        }
        const ItemInfoPtr slot = next ? service().NextItem(index) : service().PreviousItem(index);
        QCOMPARE(slot->ItemName, QString("Song"));
        QVERIFY(core().Information().Pending());
        // The items grid shows it: previous slot i on row 51 - i, next slot i on row 51 + i.
        const int row = next ? 51 + index : 51 - index;
        // Next 50 lands on row 101 and previous 50 on row 1, the far ends of the two ranges.
        QCOMPARE(core().grdItemInfo.TextMatrix(row, 4), QString("Song"));
        QCOMPARE(core().grdItemInfo.TextMatrix(row, 2), QString::number(index));
    }

    // The item goes to the fixed row 102, just below next 50 on row 101, whatever its index
    // number. Storing it a second time returns false, as for the current item.
    void comingSoonItem() {
        const clsZNTItemInfo item = Item("Later");
        QVERIFY(core().SetComingSoonItem(&item, true));
        QCOMPARE(service().ComingSoonItem()->ItemName, QString("Later"));
        QCOMPARE(core().grdItemInfo.TextMatrix(102, 1), QString("Coming"));
        QCOMPARE(core().grdItemInfo.TextMatrix(102, 4), QString("Later"));
        QVERIFY(!core().SetComingSoonItem(&item, true));
    }

    // The 105 rows are the heading (0), previous 50 down to 1 (rows 1 to 50), current (51), next 1
    // to 50 (rows 52 to 101) and three more (102 to 104). Previous items count backwards, so the
    // newest sits directly above the current one.
    void itemsGridLayout() {
        GridData& grid = core().grdItemInfo;
        QCOMPARE(grid.Rows(), 105);
        QCOMPARE(core().CurrentItemRow(), 51);
        QCOMPARE(grid.TopRow(), 51);
        QCOMPARE(grid.Row(), 51);
        QCOMPARE(grid.Col(), 0);
        // Col 0 to ColSel 4 selects the current item's row across its columns; column 0 has zero
        // width and is not seen.
        QCOMPARE(grid.ColSel(), 4);
        QCOMPARE(grid.TextMatrix(0, 4), QString("Information"));
        QCOMPARE(grid.ColWidth(0), 0);
        QCOMPARE(grid.TextMatrix(50, 1), QString("Previous"));
        QCOMPARE(grid.TextMatrix(50, 2), QString("1"));
        QCOMPARE(grid.TextMatrix(51, 1), QString("Current"));
        QCOMPARE(grid.TextMatrix(51, 2), QString("--"));
        QCOMPARE(grid.TextMatrix(52, 0), QString("1"));
        QCOMPARE(grid.TextMatrix(1, 2), QString("50"));
        QCOMPARE(grid.TextMatrix(103, 3), QString("n/a"));
        QCOMPARE(grid.TextMatrix(104, 1), QString("Show"));
    }

    // The flag is raised at 0 s, as "news" matches "NEWS at ten" regardless of case. The song at
    // 20 s empties the panel at once but only marks the clear as pending; the serial output hears
    // of it when more than 60 s have passed since the raising, here at 61 s.
    void travelFlagTimeline() {
        service().TravelFlagActivateString = "news";
        service().TravelFlagDeactivateTimeout = 60;
        const clsZNTItemInfo news = Item("NEWS at ten");
        QVERIFY(core().SetCurrentItem(&news, true));
        QCOMPARE(Panel("travel"), QString("TA"));
        QCOMPARE(env->Count("Serial1 travel on"), 1);
        QVERIFY(service().TravelFlagActivated > 0);

        Tick(20000);
        const clsZNTItemInfo song = Item("A song");
        QVERIFY(core().SetCurrentItem(&song, true));
        QCOMPARE(Panel("travel"), QString());
        QVERIFY(service().TravelFlagDeactivatePending);

        Tick(20000); // 40 s since raised: the push does not clear it yet
        QCOMPARE(env->Count("Serial1 travel off"), 0);
        Tick(20000); // 60 s: not above the timeout
        QCOMPARE(env->Count("Serial1 travel off"), 0);
        Tick(1000); // 61 s
        QCOMPARE(env->Count("Serial1 travel off"), 1);
        QCOMPARE(service().TravelFlagActivated, 0.0);
        QVERIFY(!service().TravelFlagDeactivatePending);
        // Once cleared, the flag must not be cleared again by later timer events.
        Tick(100000);
        QCOMPARE(env->Count("Serial1 travel off"), 1);
    }

    // A matching item that follows the song cancels the pending clear. Without a pending clear the
    // timeout does nothing, so the flag is still up 60 s later although the timeout is 5 s. Each
    // matching item sends its own travel on, hence 2.
    void travelFlagRaisedAgainDropsPendingClear() {
        service().TravelFlagActivateString = "news";
        service().TravelFlagDeactivateTimeout = 5;
        const clsZNTItemInfo news = Item("News");
        const clsZNTItemInfo song = Item("Song");
        const clsZNTItemInfo moreNews = Item("news flash");
        QVERIFY(core().SetCurrentItem(&news, true));
        QVERIFY(core().SetCurrentItem(&song, true));
        QVERIFY(core().SetCurrentItem(&moreNews, true));
        QCOMPARE(Panel("travel"), QString("TA"));
        QVERIFY(!service().TravelFlagDeactivatePending);
        Tick(60000);
        QCOMPARE(env->Count("Serial1 travel off"), 0);
        QCOMPARE(env->Count("Serial1 travel on"), 2);
    }

    // The travel text is formed from the items as they stood when the rule
    // ran, before the item that raised the flag was stored.
    void travelTextNamesTheItemBeforeTheRaisingOne() {
        service().TravelFlagActivateString = "news";
        env->Made("Serial1")->TravelTextNamesItem = true;
        const clsZNTItemInfo song = Item("Song1");
        const clsZNTItemInfo news = Item("NEWS at ten");
        // Stored first, so that Song1 is the current item when the rule runs for the news item.
        QVERIFY(core().SetCurrentItem(&song, true));
        QVERIFY(core().SetCurrentItem(&news, true));
        QTRY_COMPARE(env->Count("Serial1 travel on Song1"), 1);
        QCOMPARE(service().CurrentItem()->ItemName, QString("NEWS at ten"));
    }

    // No activation string is set here, so even a name that raises the flag in the travel tests
    // above must leave it down.
    void emptyActivationStringNeverRaises() {
        const clsZNTItemInfo named = Item("News");
        QVERIFY(core().SetCurrentItem(&named, true));
        QCOMPARE(Panel("travel"), QString());
        QCOMPARE(env->Count("Serial1 travel on"), 0);
        QCOMPARE(service().TravelFlagActivated, 0.0);
    }

    // The button needs no new item: it marks information as pending and waits out the same quiet
    // time, so 1.0 s gives no push and 1.5 s gives one.
    void forceButtonPushesAfterQuietTime() {
        core().cmdForceUpdate_Click();
        QCOMPARE(Panel("information"), QString("Forcing Information Update, waiting.."));
        Tick(1000);
        QCOMPARE(Pushes(), 0);
        Tick(500);
        QCOMPARE(Pushes(), 1);
        Tick(1000);
        QCOMPARE(Pushes(), 1);
    }

    void informationDuringPushStaysPending() {
        // An item arriving while the outputs are being updated must reach
        // them by a later push, not be counted as pushed.
        bool stored = false;
        env->Made("File1")->OnCall = [&](FakeOutput&, const QString& member) {
            if (member == "update" && !stored) {
                // Set before the nested call, so the hook stores its item just once and the second
                // push does not add another.
                stored = true;
                const clsZNTItemInfo late = Item("Arrived during the push");
                core().SetCurrentItem(&late, true);
            }
        };
        core().UpdateOutputs(true);
        QCOMPARE(Pushes(), 1);
        // A push that cleared the pending mark at its end, instead of before calling the outputs,
        // would lose the late item here.
        QVERIFY(core().Information().Pending());
        Tick(1500);
        QCOMPARE(Pushes(), 2);
        QVERIFY(!core().Information().Pending());
    }

    // A pre-cue that still waits on a slow serial port once the push's run
    // has ended holds no push behind it: the push timer runs again as the
    // run ends, and the next item goes out while the pre-cue waits.
    void pushTimerRunsWhileAPreCueWaits() {
        FakeOutput* serial = env->Made("Serial1");
        bool asked = false;
        serial->OnCall = [&](FakeOutput& self, const QString& member) {
            // Only the pre-cue's send is slow. The other steps of a run take no delay, so the run
            // ends while the pre-cue is still being sent.
            self.DelayMs = member.startsWith("send ") ? 1000 : 0;
            // std::exchange returns the old value, so the pre-cue is asked for at the first finish
            // and not again when the second item's run finishes.
            if (member == "finish" && !std::exchange(asked, true))
                service().CurrentItemNearEnd();
        };
        const clsZNTItemInfo first = Item("First");
        core().SetCurrentItem(&first, true);
        Tick(1500);
        QTRY_VERIFY(asked);
        QTRY_VERIFY(env->Count("Serial1 send SAE\\r\\n") == 1);
        QVERIFY(service().Sending());
        QVERIFY(core().tmrUpdateOutputs.isActive());
        QVERIFY(!core().Information().Pending());

        const clsZNTItemInfo second = Item("Second");
        core().SetCurrentItem(&second, true);
        // Moves the clock past the quiet time while the pre-cue is still out; the second push must
        // happen now, not after the send.
        Tick(1500);
        QCOMPARE(Pushes(), 2);
        QVERIFY(service().Sending());
        QTRY_VERIFY_WITH_TIMEOUT(!service().Sending(), 5000);
        QVERIFY(core().tmrUpdateOutputs.isActive());
    }

    void settingsDialogPausesPushes() {
        service().InstantUpdate = true;
        // QVERIFY leaves its function with a plain return, which a lambda returning bool cannot
        // contain. The checks therefore sit in this void lambda, called from the dialog hook.
        const auto whileOpen = [&] {
            QVERIFY(core().EditingProperties());
            QVERIFY(!core().tmrUpdateOutputs.isActive());
            QVERIFY(!core().tmrUpdateOutputsDisplay.isActive());
            const clsZNTItemInfo item = Item("While editing");
            QVERIFY(core().SetCurrentItem(&item, true));
            // Both routes to a push are tried while the dialog is open: storing an item with
            // InstantUpdate on, and a direct call. Neither may reach the outputs.
            core().UpdateOutputs(true);
        };
        win->dialogs.settings = [&] {
            whileOpen();
            return false; // Cancel
        };
        core().EditProperties();
        QCOMPARE(win->dialogs.shown, QStringList({"settings 1", "modeless"}));
        QCOMPARE(Pushes(), 0);
        QVERIFY(!core().EditingProperties());
        QVERIFY(core().tmrUpdateOutputs.isActive());
        // The item stored while the dialog was open stayed pending, so one push follows after the
        // quiet time.
        Tick(1500);
        QCOMPARE(Pushes(), 1);
        QCOMPARE(env->Count("File1 stop"), 0); // cancelled: no reload
    }

    void settingsDialogOkReloads() {
        win->dialogs.settings = [&] {
            kit::SetText(1, "ServiceName", "Radio Two");
            win->mainWindow.changed = true;
            // Another service's dialog cancelled meanwhile clears the main
            // window's flag: this dialog's own OK still decides.
            win->mainWindow.changed = false;
            return true;
        };
        // The hook's true stands for OK. The reload stops the old file output once and reads the
        // name written to the settings while the dialog was open.
        core().EditProperties();
        QCOMPARE(service().ServiceName, QString("Radio Two"));
        QCOMPARE(core().ServiceNameCaption(), QString(" Radio Two"));
        QCOMPARE(env->Count("File1 stop"), 1);
        QVERIFY(!win->mainWindow.changed);
        QVERIFY(core().tmrUpdateOutputs.isActive());
    }

    // The hook asks for the dialog again from inside itself. That second request must raise the
    // open dialog and return; opening another would call the hook again without end.
    void secondRequestRaisesTheOpenDialog() {
        int requests = 0;
        win->dialogs.settings = [&] {
            ++requests;
            core().EditProperties(); // the Properties command again, while open
            return false;
        };
        core().EditProperties();
        QCOMPARE(requests, 1);
        QCOMPARE(win->dialogs.shown, QStringList({"settings 1", "modeless", "raised"}));
        QVERIFY(!core().EditingProperties());

        // Once closed, the next request opens a new dialog.
        win->dialogs.settings = [] { return false; };
        core().EditProperties();
        QCOMPARE(win->dialogs.shown.count("modeless"), 2);
    }

    void displayRefresh_data() {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("shown") << false;
        QTest::newRow("minimised") << true;
    }
    // The first refresh shows the new name at once. With an interval of 10 the next one is too
    // early at 5 s and due at exactly 10 s. While minimised the grid keeps the old name
    // throughout.
    void displayRefresh() {
        QFETCH(bool, minimised);
        core().IsMinimised = [minimised] { return minimised; };
        service().UpdateDisplayInterval = 10;
        FakeOutput* file = env->Made("File1");
        const auto shown = [&] { return core().grdOutputs.TextMatrix(1, 4); };
        QCOMPARE(core().grdOutputs.TextMatrix(1, 0), QString::number(OutputTypeFile));
        // Changes the output behind the window's back, so the grid shows the new name only if a
        // refresh really read it.
        file->Name = "renamed";
        core().tmrUpdateOutputsDisplay_Timer();
        QCOMPARE(shown(), minimised ? QString("File1") : QString("renamed"));
        file->Name = "again";
        Advance(5000);
        core().tmrUpdateOutputsDisplay_Timer();
        QCOMPARE(shown(), minimised ? QString("File1") : QString("renamed"));
        Advance(5000);
        core().tmrUpdateOutputsDisplay_Timer();
        QCOMPARE(shown(), minimised ? QString("File1") : QString("again"));
    }
};

QTEST_MAIN(UpdateFlowTest)
#include "tst_updateflow.moc"
