/*
 * Checks the outputs grid of a service window and the commands that work on it, with fake outputs
 * that log their calls and with scripted dialogs and prompts. Open() stores how many outputs of
 * each kind the service has and loads the window; a test then calls the window's methods and
 * compares the grid, the service's outputs, the stored settings and the control elements lent to
 * the outputs. Grid rows follow the outputs only at a rebuild, so a test that changes the service
 * directly calls UpdateOutputList() before it expects new rows. Update runs with a delayed output
 * go on after the call returns and are waited for through Sending().
 */
#include "ServiceWindowTestKit.h"

#include "platform/dab/DabClientControl.h"
#include "platform/net/SocketControl.h"
#include "platform/serial/SerialPortControl.h"

#include <QtTest>

// The outputs grid and the output list management: rows, status words and
// colours, the colouring of an update run, adding, replacing and deleting
// outputs through the dialogs, and the control elements lent to them.
class OutputsGridTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<kit::Environment> env;
    std::unique_ptr<kit::Window> win;

    // These three shortcuts go through win, which is null until Open() has run, so no test may use
    // them earlier.
    ServiceWindowCore& core() { return win->core; }
    clsZNTService& service() { return win->core.ServiceInfo(); }
    GridData& grid() { return win->core.grdOutputs; }

    // Each pair is an output kind and the number of outputs to store for it; an empty list gives a
    // service without outputs. The order of the pairs has no effect on the order of the rows.
    void Open(const QList<QPair<qint32, int>>& counts) {
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetNumber(1, "InfoSourceType", 99);
        for (const auto& [kind, count] : counts)
            kit::SetOutputCount(1, kind, count);
        win = std::make_unique<kit::Window>(*env);
        core().Load();
        QVERIFY(core().Enabled());
    }
    // Gives "kind/number" for each row below the heading row 0, so the second serial output is
    // "5/2". A row that stands for no single output has both cells empty and gives "/".
    QStringList Keys() {
        QStringList keys;
        for (int row = 1; row < grid().Rows(); ++row)
            keys << grid().TextMatrix(row, 0) + "/" + grid().TextMatrix(row, 1);
        return keys;
    }
    // A value the service does not know: gone once the service stored its settings.
    void MarkSettings() { kit::SetText(1, "TestMarker", "x"); }
    // Means something only after MarkSettings(), as an absent value also counts as stored. A test
    // that checks two commands has to set the marker again in between.
    bool Stored() const {
        return GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "TestMarker", "") != "x";
    }
    // Output numbers start at 1. The result is null for an output of another class, and it does
    // not keep the output alive: once the service lets go of it, someone else has to hold it.
    FakeOutput* Fake(qint32 kind, int number) {
        return dynamic_cast<FakeOutput*>(service().Output(kind, number).get());
    }
    OutputPtr NewFake(qint32 kind, const QString& name) {
        auto output = std::make_shared<FakeOutput>(name, &env->journal, kind);
        return output;
    }

private slots:
    void init() { env = std::make_unique<kit::Environment>(); }
    // The window goes first: it was built on the environment, and its fake outputs log to the
    // environment's journal.
    void cleanup() {
        win.reset();
        env.reset();
    }

    void rowsInKindOrder() {
        Open({{OutputTypeHTTP, 2},
              {OutputTypeFile, 1},
              {OutputTypeWeb, 1},
              {OutputTypeDAB, 1},
              {OutputTypeSerial, 1},
              {OutputTypeEncoder, 1}});
        // The order is the grid's own, neither that of the list above nor that of the kind codes:
        // the HTTP outputs (14) stand before the file output (3).
        QCOMPARE(Keys(), QStringList({"1/1", "2/1", "14/1", "14/2", "3/1", "5/1", "15/1"}));
        QCOMPARE(grid().TextMatrix(3, 4), QString("HTTP1"));
        QCOMPARE(grid().TextMatrix(4, 4), QString("HTTP2"));
        QCOMPARE(grid().TextMatrix(0, 1), QString("TypeNumber"));
        // Column 1 holds the output's number within its kind. Width 0 hides it from the user,
        // while the row can still be matched to its output.
        QCOMPARE(grid().ColWidth(1), 0);
        QCOMPARE(grid().ColWidth(2), 730);
        QCOMPARE(grid().Row(), 1);
        QCOMPARE(grid().ColSel(), 4);
    }

    // Stored outputs of a kind the program cannot create get one row that
    // names the kind; no command reaches them through it.
    void keptKindShowsOneRow() {
        // The class has to be gone before Open(), since loading is what creates the outputs.
        env->factory.Unregister(OutputTypeWeb);
        Open({{OutputTypeFile, 1}, {OutputTypeWeb, 3}});
        QCOMPARE(Keys(), QStringList({"3/1", "/"}));
        QCOMPARE(grid().TextMatrix(2, 2), QString("Web"));
        QCOMPARE(grid().TextMatrix(2, 3), QString("Not loaded"));
        QCOMPARE(grid().CellBackColor(2, 3), StatusColorRed);
        QCOMPARE(grid().TextMatrix(2, 4),
                 QString("3 stored outputs kept unchanged: no output class"));
        // EditOutput() stores the settings even when the row has no output, so this checks that
        // the storing leaves the count of 3 as it was.
        grid().SelectWholeRow(2);
        core().EditOutput();
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1) + "\\Web",
                                   "NumberOutputs", "-"),
                 QString("3"));
    }

    void statusWordsAndColours() {
        Open({{OutputTypeSerial, 2}});
        Fake(OutputTypeSerial, 2)->StatusCode = 5;
        core().UpdateOutputList();
        QCOMPARE(grid().TextMatrix(2, 3), QString("5"));
        QCOMPARE(grid().CellBackColor(2, 3), StatusColorWindow);
        // A forced colour replaces the output's colour, not its word.
        Fake(OutputTypeSerial, 2)->StatusCode = 4;
        // Row 1 is selected while row 2 is recoloured, so that a selection moved by the colouring
        // would show up below.
        grid().SelectWholeRow(1);
        core().UpdateGridItemStatus(OutputTypeSerial, 2, true, StatusColorRed);
        QCOMPARE(grid().TextMatrix(2, 3), QString("4"));
        QCOMPARE(grid().CellBackColor(2, 3), StatusColorRed);
        QCOMPARE(grid().Row(), 1); // the selection is kept
        QCOMPARE(grid().Col(), 0);
        QCOMPARE(grid().ColSel(), 4);
        core().UpdateGridItemStatus(OutputTypeSerial, 9, false, 0); // no row: nothing
    }

    void emptyServiceAndRememberedRow() {
        Open({});
        QCOMPARE(grid().Rows(), 1);
        QCOMPARE(grid().Row(), 0);
        QCOMPARE(grid().ColSel(), 4);

        // The new count reaches the service only through the reload that follows.
        kit::SetOutputCount(1, OutputTypeFile, 3);
        core().LoadSettings();
        grid().SelectWholeRow(3);
        // The last output goes first: removing number 2 would turn number 3 into number 2. The
        // grid keeps its four rows until the rebuild, which then finds its remembered row 3 beyond
        // the new last row 1.
        service().RemoveFileOutput(3);
        service().RemoveFileOutput(2);
        core().UpdateOutputList();
        QCOMPARE(grid().Rows(), 2);
        QCOMPARE(grid().Row(), 1); // beyond the last row: the last row
    }

    void runColoursTypeCell() {
        Open({{OutputTypeFile, 2}});
        QList<qint32> seen;
        // The hook runs inside the output's own calls and so sees the colours that are gone again
        // once UpdateOutputs() has returned. It also raises the status in mid-run, to show that
        // the row picks up the new code.
        Fake(OutputTypeFile, 1)->OnCall = [&](FakeOutput& self, const QString& member) {
            if (member == "prepare" || member == "update" || member == "finish")
                seen << grid().CellBackColor(1, 2);
            if (member == "update")
                self.StatusCode = 4;
        };
        grid().SelectWholeRow(2);
        core().UpdateOutputs(true);
        // Prepared and updated in yellow; green once its update is done (the
        // second output's update runs before the first is finished).
        QCOMPARE(seen, QList<qint32>({0xFFFF, 0xFFFF, 0xFF00}));
        QCOMPARE(grid().CellBackColor(1, 2), GridData::kNormalBackground);
        QCOMPARE(grid().TextMatrix(1, 3), QString("4"));
        QCOMPARE(grid().Row(), 2);
    }

    void typeColoursSurviveRebuildOfSameSize() {
        Open({{OutputTypeFile, 2}});
        // Two outputs make three rows with the heading, and a rebuild to three rows keeps this
        // colour. The output added below makes it four rows, and the colour is reset.
        grid().SetCellBackColor(2, 2, 0xFF00);
        core().UpdateOutputList();
        QCOMPARE(grid().CellBackColor(2, 2), 0xFF00);
        service().AddFileOutput(NewFake(OutputTypeFile, "Extra"));
        core().UpdateOutputList();
        QCOMPARE(grid().CellBackColor(2, 2), GridData::kNormalBackground);
    }

    void cutRunColourEnds_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("Edit OK replaces the output") << "edit";
        QTest::newRow("Delete: the next output takes the deleted one's row") << "delete";
        QTest::newRow("settings OK reloads every output") << "settings";
    }
    // The window stops an output in the middle of its run (Edit OK puts a
    // new one in its place, Delete stops the deleted one and those behind
    // it, a settings OK stops them all): no later event of that run comes,
    // so the row it coloured returns to the normal background.
    void cutRunColourEnds() {
        QFETCH(QString, change);
        Open({{OutputTypeSerial, 1}, {OutputTypeWeb, 1}});
        // The delay keeps the serial output in its run while the window acts on it. The web output
        // has none, so its row is back to normal while the serial row is still yellow.
        Fake(OutputTypeSerial, 1)->DelayMs = 500;
        core().UpdateOutputs(true);
        QTRY_COMPARE(grid().CellBackColor(2, 2), GridData::kNormalBackground);
        QCOMPARE(grid().CellBackColor(1, 2), 0xFFFF); // the serial output's run is on
        QVERIFY(service().Sending());

        grid().SelectWholeRow(1);
        if (change == "edit") {
            win->dialogs.properties = [&](qint32 kind, const OutputPtr&) {
                return NewFake(kind, "Edited");
            };
            core().EditOutput();
            QCOMPARE(Fake(OutputTypeSerial, 1)->Name, QString("Edited"));
        } else if (change == "delete") {
            env->prompter.queueAnswer(PromptAnswer::Yes);
            core().DeleteOutput();
            // The web output now stands in row 1, which was yellow for the serial output, so the
            // loop below also shows that it does not inherit that colour.
            QCOMPARE(Keys(), QStringList({"15/1"}));
        } else {
            win->dialogs.settings = [] { return true; };
            core().EditProperties();
            // The old output had a delay of 500, so 0 proves that this is a new object.
            QVERIFY(Fake(OutputTypeSerial, 1)->DelayMs == 0); // loaded anew
        }
        // The colours are compared only when nothing is being sent any more, so no event that is
        // still to come can change them.
        QTRY_VERIFY_WITH_TIMEOUT(!service().Sending(), kit::kWaitMs);
        for (int row = 1; row < grid().Rows(); ++row)
            QCOMPARE(grid().CellBackColor(row, 2), GridData::kNormalBackground);
        QCOMPARE(grid().Row(), 1); // the selection is kept
        QCOMPARE(grid().ColSel(), 4);
    }

    void noColourWhenMinimisedOrWithoutRow() {
        Open({{OutputTypeFile, 1}});
        bool minimised = true;
        // The hook reads the local variable by reference, so setting it to false further down
        // restores the window without a new hook.
        core().IsMinimised = [&] { return minimised; };
        Fake(OutputTypeFile, 1)->StatusCode = 4;
        core().UpdateOutputs(true);
        // The output already has code 4, but a minimised window leaves the row at the 0 it showed
        // after loading.
        QCOMPARE(grid().TextMatrix(1, 3), QString("0"));
        minimised = false;
        // An output added since the last rebuild has no row yet.
        service().AddFileOutput(NewFake(OutputTypeFile, "New"));
        core().UpdateOutputs(true);
        // A run updates existing rows but adds none: the new output takes part without a row, and
        // row 1 still gets its 4.
        QCOMPARE(grid().Rows(), 2);
        QCOMPARE(grid().TextMatrix(1, 3), QString("4"));
    }

    void uploadProgress() {
        Open({{OutputTypeWeb, 1}});
        // The progress is appended to the type name with two decimals. The next rebuild writes the
        // plain name again.
        core().UpdateFTPProgress(1, 45);
        QCOMPARE(grid().TextMatrix(1, 2), QString("Fake(45.00%)"));
        core().UpdateFTPProgress(2, 50); // no such row
        core().UpdateOutputList();
        QCOMPARE(grid().TextMatrix(1, 2), QString("Fake"));
    }

    void addOutput_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("answer"); // ok, cancel, otherclass
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("stored");
        // "0" is the cancelled chooser and the one choice that stores nothing. Any other choice
        // here stores the settings, even when no output comes of it.
        QTest::newRow("chooser cancelled") << "0"
                                           << "ok" << false << false;
        QTest::newRow("properties OK") << "5"
                                       << "ok" << true << true;
        QTest::newRow("properties cancelled") << "5"
                                              << "cancel" << false << true;
        QTest::newRow("another class counts as nothing") << "5"
                                                         << "otherclass" << false << true;
        QTest::newRow("a code without a kind") << "4"
                                               << "ok" << false << true;
    }
    void addOutput() {
        QFETCH(QString, chosen);
        QFETCH(QString, answer);
        QFETCH(bool, added);
        QFETCH(bool, stored);
        Open({{OutputTypeSerial, 2}});
        MarkSettings();
        // Other derives from FakeOutput and reports the right kind, yet it has to be refused. A
        // dynamic_cast to FakeOutput would let it through, so the check has to be for the exact
        // class.
        struct Other : FakeOutput {
            using FakeOutput::FakeOutput;
        };
        win->dialogs.chooser << chosen;
        win->dialogs.properties = [&](qint32 kind, const OutputPtr&) -> OutputPtr {
            if (answer == "cancel")
                return nullptr;
            if (answer == "otherclass")
                return std::make_shared<Other>("Other", &env->journal, kind);
            return NewFake(kind, "Added");
        };
        core().cmdAddOutput_Click();
        QCOMPARE(service().OutputCount(OutputTypeSerial), added ? 3 : 2);
        QCOMPARE(Stored(), stored);
        QCOMPARE(grid().Rows(), added ? 4 : 3);
        // The properties dialog opens only for a code that has a kind: neither "0" nor "4" gets
        // that far.
        QCOMPARE(win->dialogs.shown.contains("properties 5"), chosen == "5");
        if (added) {
            // The new third output starts on element 3, created for it.
            QCOMPARE(core().Controls.UBound(OutputTypeSerial), 3);
            QCOMPARE(Fake(OutputTypeSerial, 3)->Control.data(),
                     static_cast<QObject*>(core().Controls.commSerial(3)));
            // The dialog is given an output to work on even when a new one is being added.
            QVERIFY(win->dialogs.handedIn);
        }
    }

    void firstOutputUsesElementOne() {
        Open({});
        // Element 1 exists before there is any output, so the first HTTP output uses it and the
        // upper bound stays 1. The second output of a kind is the first to need a new element.
        QCOMPARE(core().Controls.UBound(OutputTypeHTTP), 1);
        // The answers are used up in order, one for each click: first an HTTP output, then a file
        // output.
        win->dialogs.chooser << "14"
                             << "3";
        win->dialogs.properties = [&](qint32 kind, const OutputPtr&) {
            return NewFake(kind, "Added");
        };
        core().cmdAddOutput_Click();
        QCOMPARE(core().Controls.UBound(OutputTypeHTTP), 1);
        QCOMPARE(Fake(OutputTypeHTTP, 1)->Control.data(),
                 static_cast<QObject*>(core().Controls.sckHTTP(1)));
        core().cmdAddOutput_Click();
        // A file output is lent the window's own rtfProcessor instead of a numbered element.
        QCOMPARE(Fake(OutputTypeFile, 1)->Control.data(),
                 static_cast<QObject*>(&core().rtfProcessor));
    }

    void editOutput_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("OK") << "ok";
        QTest::newRow("cancel") << "cancel";
    }
    void editOutput() {
        QFETCH(QString, answer);
        Open({{OutputTypeDAB, 1}, {OutputTypeSerial, 2}});
        MarkSettings();
        FakeOutput* old = Fake(OutputTypeSerial, 2);
        // The DAB output has row 1 and the serial outputs have rows 2 and 3, so row 3 is serial
        // output 2.
        grid().SelectWholeRow(3);
        win->dialogs.properties = [&](qint32 kind, const OutputPtr&) -> OutputPtr {
            if (answer == "cancel")
                return nullptr;
            return NewFake(kind, "Edited");
        };
        core().EditOutput();
        QCOMPARE(win->dialogs.shown, QStringList({"properties 5"}));
        QCOMPARE(win->dialogs.handedIn.get(), static_cast<ZNTOutput*>(old));
        FakeOutput* now = Fake(OutputTypeSerial, 2);
        if (answer != "ok") {
            // The selection runs from column 4 back to 0, the reverse of what SelectWholeRow()
            // leaves.
            QCOMPARE(grid().Col(), 4); // the row stays shown selected
            QCOMPARE(grid().ColSel(), 0);
            QCOMPARE(now, old);
            QCOMPARE(old->StopCount, 0);
            // A cancelled edit stores nothing, unlike a cancelled addition, which does.
            QVERIFY(!Stored());
            return;
        }
        QCOMPARE(old->StopCount, 1);
        QCOMPARE(now->Name, QString("Edited"));
        // The new output takes over the number of the old one and with it element 2.
        QCOMPARE(now->Control.data(), static_cast<QObject*>(core().Controls.commSerial(2)));
        QVERIFY(Stored());
        QCOMPARE(grid().TextMatrix(3, 4), now->Name);
    }

    void editOrDeleteWithoutOutput() {
        Open({});
        MarkSettings();
        core().EditOutput();
        QVERIFY(Stored());
        QVERIFY(win->dialogs.shown.isEmpty());
        MarkSettings();
        env->prompter.queueAnswer(PromptAnswer::Yes);
        core().DeleteOutput();
        // The question names the type shown in the current row. Without outputs that is the
        // heading row 0, hence the word "Type".
        QCOMPARE(env->prompter.texts(), QStringList({"Do you want to delete this Type output?"}));
        QCOMPARE(env->prompter.lastMessage().buttons, PromptButtons::YesNo);
        QCOMPARE(env->prompter.lastMessage().icon, PromptIcon::Question);
        // No is the default button.
        QCOMPARE(env->prompter.lastMessage().defaultButton, PromptAnswer::No);
        QVERIFY(Stored());
    }

    void deleteAnswerNo() {
        Open({{OutputTypeSerial, 2}});
        MarkSettings();
        grid().SelectWholeRow(1);
        env->prompter.queueAnswer(PromptAnswer::No);
        core().DeleteOutput();
        QCOMPARE(service().OutputCount(OutputTypeSerial), 2);
        QVERIFY(!Stored());
    }

    void deleteStopsAndMovesLaterOutputs() {
        Open({{OutputTypeSerial, 3}});
        // This reference keeps the removed output alive after the service has dropped it, so that
        // its stop count and its control can still be read below.
        const OutputPtr held = service().SerialOutput(2);
        FakeOutput* removed = Fake(OutputTypeSerial, 2);
        FakeOutput* last = Fake(OutputTypeSerial, 3);
        QCOMPARE(last->Control.data(), static_cast<QObject*>(core().Controls.commSerial(3)));
        grid().SelectWholeRow(2);
        env->prompter.queueAnswer(PromptAnswer::Yes);
        core().DeleteOutput();
        QCOMPARE(env->prompter.texts(), QStringList({"Do you want to delete this Fake output?"}));
        QCOMPARE(service().OutputCount(OutputTypeSerial), 2);
        QCOMPARE(removed->StopCount, 1);
        QVERIFY(!removed->Control);
        // The output behind the deleted one is the same object as before. It moves up to number 2
        // and changes from element 3 to element 2, while element 3 stays without an output.
        QCOMPARE(Fake(OutputTypeSerial, 2), last);
        QCOMPARE(last->Control.data(), static_cast<QObject*>(core().Controls.commSerial(2)));
        QCOMPARE(core().Controls.UBound(OutputTypeSerial), 3); // elements stay
        QCOMPARE(Keys(), QStringList({"5/1", "5/2"}));
        // The stored count is read back with an empty default, so a missing value passes too; what
        // must not remain is the old count of 3.
        QVERIFY(!GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1) + "\\Serial",
                                   "NumberOutputs", "")
                     .startsWith("3"));
    }

    void controlEventsReachOutputs() {
        Open({{OutputTypeSerial, 2}, {OutputTypeDAB, 1}});
        QStringList calls;
        core().MemberCalls.commControl_OnComm = [&](ZNTOutput& output) {
            calls << "comm " + dynamic_cast<FakeOutput&>(output).Name;
        };
        core().MemberCalls.LoginToLumacast = [&](ZNTOutput& output) {
            calls << "login " + dynamic_cast<FakeOutput&>(output).Name;
        };
        emit core().Controls.commSerial(2)->OnComm();
        emit core().Controls.commSerial(1)->OnComm();
        // Elements can outnumber the outputs, as they also do after a deletion. An event from such
        // an element finds no output with its number and must do nothing.
        core().Controls.Ensure(OutputTypeSerial, 4);
        emit core().Controls.commSerial(4)->OnComm(); // no output 4: ignored
        // The code is set without touching the grid, so the 3 compared at the end must have been
        // put there by one of the two events that follow.
        Fake(OutputTypeDAB, 1)->StatusCode = 3;
        emit core().Controls.DABClient(1)->Connected();
        emit core().Controls.DABClient(1)->LoggedOn();
        core().Controls.Ensure(OutputTypeDAB, 2);
        emit core().Controls.DABClient(2)->Connected(); // no output 2: no login
        QCOMPARE(calls, QStringList({"comm Serial2", "comm Serial1", "login DAB1"}));
        QCOMPARE(grid().TextMatrix(1, 3), QString("3"));
    }

    // The serial ports of every window keep the lines a cut text left open
    // in the record the program hands in: those there are and those made
    // later, so an output of another window on the same device ends them.
    void serialPortsKeepTheLinesRecordHandedIn() {
        Open({{OutputTypeSerial, 1}});
        // A port has a line record of its own even before the program hands in a shared one.
        QVERIFY(core().Controls.commSerial(1)->LineRecord());
        kit::Window other(*env, 2);
        const auto program = std::make_shared<SerialLineRecord>();
        core().Controls.ShareSerialLines(program);
        other.core.Controls.ShareSerialLines(program);
        // Called after the sharing, so that the loop also covers ports made later.
        core().Controls.Ensure(OutputTypeSerial, 3);
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(core().Controls.commSerial(n)->LineRecord(), program);
        QCOMPARE(other.core.Controls.commSerial(1)->LineRecord(), program);
    }

    void socketErrorClosesElement() {
        Open({});
        // The probe gets a free port from the system and gives it back at once, which leaves a
        // port number on which nobody listens.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        SocketControl* socket = core().Controls.sckEncoder(1);
        // Connect() reports success although the connection will be refused: the error arrives
        // later through the event loop, hence the wait.
        QVERIFY(socket->Connect("127.0.0.1", closedPort));
        QVERIFY(QTest::qWaitFor([&] { return socket->ErrorNumber() != 0; }, kit::kWaitMs));
        QCOMPARE(socket->State(), int(SocketControl::StateClosed));
    }
};

QTEST_MAIN(OutputsGridTest)
#include "tst_outputsgrid.moc"
