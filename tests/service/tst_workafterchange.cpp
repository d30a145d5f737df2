#include "ServiceWindowTestKit.h"

#include <QtTest>

#include <memory>

// What an output was given when the user changes the outputs through the
// window: Edit OK, a Delete of the output before it (which restarts the
// outputs behind it) and the service settings' OK (which reloads the
// service). The frame cut in flight and the work waiting in the output's
// line go to the output now in its place: a run reads the newest items, a
// pre-cue and a travel flag go out as asked. A deleted output's own work is
// dropped, and the log says so.
class WorkAfterChangeTest : public QObject {
    Q_OBJECT

private:
    enum class Change { Edit, DeleteBefore, DeleteItself, SettingsOk };

    struct Station {
        kit::Environment env;
        std::unique_ptr<kit::Window> win;
        qint32 kind = 0;

        explicit Station(qint32 outputKind) : kind(outputKind) {
            kit::SetText(1, "ServiceName", "Radio One");
            kit::SetNumber(1, "InfoSourceType", 99); // no controller, no file
            kit::SetOutputCount(1, kind, 2);
            win = std::make_unique<kit::Window>(env, 1);
            win->core.Load();
        }
        clsZNTService& Service() { return win->core.ServiceInfo(); }
        FakeOutput* At(int number) {
            return dynamic_cast<FakeOutput*>(Service().Output(kind, number).get());
        }
        // The user's change, made through the window as the user makes it,
        // on output 2 (or output 1, before it).
        void Act(Change change) {
            switch (change) {
            case Change::Edit:
                win->core.grdOutputs.SetRow(2);
                win->dialogs.properties = [this](qint32, const OutputPtr&) {
                    FakeOutputPtr replacement = env.MakeOutput("New", kind);
                    replacement->UpdateNamesItem = true;
                    return replacement;
                };
                win->core.EditOutput();
                break;
            case Change::DeleteBefore:
            case Change::DeleteItself:
                win->core.grdOutputs.SetRow(change == Change::DeleteBefore ? 1 : 2);
                env.prompter.queueAnswer(PromptAnswer::Yes);
                win->core.DeleteOutput();
                break;
            case Change::SettingsOk:
                win->dialogs.settings = [] { return true; };
                win->core.EditProperties();
                break;
            }
        }
    };

    static clsZNTItemInfo NamedItem(const QString& name) {
        clsZNTItemInfo item;
        item.ItemName = name;
        item.ItemType = 1;
        return item;
    }

    // The journal line of the middle step that `work` gives a fake output.
    static QString MiddleOf(const QString& work, const QString& item) {
        if (work == "run")
            return "update " + item;
        if (work == "precue")
            return "script CMD SAE\\r\\n";
        return "travel on";
    }

    static void Ask(clsZNTService& service, const QString& work, qint32 kind) {
        if (work == "run") {
            service.SetCurrentItem(NamedItem("B"));
            service.UpdateOutputType(kind);
        } else if (work == "precue") {
            service.CurrentItemNearEnd();
        } else {
            service.SetTravelFlagActivated();
        }
    }

private slots:
    void workGoesToTheOutputInItsPlace_data() {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("expected");
        const struct {
            const char* label;
            int change;
        } changes[] = {{"edit OK", int(Change::Edit)},
                       {"delete of the output before it", int(Change::DeleteBefore)},
                       {"settings OK", int(Change::SettingsOk)},
                       {"delete of the output itself", int(Change::DeleteItself)}};
        const struct {
            const char* label;
            qint32 kind;
            const char* work;
        } works[] = {{"HTTP run", OutputTypeHTTP, "run"},
                     {"serial run", OutputTypeSerial, "run"},
                     {"encoder pre-cue", OutputTypeEncoder, "precue"},
                     {"serial travel flag", OutputTypeSerial, "travel"}};
        for (const auto& change : changes) {
            for (const auto& work : works) {
                const QString w = work.work;
                const bool deleted = change.change == int(Change::DeleteItself);
                // Cut in flight: the frame goes out again.
                QTest::addRow("%s cut by %s", work.label, change.label)
                    << work.kind << w << true << change.change
                    << (deleted ? QStringList() : QStringList{MiddleOf(w, "B")});
                // Waiting behind a run cut in flight: the run, which reads
                // the newest items, then the work.
                QTest::addRow("%s waiting, %s", work.label, change.label)
                    << work.kind << w << false << change.change
                    << (deleted      ? QStringList()
                        : w == "run" ? QStringList{MiddleOf(w, "B")}
                                     : QStringList{"update A", MiddleOf(w, "B")});
            }
        }
    }
    void workGoesToTheOutputInItsPlace() {
        QFETCH(qint32, kind);
        QFETCH(QString, work);
        QFETCH(bool, cut);
        QFETCH(int, change);
        QFETCH(QStringList, expected);
        Station s(kind);
        clsZNTService& service = s.Service();
        QCOMPARE(service.OutputCount(kind), 2);
        FakeOutput* watched = s.At(2);
        watched->DelayMs = 300;
        watched->UpdateNamesItem = true;
        service.SetCurrentItem(NamedItem("A"));
        if (cut) {
            if (work == "run")
                service.SetCurrentItem(NamedItem("B"));
            Ask(service, work, kind);
            QTRY_VERIFY(s.env.journal.contains(watched->Name + " " + MiddleOf(work, "B")));
        } else {
            service.UpdateOutputType(kind);
            QTRY_VERIFY(s.env.journal.contains(watched->Name + " update A"));
            Ask(service, work, kind);
        }
        QVERIFY(service.Sending());
        const qsizetype before = s.env.journal.size();
        // The names only: a replaced output may be gone once its call ends.
        QStringList names{watched->Name};
        s.Act(Change(change));

        const Change made = Change(change);
        FakeOutput* now =
            made == Change::DeleteItself ? nullptr : s.At(made == Change::DeleteBefore ? 1 : 2);
        if (now) {
            QVERIFY(made == Change::DeleteBefore ? now->Name == names[0] : now->Name != names[0]);
            now->DelayMs = 0;
            now->UpdateNamesItem = true;
            if (now->Name != names[0])
                names << now->Name;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!service.Sending(), kit::kWaitMs);
        QStringList given;
        const QRegularExpression middle("^(update|script|travel on)");
        for (qsizetype i = before; i < s.env.journal.size(); ++i) {
            const QString& line = s.env.journal[i];
            for (const QString& name : names) {
                if (line.startsWith(name + " ") &&
                    middle.match(line.mid(name.size() + 1)).hasMatch())
                    given << line.mid(name.size() + 1);
            }
        }
        QCOMPARE(given, expected);
        if (made == Change::DeleteItself)
            QVERIFY(!s.env.LogLines().filter("the work for it is dropped").isEmpty());
    }
};

QTEST_MAIN(WorkAfterChangeTest)
#include "tst_workafterchange.moc"
