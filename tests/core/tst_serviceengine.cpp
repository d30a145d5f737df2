#include "ServiceTestSupport.h"
#include "core/TimeStamp.h"

#include <QtTest>

#include <memory>
#include <utility>

// The update engine: run order and events, the due rule, the rotating
// counter, the pre-cue and the travel flag, and runs that meet trouble.
class ServiceEngineTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceTestEnvironment> env;
    std::unique_ptr<clsZNTService> service;

    FakeOutputPtr Add(const QString& name, qint32 kind) {
        FakeOutputPtr output = env->MakeOutput(name, kind);
        switch (kind) {
        case OutputTypeDAB:
            service->AddDABOutput(output);
            break;
        case OutputTypeEncoder:
            service->AddEncoderOutput(output);
            break;
        case OutputTypeFile:
            service->AddFileOutput(output);
            break;
        case OutputTypeSerial:
            service->AddSerialOutput(output);
            break;
        case OutputTypeHTTP:
            service->AddHTTPOutput(output);
            break;
        default:
            service->AddWebOutput(output);
            break;
        }
        return output;
    }
    static clsZNTItemInfo NamedItem(const QString& name) {
        clsZNTItemInfo item;
        item.ItemName = name;
        item.ItemType = 1;
        return item;
    }
    // The journal lines that are output events or run events.
    QStringList Events() const {
        QStringList events;
        for (const QString& line : env->journal) {
            if (line.startsWith("run ") || line.startsWith("starting") ||
                line.startsWith("updat") || line.startsWith("finished"))
                events << line;
        }
        return events;
    }

private slots:
    void init() {
        env = std::make_unique<ServiceTestEnvironment>();
        service = std::make_unique<clsZNTService>(env->factory);
        env->RecordEvents(*service);
        service->NumberUpdatesOnServer = 25;
    }
    void cleanup() {
        service.reset();
        env.reset();
    }

    void runOverTwoOutputsOfOneKind() {
        FakeOutputPtr first = Add("F1", OutputTypeFile);
        Add("F2", OutputTypeFile);
        QStringList updatingSeen;
        first->OnCall = [&](FakeOutput&, const QString& member) {
            updatingSeen << member + (service->Updating ? " while updating" : " idle");
        };
        clsZNTItemInfo item;
        item.ItemName = "Song";
        item.Artists = "Band";
        service->SetCurrentItem(item);

        service->UpdateOutputType(OutputTypeFile);

        QCOMPARE(env->journal,
                 QStringList({"run started", "starting 3 1", "F1 prepare", "starting 3 2",
                              "F2 prepare", "updating 3 1", "F1 update", "updated 3 1",
                              "updating 3 2", "F2 update", "updated 3 2", "F1 finish",
                              "finished 3 1", "F2 finish", "finished 3 2", "run finished"}));
        QCOMPARE(updatingSeen, QStringList({"prepare while updating", "update while updating",
                                            "finish while updating"}));
        QVERIFY(!service->Updating);
        QCOMPARE(env->LogLines(),
                 QStringList({"Started ZNTService.UpdateOutputType(3): 'Song' by 'Band'",
                              "Update - Preparing File 1", "Update - Preparing File 2",
                              "Update - Updating File 1", "Update - Updating File 2",
                              "Update - Finishing File 1", "Update - Finishing File 2",
                              "Finished ZNTService.UpdateOutputType(3)"}));
    }

    void dueRule_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("ranBefore");
        QTest::addColumn<int>("sinceMs");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("runs");
        QTest::newRow("exactly the interval: not due") << 10 << true << 10000 << false << false;
        QTest::newRow("more than the interval: due") << 10 << true << 10500 << false << true;
        QTest::newRow("just after a run") << 10 << true << 0 << false << false;
        QTest::newRow("never ran: due at once") << 10 << false << 0 << false << true;
        QTest::newRow("interval 0: never periodic") << 0 << true << 999000 << false << false;
        QTest::newRow("interval 0 never ran") << 0 << false << 0 << false << false;
        QTest::newRow("interval 0: full update runs") << 0 << true << 0 << true << true;
        QTest::newRow("full update ignores the interval") << 10 << true << 0 << true << true;
    }
    void dueRule() {
        QFETCH(int, interval);
        QFETCH(bool, ranBefore);
        QFETCH(int, sinceMs);
        QFETCH(bool, full);
        QFETCH(bool, runs);
        Add("F", OutputTypeFile);
        service->SetOutputUpdateInterval(OutputTypeFile, interval);
        if (ranBefore)
            service->UpdateOutputType(OutputTypeFile);
        env->clock.advanceMs(sinceMs);
        env->journal.clear();
        service->UpdateOutputs(full);
        QCOMPARE(env->journal.contains("F update"), runs);
    }

    void kindWithoutOutputsIsNeverDue() {
        service->SetOutputUpdateInterval(OutputTypeFile, 1);
        env->clock.advanceMs(5000);
        service->UpdateOutputs(false);
        service->UpdateOutputs(true);
        QVERIFY(env->journal.isEmpty());
    }

    void fullUpdateAdvancesTheCounter_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("next");
        QTest::newRow("25 after 24") << 25 << 24 << 25;
        QTest::newRow("wraps after 25") << 25 << 25 << 1;
        QTest::newRow("from the stored default") << 25 << 0 << 1;
        QTest::newRow("length 0 stays 1") << 0 << 1 << 1;
        QTest::newRow("negative length") << -3 << 0 << 1;
        QTest::newRow("largest length") << 32767 << 32767 << 1;
    }
    void fullUpdateAdvancesTheCounter() {
        QFETCH(int, length);
        QFETCH(int, last);
        QFETCH(int, next);
        service->NumberUpdatesOnServer = qint16(length);
        service->LastUpdateOnServerIndex = qint16(last);
        service->UpdateOutputs(true);
        QCOMPARE(int(service->LastUpdateOnServerIndex), next);
        // Without outputs: the log line and the counter, no event.
        QVERIFY(env->journal.isEmpty());
        QVERIFY(env->LogLines().contains("Doing FULL Update"));
        service->UpdateOutputs(false);
        QCOMPARE(int(service->LastUpdateOnServerIndex), next);
    }

    void fullUpdateRunsEachKindInCodeOrder() {
        Add("W", OutputTypeWeb);
        Add("H", OutputTypeHTTP);
        Add("S", OutputTypeSerial);
        Add("F", OutputTypeFile);
        Add("E", OutputTypeEncoder);
        Add("D", OutputTypeDAB);
        service->UpdateOutputs(true);
        QStringList order;
        for (const QString& line : env->journal) {
            if (line.startsWith("run") || line.endsWith(" update"))
                order << line;
        }
        QCOMPARE(order,
                 QStringList({"run started", "D update", "run finished", "run started", "E update",
                              "run finished", "run started", "F update", "run finished",
                              "run started", "S update", "run finished", "run started", "H update",
                              "run finished", "run started", "W update", "run finished"}));
    }

    void runOfCodeWithoutList_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("runs");
        QTest::newRow("RDS") << 4 << true;
        QTest::newRow("unused 7") << 7 << true;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("16") << 16 << false;
    }
    void runOfCodeWithoutList() {
        QFETCH(int, code);
        QFETCH(bool, runs);
        Add("F", OutputTypeFile);
        bool updatingDuringRun = false;
        connect(service.get(), &clsZNTService::UpdateStarted,
                [&] { updatingDuringRun = service->Updating; });
        service->UpdateOutputType(code);
        QCOMPARE(env->journal, runs ? QStringList({"run started", "run finished"}) : QStringList());
        QCOMPARE(updatingDuringRun, runs);
        QVERIFY(!service->Updating);
        const QStringList expectedLog =
            runs ? QStringList(
                       {QStringLiteral("Started ZNTService.UpdateOutputType(%1): '' by ''")
                            .arg(code),
                        QStringLiteral("Finished ZNTService.UpdateOutputType(%1)").arg(code)})
                 : QStringList();
        QCOMPARE(env->LogLines(), expectedLog);
    }

    // Runs of different kinds overlap: the line that ends a run names its
    // kind, as the line that starts it does.
    void overlappingRunsNameTheKindTheyFinish() {
        FakeOutputPtr encoder = Add("E", OutputTypeEncoder);
        Add("F", OutputTypeFile);
        encoder->DelayMs = 100;
        service->UpdateOutputs(true);
        QTRY_VERIFY(!service->Sending());
        QCOMPARE(env->LogLines().filter("ZNTService.UpdateOutputType"),
                 QStringList({"Started ZNTService.UpdateOutputType(2): '' by ''",
                              "Started ZNTService.UpdateOutputType(3): '' by ''",
                              "Finished ZNTService.UpdateOutputType(3)",
                              "Finished ZNTService.UpdateOutputType(2)"}));
    }

    void preCueSendsToEncodersThenSerials() {
        Add("S", OutputTypeSerial);
        Add("E", OutputTypeEncoder);
        Add("F", OutputTypeFile);
        service->CurrentItemNearEnd();
        QCOMPARE(env->journal,
                 QStringList({"starting 2 1", "E prepare", "updating 2 1", "E script CMD SAE\\r\\n",
                              "updated 2 1", "E finish", "finished 2 1", "starting 5 1",
                              "S prepare", "updating 5 1", "S send SAE\\r\\n", "updated 5 1",
                              "S finish", "finished 5 1"}));
        QCOMPARE(env->LogLines(),
                 QStringList({"PreCue - Preparing Encoder 1", "PreCue - Updating Encoder 1",
                              "PreCue - Finishing Encoder 1", "PreCue - Preparing Serial 1",
                              "PreCue - Updating Serial 1", "PreCue - Finishing Serial 1"}));
    }

    void preCueWithoutEncoderOrSerialDoesNothing() {
        Add("F", OutputTypeFile);
        Add("W", OutputTypeWeb);
        service->CurrentItemNearEnd();
        QVERIFY(env->journal.isEmpty());
        QVERIFY(env->LogLines().isEmpty());
    }

    void travelFlagCycle() {
        Add("S1", OutputTypeSerial);
        Add("S2", OutputTypeSerial);
        Add("F", OutputTypeFile);

        service->SetTravelFlagActivated();
        const double raised = DateTimeValue(env->clock.now());
        QCOMPARE(service->TravelFlagActivated, raised);
        QVERIFY(!service->TravelFlagDeactivatePending);
        // Each serial output is told in a frame of its own, so that a held
        // line holds its own output only.
        QCOMPARE(env->journal,
                 QStringList({"starting 5 1", "S1 prepare", "updating 5 1", "S1 travel on",
                              "updated 5 1", "S1 finish", "finished 5 1", "starting 5 2",
                              "S2 prepare", "updating 5 2", "S2 travel on", "updated 5 2",
                              "S2 finish", "finished 5 2"}));
        QVERIFY(env->LogLines().contains("Update - Updating Serial 2"));

        // The window marks a clear as pending; a new travel item re-stamps
        // the flag and ends the pending state.
        service->TravelFlagDeactivatePending = true;
        env->clock.advanceMs(30000);
        service->SetTravelFlagActivated();
        QVERIFY(service->TravelFlagActivated > raised);
        QVERIFY(!service->TravelFlagDeactivatePending);

        service->TravelFlagDeactivatePending = true;
        env->journal.clear();
        service->SetTravelFlagCleared();
        QCOMPARE(service->TravelFlagActivated, 0.0);
        QVERIFY(!service->TravelFlagDeactivatePending);
        QCOMPARE(env->journal.filter(" travel "), QStringList({"S1 travel off", "S2 travel off"}));
        QVERIFY(!env->journal.contains("F prepare"));
        QVERIFY(!env->journal.contains("run started"));
    }

    // A handler acting in the middle of a run over outputs A and B.
    void outputsChangedDuringRun_data() {
        QTest::addColumn<QString>("trigger"); // "<output> <member>"
        QTest::addColumn<int>("action");      // 0 remove A, 1 remove B, 2 close the service
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("A removes itself while updating")
            << "A update" << 0
            << QStringList({"run started", "starting 3 1", "A prepare", "starting 3 2", "B prepare",
                            "updating 3 1", "A update", "updating 3 1", "B update", "updated 3 1",
                            "B finish", "finished 3 1", "run finished"});
        QTest::newRow("B removed while A prepares")
            << "A prepare" << 1
            << QStringList({"run started", "starting 3 1", "A prepare", "updating 3 1", "A update",
                            "updated 3 1", "A finish", "finished 3 1", "run finished"});
        QTest::newRow("B removed while A finishes")
            << "A finish" << 1
            << QStringList({"run started", "starting 3 1", "A prepare", "starting 3 2", "B prepare",
                            "updating 3 1", "A update", "updated 3 1", "updating 3 2", "B update",
                            "updated 3 2", "A finish", "finished 3 1", "run finished"});
        QTest::newRow("B removed when its update is announced")
            << "updating 3 2" << 1
            << QStringList({"run started", "starting 3 1", "A prepare", "starting 3 2", "B prepare",
                            "updating 3 1", "A update", "updated 3 1", "updating 3 2", "A finish",
                            "finished 3 1", "run finished"});
        QTest::newRow("A removed when its start is announced")
            << "starting 3 1" << 0
            << QStringList({"run started", "starting 3 1", "starting 3 1", "B prepare",
                            "updating 3 1", "B update", "updated 3 1", "B finish", "finished 3 1",
                            "run finished"});
        QTest::newRow("service closed while A updates")
            << "A update" << 2
            << QStringList({"run started", "starting 3 1", "A prepare", "starting 3 2", "B prepare",
                            "updating 3 1", "A update", "A stop", "B stop", "closed",
                            "run finished"});
    }
    void outputsChangedDuringRun() {
        QFETCH(QString, trigger);
        QFETCH(int, action);
        QFETCH(QStringList, expected);
        service->SetServiceNumber(1);
        env->journal.clear();
        // The service holds the only references, so a removed output lives
        // only as long as the run keeps it.
        std::weak_ptr<FakeOutput> a = Add("A", OutputTypeFile);
        std::weak_ptr<FakeOutput> b = Add("B", OutputTypeFile);
        bool acted = false;
        const auto act = [&](const QString& what) {
            if (what != trigger || acted)
                return;
            acted = true;
            if (action == 0)
                service->RemoveFileOutput(1);
            else if (action == 1)
                service->RemoveFileOutput(2);
            else
                service->SetServiceNumber(0);
        };
        a.lock()->OnCall = [&](FakeOutput& self, const QString& member) {
            act(self.Name + " " + member);
        };
        connect(service.get(), &clsZNTService::OutputUpdateStarting,
                [&](qint32 k, qint16 n) { act(QStringLiteral("starting %1 %2").arg(k).arg(n)); });
        connect(service.get(), &clsZNTService::OutputUpdateUpdating,
                [&](qint32 k, qint16 n) { act(QStringLiteral("updating %1 %2").arg(k).arg(n)); });
        // The hooks use this function's locals: the service goes first.
        const auto closeFirst = qScopeGuard([&] { service.reset(); });
        service->UpdateOutputType(OutputTypeFile);
        QCOMPARE(env->journal, expected);
        QVERIFY(!service->Updating);
        QCOMPARE(a.expired(), action != 1);
        QCOMPARE(b.expired(), action != 0);
    }

    void failingOutputDoesNotStopTheRun_data() {
        QTest::addColumn<QString>("member");
        QTest::newRow("prepare") << "prepare";
        QTest::newRow("update") << "update";
        QTest::newRow("finish") << "finish";
    }
    void failingOutputDoesNotStopTheRun() {
        QFETCH(QString, member);
        FakeOutputPtr a = Add("A", OutputTypeWeb);
        Add("B", OutputTypeWeb);
        a->FailIn = member;
        service->UpdateOutputs(true);
        QVERIFY(env->journal.contains("B " + member));
        QVERIFY(env->journal.contains("B finish"));
        QCOMPARE(env->journal.last(), QString("run finished"));
        QVERIFY(!service->Updating);
        QVERIFY(env->LogLines().contains("Output failed: Web 1: fake output failure"));
        // The next run goes ahead as usual.
        a->FailIn.clear();
        env->journal.clear();
        service->UpdateOutputs(true);
        QCOMPARE(env->journal.count("run started"), 1);
        QCOMPARE(env->journal.last(), QString("run finished"));
    }

    // A request made by a handler while an output is in the middle of a run
    // never nests on that output: a run of the same kind joins the run in
    // progress, and the output is given one more frame after its current
    // one, however often it was asked, reading the newest items then.
    // Other kinds' outputs are served at once.
    void requestDuringRunJoinsIt_data() {
        QTest::addColumn<int>("request"); // 0 push, 1 full push, 2 kind run
        QTest::addColumn<int>("fileFrames");
        QTest::addColumn<int>("serialUpdates");
        QTest::addColumn<int>("counter");
        QTest::newRow("push: nothing due yet") << 0 << 1 << 1 << 1;
        QTest::newRow("full push") << 1 << 2 << 3 << 3;
        QTest::newRow("kind run") << 2 << 2 << 1 << 1;
    }
    void requestDuringRunJoinsIt() {
        QFETCH(int, request);
        QFETCH(int, fileFrames);
        QFETCH(int, serialUpdates);
        QFETCH(int, counter);
        FakeOutputPtr file = Add("F", OutputTypeFile);
        Add("S", OutputTypeSerial);
        service->SetOutputUpdateInterval(OutputTypeFile, 10);
        int asked = 0;
        int fileRuns = 0;
        connect(service.get(), &clsZNTService::UpdateFinished, this, [&] {
            if (!env->journal.filter(QRegularExpression("^F ")).isEmpty())
                ++fileRuns;
        });
        file->OnCall = [&](FakeOutput&, const QString& member) {
            if (member != "update" || asked++ > 0)
                return;
            // Asked twice: still one more frame.
            for (int i = 0; i < 2; ++i) {
                switch (request) {
                case 0:
                    service->UpdateOutputs(false);
                    break;
                case 1:
                    service->UpdateOutputs(true);
                    break;
                default:
                    service->UpdateOutputType(OutputTypeFile);
                    break;
                }
            }
        };
        service->UpdateOutputs(true);
        QTRY_VERIFY(!service->Sending());

        QStringList frames;
        for (int i = 0; i < fileFrames; ++i)
            frames << "F prepare"
                   << "F update"
                   << "F finish";
        QCOMPARE(env->journal.filter(QRegularExpression("^F ")), frames);
        QCOMPARE(env->journal.count("S update"), serialUpdates);
        QCOMPARE(int(service->LastUpdateOnServerIndex), counter);
        QVERIFY(!service->Updating);
    }

    // A travel flag or pre-cue asked for in the middle of a run goes out at
    // once on the outputs that are free, and waits in the line of an output
    // that is in the middle of its frame (serial for the travel flag,
    // encoder and serial for the pre-cue) until that frame has ended. What
    // waits stays bounded: pre-cues of one item that wait together go out
    // once, a newer item drops them, and travel-flag changes that cancel out
    // before either went out are dropped. "asked" marks the moment the
    // waiting output's call goes on.
    // A travel-flag change keeps the items as they stood for a text formed
    // later; that copy is no service, and its end writes no close.
    void travelChangeWritesNoClose_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("logged");
        const QStringList serialFrame{"Update - Preparing Serial 1", "Update - Updating Serial 1",
                                      "Update - Finishing Serial 1"};
        QTest::newRow("raised") << "raise" << serialFrame;
        QTest::newRow("lowered") << "lower" << serialFrame;
        QTest::newRow("texts formed, never sent") << "form" << QStringList();
    }
    void travelChangeWritesNoClose() {
        QFETCH(QString, change);
        QFETCH(QStringList, logged);
        Add("S", OutputTypeSerial);
        env->ClearLog();
        if (change == "raise")
            service->SetTravelFlagActivated();
        else if (change == "lower")
            service->SetTravelFlagCleared();
        else
            service->FormTravelTexts(true);
        QTRY_VERIFY(!service->Sending());
        QCOMPARE(env->LogLines(), logged);
    }

    void travelAndPreCueDuringRun_data() {
        QTest::addColumn<qint32>("waitingKind");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("expected");
        const QString sae = "SAE\\r\\n";
        const QStringList encoderPreCue = {"E script CMD " + sae, "E finish"};
        const QStringList serialPreCue = {"S send " + sae, "S finish"};
        QTest::newRow("travel during a File call: at once")
            << qint32(OutputTypeFile) << QStringList({"on"})
            << QStringList({"F update", "S travel on", "S finish", "asked", "F finish"});
        QTest::newRow("two travel states during a File call: both at once")
            << qint32(OutputTypeFile) << QStringList({"on", "off"})
            << QStringList({"F update", "S travel on", "S finish", "S travel off", "S finish",
                            "asked", "F finish"});
        QTest::newRow("travel during an encoder call: at once")
            << qint32(OutputTypeEncoder) << QStringList({"on"})
            << QStringList({"E update", "S travel on", "S finish", "asked", "E finish"});
        QTest::newRow("travel during the serial output's run: after it")
            << qint32(OutputTypeSerial) << QStringList({"on"})
            << QStringList({"S update", "asked", "S finish", "S travel on", "S finish"});
        QTest::newRow("two travel states during the serial output's run: both, in order")
            << qint32(OutputTypeSerial) << QStringList({"on", "off"})
            << QStringList({"S update", "asked", "S finish", "S travel on", "S finish",
                            "S travel off", "S finish"});
        QTest::newRow("two pre-cues during a File call: two, at once")
            << qint32(OutputTypeFile) << QStringList({"precue", "precue"})
            << QStringList({"F update"}) + encoderPreCue + serialPreCue + encoderPreCue +
                   serialPreCue + QStringList({"asked", "F finish"});
        QTest::newRow("raised, lowered, raised during the serial output's run: raised once")
            << qint32(OutputTypeSerial) << QStringList({"on", "off", "on"})
            << QStringList({"S update", "asked", "S finish", "S travel on", "S finish"});
        QTest::newRow("a thousand changes during the serial output's run: the last two")
            << qint32(OutputTypeSerial) << QStringList(500, "on,off").join(',').split(',')
            << QStringList({"S update", "asked", "S finish", "S travel on", "S finish",
                            "S travel off", "S finish"});
        QTest::newRow("raised twice during the serial output's run: once")
            << qint32(OutputTypeSerial) << QStringList({"on", "on"})
            << QStringList({"S update", "asked", "S finish", "S travel on", "S finish"});
        // The serial output is free: it takes each pre-cue at once.
        QTest::newRow("two pre-cues during an encoder run: the encoder once, after it")
            << qint32(OutputTypeEncoder) << QStringList({"precue", "precue"})
            << QStringList({"E update"}) + serialPreCue + serialPreCue +
                   QStringList({"asked", "E finish"}) + encoderPreCue;
        QStringList thousand = {"E update"};
        for (int i = 0; i < 1000; ++i)
            thousand += serialPreCue;
        QTest::newRow("a thousand pre-cues during an encoder run: the encoder once, after it")
            << qint32(OutputTypeEncoder) << QStringList(1000, "precue")
            << thousand + QStringList({"asked", "E finish"}) + encoderPreCue;
        QTest::newRow("pre-cue during an encoder run, then a newer item: dropped there")
            << qint32(OutputTypeEncoder) << QStringList({"precue", "item"})
            << QStringList({"E update"}) + serialPreCue + QStringList({"asked", "E finish"});
        QTest::newRow("pre-cue, newer item, pre-cue during an encoder run: the newer one")
            << qint32(OutputTypeEncoder) << QStringList({"precue", "item", "precue"})
            << QStringList({"E update"}) + serialPreCue + serialPreCue +
                   QStringList({"asked", "E finish"}) + encoderPreCue;
        QTest::newRow("pre-cue during a serial run, then a newer item: the encoder only")
            << qint32(OutputTypeSerial) << QStringList({"precue", "item"})
            << QStringList({"S update"}) + encoderPreCue + QStringList({"asked", "S finish"});
        QTest::newRow("pre-cue during a serial run: the encoder at once, the serial after it")
            << qint32(OutputTypeSerial) << QStringList({"precue"})
            << QStringList({"S update"}) + encoderPreCue + QStringList({"asked", "S finish"}) +
                   serialPreCue;
    }
    void travelAndPreCueDuringRun() {
        QFETCH(qint32, waitingKind);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, expected);
        FakeOutputPtr waiting;
        for (const FakeOutputPtr& output :
             {Add("E", OutputTypeEncoder), Add("S", OutputTypeSerial), Add("F", OutputTypeFile)}) {
            if (output->Kind == waitingKind)
                waiting = output;
        }
        QVERIFY(waiting);
        bool asked = false;
        waiting->OnCall = [&](FakeOutput&, const QString& member) {
            if (member != "update" || std::exchange(asked, true))
                return;
            for (const QString& request : requests) {
                if (request == "on")
                    service->SetTravelFlagActivated();
                else if (request == "off")
                    service->SetTravelFlagCleared();
                else if (request == "item")
                    service->SetCurrentItem(NamedItem("Newer"));
                else
                    service->CurrentItemNearEnd();
            }
            env->journal << "asked";
        };

        service->UpdateOutputType(waitingKind);
        QTRY_VERIFY(!service->Sending());

        QStringList seen;
        for (const QString& line : env->journal) {
            if (line.endsWith(" update") || line.endsWith(" finish") || line == "asked" ||
                line.contains("travel") || line.contains("SAE"))
                seen << line;
        }
        QCOMPARE(seen, expected);
    }

    // One output, one job at a time: the encoder's run goes out beside the
    // DAB output's wait, and a pre-cue asked for meanwhile waits until the
    // run's last call on the encoder has ended; the two frames never share
    // the encoder (its one connection).
    void runWaitsForTheEncodersPreCue() {
        FakeOutputPtr dab = Add("D", OutputTypeDAB);
        FakeOutputPtr encoder = Add("E", OutputTypeEncoder);
        dab->DelayMs = 100;
        encoder->DelayMs = 100;
        dab->OnCall = [&](FakeOutput&, const QString& member) {
            if (member == "update")
                service->CurrentItemNearEnd();
        };
        service->UpdateOutputs(true);
        QTRY_VERIFY_WITH_TIMEOUT(!service->Sending(), 10000);
        QCOMPARE(env->journal.filter(QRegularExpression("^E ")),
                 QStringList({"E prepare", "E update", "E finish", "E prepare",
                              "E script CMD SAE\\r\\n", "E finish"}));
    }

    // An output that joins the list while a run is under way (Edit OK, a
    // reload) is never given the middle step or the finish of a run whose
    // preparation it missed: it takes part from the next run, or, put in
    // the place of an output whose frame was cut, is given the whole frame.
    void outputReplacedDuringARunGetsNoUpdateWithoutPrepare_data() {
        QTest::addColumn<int>("replaced"); // 1: the waiting output, 2: the next one
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the output that waits")
            << 1 << QStringList({"N prepare", "N update", "N finish"});
        QTest::newRow("the output after it") << 2 << QStringList();
    }
    void outputReplacedDuringARunGetsNoUpdateWithoutPrepare() {
        QFETCH(int, replaced);
        QFETCH(QStringList, expected);
        FakeOutputPtr a = Add("A", OutputTypeHTTP);
        Add("B", OutputTypeHTTP);
        a->DelayMs = 100;
        FakeOutputPtr replacement = env->MakeOutput("N", OutputTypeHTTP);
        bool done = false;
        a->OnCall = [&](FakeOutput&, const QString& member) {
            if (member == "prepare" && !std::exchange(done, true))
                service->SetHTTPOutput(qint16(replaced), replacement);
        };
        service->UpdateOutputType(OutputTypeHTTP);
        QTRY_VERIFY(!service->Sending());
        QCOMPARE(env->journal.filter(QRegularExpression("^N ")), expected);
        env->journal.clear();
        service->UpdateOutputType(OutputTypeHTTP);
        QTRY_VERIFY(!service->Sending());
        QCOMPARE(env->journal.filter(QRegularExpression("^N ")),
                 QStringList({"N prepare", "N update", "N finish"}));
    }

    // Once the program's close has begun, a run calls no further output.
    void closingRunCallsNoFurtherOutput() {
        FakeOutputPtr a = Add("A", OutputTypeHTTP);
        Add("B", OutputTypeHTTP);
        a->OnCall = [&](FakeOutput&, const QString& member) {
            if (member == "prepare")
                CancelAllWaits();
        };
        service->UpdateOutputType(OutputTypeHTTP);
        QTRY_VERIFY(!service->Sending());
        AllowWaits();
        QCOMPARE(env->journal.filter(QRegularExpression("^[AB] ")), QStringList({"A prepare"}));
    }

    // Every send counts as one in progress, the travel flag and the pre-cue
    // too, though they leave Updating alone; the end of the last one is
    // signalled once.
    void sendsInProgress_data() {
        QTest::addColumn<int>("send"); // 0 update run, 1 pre-cue, 2 travel flag
        QTest::addColumn<bool>("updating");
        QTest::newRow("update run") << 0 << true;
        QTest::newRow("pre-cue") << 1 << false;
        QTest::newRow("travel flag") << 2 << false;
    }
    void sendsInProgress() {
        QFETCH(int, send);
        QFETCH(bool, updating);
        FakeOutputPtr serial = Add("S", OutputTypeSerial);
        QStringList seen;
        serial->OnCall = [&](FakeOutput&, const QString& member) {
            if (member == "prepare")
                seen << QString("sending %1, updating %2")
                            .arg(service->Sending())
                            .arg(service->Updating);
        };
        int ended = 0;
        connect(service.get(), &clsZNTService::SendsEnded, this, [&] {
            seen << QString("ended, sending %1").arg(service->Sending());
            ++ended;
        });
        if (send == 0)
            service->UpdateOutputType(OutputTypeSerial);
        else if (send == 1)
            service->CurrentItemNearEnd();
        else
            service->SetTravelFlagActivated();
        QCOMPARE(seen, QStringList({QString("sending 1, updating %1").arg(int(updating)),
                                    "ended, sending 0"}));
        QCOMPARE(ended, 1);
    }

    // A peer marked silent in a kind's run is skipped for the rest of that
    // run only: the kind's next run tries it again, also while a run of
    // another kind goes on; that kind's own mark stays for its own run.
    void silentPeerMarkLastsItsKindsRun() {
        FakeOutputPtr encoder = Add("E", OutputTypeEncoder);
        FakeOutputPtr web = Add("W", OutputTypeWeb);
        encoder->DelayMs = 200;
        const QString peer = "127.0.0.1:21";
        QStringList seen;
        encoder->OnCall = [&](FakeOutput&, const QString& member) {
            if (member == "prepare")
                service->MarkSilentPeer(OutputTypeEncoder, peer, "no answer");
            else if (member == "finish")
                seen << "E finds " + service->SilentPeerCause(OutputTypeEncoder, peer);
        };
        web->OnCall = [&](FakeOutput&, const QString& member) {
            if (member != "update")
                return;
            seen << "W finds " + service->SilentPeerCause(OutputTypeWeb, peer);
            service->MarkSilentPeer(OutputTypeWeb, peer, "no greeting");
        };
        service->UpdateOutputs(true);
        service->UpdateOutputType(OutputTypeWeb);
        // The case holds only while the encoder's run was in progress.
        QVERIFY(!env->journal.contains("E finish"));
        QTRY_VERIFY(!service->Sending());
        QCOMPARE(seen, QStringList({"W finds ", "W finds ", "E finds no answer"}));
    }

    // A send waits on the event loop: the run holds nobody meanwhile. A
    // travel flag asked for while another kind's output waits goes out at
    // once beside the run, and the run goes on when the wait ends.
    void travelFlagGoesOutBesideAWaitingRun() {
        FakeOutputPtr dab = Add("D", OutputTypeDAB);
        Add("S", OutputTypeSerial);
        dab->DelayMs = 200;
        bool asked = false;
        dab->OnCall = [&](FakeOutput&, const QString& member) {
            if (member == "update" && !asked) {
                asked = true;
                QTimer::singleShot(50, service.get(), [&] { service->SetTravelFlagActivated(); });
            }
        };
        service->UpdateOutputType(OutputTypeDAB);
        QVERIFY(service->Sending());
        QVERIFY(!env->journal.contains("D finish"));
        QTRY_VERIFY(!service->Sending());
        const int travel = int(env->journal.indexOf("S travel on"));
        QVERIFY(travel >= 0);
        QVERIFY(travel < env->journal.indexOf("D finish"));
        QCOMPARE(env->journal.last(), QString("run finished"));
    }

    // An output deleted while its call waits ends that call on what it owns
    // and is not called again, and the run raises no event for it; the
    // other output, waiting beside it, gets its three calls.
    void outputsRemovedWhileARunWaits_data() {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("removedCalls");
        QTest::addColumn<QString>("kept");
        QTest::newRow("the first output") << "A" << QStringList{"A prepare"} << "B";
        QTest::newRow("the next output") << "B" << QStringList{"B prepare"} << "A";
    }
    void outputsRemovedWhileARunWaits() {
        QFETCH(QString, removed);
        QFETCH(QStringList, removedCalls);
        QFETCH(QString, kept);
        FakeOutputPtr a = Add("A", OutputTypeHTTP);
        FakeOutputPtr b = Add("B", OutputTypeHTTP);
        a->DelayMs = 150;
        b->DelayMs = 150;
        QTimer::singleShot(50, service.get(),
                           [&] { service->RemoveHTTPOutput(removed == "A" ? 1 : 2); });
        service->UpdateOutputType(OutputTypeHTTP);
        QTRY_VERIFY(!service->Sending());
        QStringList calls;
        for (const QString& line : env->journal) {
            if (line.startsWith(removed + " "))
                calls << line;
        }
        QCOMPARE(calls, removedCalls);
        for (const QString member : {" prepare", " update", " finish"})
            QVERIFY(env->journal.contains(kept + member));
        QCOMPARE(env->journal.last(), QString("run finished"));
        // Each output's events carry its number at the moment they are raised.
        QVERIFY(!env->journal.contains("finished 14 2"));
    }

    // A service destroyed while an output's send waits: the send ends on
    // what it owns, and nothing of the service is touched again.
    void serviceDestroyedWhileAnOutputWaits() {
        FakeOutputPtr a = Add("A", OutputTypeWeb);
        FakeOutputPtr b = Add("B", OutputTypeWeb);
        a->DelayMs = 150;
        b->DelayMs = 150;
        QPointer<clsZNTService> watched = service.get();
        watched->UpdateOutputs(true);
        QVERIFY(watched->Sending());
        QTimer::singleShot(30, this, [&] { service.reset(); });
        QTRY_VERIFY(!watched);
        QTest::qWait(300);
        QVERIFY(!env->journal.contains("A update"));
        QVERIFY(!env->journal.contains("B update"));
        QVERIFY(!env->journal.contains("run finished"));
    }

    // A travel send that ends the service (or changes the serial list)
    // before it first waits: the rest of the outputs are looked at afresh,
    // and nothing of a destroyed service is touched.
    void listChangedDuringATravelSend_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("service destroyed") << "destroy" << QStringList({"S1 travel on"});
        QTest::newRow("output added") << "add" << QStringList({"S1 travel on", "S2 travel on"});
        QTest::newRow("next output removed") << "remove" << QStringList({"S1 travel on"});
    }
    void listChangedDuringATravelSend() {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        FakeOutputPtr first = Add("S1", OutputTypeSerial);
        Add("S2", OutputTypeSerial);
        first->OnCall = [&](FakeOutput&, const QString& member) {
            if (member != "travel on")
                return;
            if (change == "destroy")
                service.reset();
            else if (change == "add")
                Add("S3", OutputTypeSerial);
            else
                service->RemoveSerialOutput(2);
        };
        QPointer<clsZNTService> watched = service.get();
        watched->SetTravelFlagActivated();
        QTRY_VERIFY(!watched || !watched->Sending());
        QCOMPARE(env->journal.filter(" travel "), expected);
    }

    void serviceDestroyedDuringRun() {
        FakeOutputPtr a = Add("A", OutputTypeDAB);
        Add("B", OutputTypeDAB);
        a->OnCall = [&](FakeOutput&, const QString& member) {
            if (member == "update")
                service.reset();
        };
        QPointer<clsZNTService> watched = service.get();
        watched->UpdateOutputs(true);
        QVERIFY(!watched);
        QVERIFY(!env->journal.contains("B update"));
        QVERIFY(!env->journal.contains("run finished"));
    }
    // A pre-cue or travel text that waits for its turn on an output that is
    // replaced meanwhile (Edit OK) goes to the output now in its place; a
    // travel text is formed in the new output's format from the items as
    // they stood when the flag changed.
    void waitingTextGoesToTheReplacement_data() {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pre-cue, encoder") << qint32(OutputTypeEncoder) << "precue"
                                          << "New script CMD SAE\\r\\n";
        QTest::newRow("pre-cue, serial") << qint32(OutputTypeSerial) << "precue"
                                         << "New send SAE\\r\\n";
        QTest::newRow("travel flag raised") << qint32(OutputTypeSerial) << "on"
                                            << "New travel on Old";
        QTest::newRow("travel flag lowered") << qint32(OutputTypeSerial) << "off"
                                             << "New travel off Old";
    }
    void waitingTextGoesToTheReplacement() {
        QFETCH(qint32, kind);
        QFETCH(QString, request);
        QFETCH(QString, expected);
        FakeOutputPtr held = Add("Held", kind);
        service->SetCurrentItem(NamedItem("Old"));
        FakeOutputPtr replacement = env->MakeOutput("New", kind);
        replacement->TravelTextNamesItem = true;
        held->DelayMs = 100;
        bool asked = false;
        held->OnCall = [&](FakeOutput&, const QString& member) {
            if (member != "update" || std::exchange(asked, true))
                return;
            if (request == "precue") {
                service->CurrentItemNearEnd();
            } else {
                if (request == "on")
                    service->SetTravelFlagActivated();
                else
                    service->SetTravelFlagCleared();
                // An item stored after the flag changed is not in its text.
                if (kind == OutputTypeSerial)
                    service->SetCurrentItem(NamedItem("Newer"));
            }
            if (kind == OutputTypeEncoder)
                service->SetEncoderOutput(1, replacement);
            else
                service->SetSerialOutput(1, replacement);
        };
        service->UpdateOutputType(kind);
        QTRY_VERIFY(!service->Sending());
        QCOMPARE(env->journal.filter(QRegularExpression("^(Held|New) (script|send|travel)")),
                 QStringList({expected}));
        // It goes out at once, not after the replaced output's slow call.
        QVERIFY(env->journal.indexOf(expected) < env->journal.indexOf("run finished"));
    }

    // No output waits for another output's peer: while the encoder's first
    // call waits, the File output is given every item and the serial
    // output every pre-cue at once, and each push is handed out at once.
    // The encoder's line holds what its peer has not yet been given: one
    // more frame, which reads the newest item, and the newest item's
    // pre-cue (those of the items before it are dropped there).
    void deadPeerHoldsItsOwnOutputOnly_data() {
        QTest::addColumn<int>("items");
        QTest::newRow("three items") << 3;
        QTest::newRow("a thousand items") << 1000;
    }
    void deadPeerHoldsItsOwnOutputOnly() {
        QFETCH(int, items);
        FakeOutputPtr encoder = Add("E", OutputTypeEncoder);
        FakeOutputPtr file = Add("F", OutputTypeFile);
        Add("S", OutputTypeSerial);
        encoder->DelayMs = 300;
        QStringList published;
        const auto record = [&](FakeOutput& self, const QString& member) {
            if (member == "update")
                published << self.Name + " " + service->CurrentItem()->ItemName;
        };
        encoder->OnCall = record;
        file->OnCall = record;
        int handedOut = 0;
        connect(service.get(), &clsZNTService::RunsHandedOut, this, [&] { ++handedOut; });
        QStringList expectedFile;
        for (int i = 1; i <= items; ++i) {
            const QString name = QStringLiteral("Item%1").arg(i);
            service->SetCurrentItem(NamedItem(name));
            service->UpdateOutputs(true);
            service->CurrentItemNearEnd();
            expectedFile << "F " + name;
        }
        QCOMPARE(published.filter(QRegularExpression("^F ")), expectedFile);
        QCOMPARE(int(env->journal.count("S send SAE\\r\\n")), items);
        QCOMPARE(handedOut, items);
        QVERIFY(service->Updating); // the encoder's run is still in progress
        QVERIFY(!env->journal.contains("E update"));

        QTRY_VERIFY_WITH_TIMEOUT(!service->Sending(), 10000);
        const QString newest = QStringLiteral("E Item%1").arg(items);
        QCOMPARE(published.filter(QRegularExpression("^E ")), QStringList({newest, newest}));
        QCOMPARE(env->journal.count("E script CMD SAE\\r\\n"), 1);
        QVERIFY(!service->Updating);
    }

    // "dropped" is written only for a pre-cue whose call was skipped: one
    // that went out in full is not, when a newer item follows.
    void droppedPreCueIsLoggedOnlyWhenACallIsSkipped_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("sent");
        QTest::newRow("went out in full") << "after" << true;
        QTest::newRow("waiting behind a run") << "waiting" << false;
        QTest::newRow("prepared, not yet sent") << "prepared" << false;
    }
    void droppedPreCueIsLoggedOnlyWhenACallIsSkipped() {
        QFETCH(QString, when);
        QFETCH(bool, sent);
        FakeOutputPtr encoder = Add("E", OutputTypeEncoder);
        if (when == "waiting") {
            encoder->DelayMs = 100;
            service->UpdateOutputType(OutputTypeEncoder);
        }
        bool stored = false;
        encoder->OnCall = [&](FakeOutput&, const QString& member) {
            if (when == "prepared" && member == "prepare" && !std::exchange(stored, true))
                service->SetCurrentItem(NamedItem("Newer"));
        };
        service->CurrentItemNearEnd();
        if (when != "prepared")
            service->SetCurrentItem(NamedItem("Newer"));
        QTRY_VERIFY(!service->Sending());
        QCOMPARE(env->journal.contains("E script CMD SAE\\r\\n"), sent);
        QCOMPARE(env->LogLines().filter("PreCue - dropped").size(), sent ? 0 : 1);
        // A pre-cue that was prepared is finished all the same.
        if (when == "prepared")
            QCOMPARE(env->journal.filter(QRegularExpression("^E ")),
                     QStringList({"E prepare", "E finish"}));
    }

    // An error that ends a pre-cue as it leaves the line leaves no trace:
    // a later pre-cue for the same item goes out.
    void preCueEndedByAnErrorLeavesLaterOnesFree() {
        FakeOutputPtr encoder = Add("E", OutputTypeEncoder);
        encoder->DelayMs = 100;
        service->UpdateOutputType(OutputTypeEncoder);
        service->CurrentItemNearEnd(); // waits for the run's frame
        bool thrown = false;
        const QMetaObject::Connection failing =
            connect(service.get(), &clsZNTService::OutputUpdateStarting, this, [&] {
                if (!std::exchange(thrown, true))
                    throw std::runtime_error("handler failure");
            });
        QTRY_VERIFY(!service->Sending());
        QVERIFY(thrown);
        QCOMPARE(env->LogLines().filter("PreCue ended by an error: handler failure").size(), 1);
        disconnect(failing);
        encoder->DelayMs = 0;
        service->CurrentItemNearEnd();
        QTRY_VERIFY(!service->Sending());
        QCOMPARE(env->journal.count("E script CMD SAE\\r\\n"), 1);
    }

    // A reload (the service settings' OK) replaces every output; the window
    // closes the service and opens it again, and starts the loaded outputs
    // once it is open. The frame cut in flight (a run) and the work waiting
    // behind it go to the output loaded in its place: the run reads the
    // newest item, then the pre-cue or the travel flag goes out. Work for
    // which no output stands at its place is dropped, logged.
    void reloadGivesTheWorkToTheLoadedOutputs_data() {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("outputsKept");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("pre-cue") << qint32(OutputTypeEncoder) << "precue" << true
                                 << QStringList{"update Newer", "script CMD SAE\\r\\n"};
        QTest::newRow("travel flag lowered") << qint32(OutputTypeSerial) << "off" << true
                                             << QStringList{"update Newer", "travel off"};
        QTest::newRow("no output in its place")
            << qint32(OutputTypeEncoder) << "precue" << false << QStringList();
    }
    void reloadGivesTheWorkToTheLoadedOutputs() {
        QFETCH(qint32, kind);
        QFETCH(QString, request);
        QFETCH(bool, outputsKept);
        QFETCH(QStringList, expected);
        service->SetServiceNumber(1);
        FakeOutputPtr held = Add("Held", kind);
        QVERIFY(service->StoreServiceInformation());
        if (!outputsKept)
            SaveRegistryString(HKEY_LOCAL_MACHINE, ServiceKeyOf(1) + "\\" + OutputTypeSubkey(kind),
                               "NumberOutputs", "0", QString());
        service->SetCurrentItem(NamedItem("Old"));
        held->DelayMs = 200;
        service->UpdateOutputType(kind);
        QTRY_VERIFY(env->journal.contains("Held update"));
        service->SetCurrentItem(NamedItem("Newer"));
        service->UpdateOutputType(kind); // waits behind the first
        if (request == "precue")
            service->CurrentItemNearEnd();
        else
            service->SetTravelFlagCleared();
        // The window starts the loaded outputs as the service opens.
        connect(service.get(), &clsZNTService::ServiceOpened, this, [&] {
            for (qint32 n = 1; n <= service->OutputCount(kind); ++n)
                service->Output(kind, n)->StartOutput(nullptr);
        });
        service->SetServiceNumber(0);
        service->SetServiceNumber(1);
        QCOMPARE(service->OutputCount(kind), outputsKept ? 1 : 0);
        const auto loaded = std::dynamic_pointer_cast<FakeOutput>(service->Output(kind, 1));
        if (loaded)
            loaded->UpdateNamesItem = true;
        QTRY_VERIFY(!service->Sending());
        // What the loaded output was given once started (a serial output
        // is loaded with its flag lowered, before it has a port).
        QStringList given;
        const QString name = loaded ? loaded->Name : QString();
        const QRegularExpression middle("^(update|script|travel)");
        for (qsizetype i = env->journal.indexOf(name + " start") + 1;
             loaded && i < env->journal.size(); ++i) {
            const QString& line = env->journal[i];
            if (line.startsWith(name + " ") && middle.match(line.mid(name.size() + 1)).hasMatch())
                given << line.mid(name.size() + 1);
        }
        QCOMPARE(given, expected);
        QVERIFY(!env->journal.contains("Held script CMD SAE\\r\\n"));
        if (loaded)
            QVERIFY(env->journal.indexOf(name + " start") <
                    env->journal.indexOf(name + " prepare"));
        QCOMPARE(env->LogLines().filter("the work for it is dropped").isEmpty(), outputsKept);
        QVERIFY(!service->Updating);
    }

    // Work already given whose peer turns out to lack it once its output is
    // stopped for a change (a serial text still in the port's queue, the
    // text a DAB server forgets as the connection closes) goes out again on
    // the output at its place: a text of the newest item, a pre-cue while
    // its item is current, a travel change as it was asked. A deleted
    // output's own is dropped.
    void givenWorkThePeerLacksGoesOutAgain_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("text, Edit OK") << "run"
                                       << "edit" << QStringList{"update Newer"};
        QTest::newRow("text, reload") << "run"
                                      << "reload" << QStringList{"update Newer"};
        QTest::newRow("pre-cue, Edit OK") << "precue"
                                          << "edit" << QStringList{"send SAE\\r\\n"};
        QTest::newRow("pre-cue of an item no longer current") << "stale precue"
                                                              << "edit" << QStringList();
        QTest::newRow("travel raise, Edit OK") << "on"
                                               << "edit" << QStringList{"travel on Old"};
        QTest::newRow("travel raise, reload") << "on"
                                              << "reload" << QStringList{"travel on Old"};
        QTest::newRow("the output deleted") << "run"
                                            << "delete" << QStringList();
    }
    void givenWorkThePeerLacksGoesOutAgain() {
        QFETCH(QString, given);
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        service->SetServiceNumber(1);
        FakeOutputPtr held = Add("Held", OutputTypeSerial);
        held->TravelTextNamesItem = true;
        QVERIFY(service->StoreServiceInformation());
        service->SetCurrentItem(NamedItem("Old"));
        if (given == "run")
            service->UpdateOutputType(OutputTypeSerial);
        else if (given == "on")
            service->SetTravelFlagActivated();
        else
            service->CurrentItemNearEnd();
        QTRY_VERIFY(!service->Sending());
        held->OwedOnStop = {given == "run"  ? OwedWork::Run
                            : given == "on" ? OwedWork::TravelRaised
                                            : OwedWork::PreCue};
        if (given != "precue")
            service->SetCurrentItem(NamedItem("Newer"));
        env->journal.clear();
        FakeOutputPtr replacement = env->MakeOutput("New", OutputTypeSerial);
        replacement->UpdateNamesItem = true;
        replacement->TravelTextNamesItem = true;
        if (change == "edit") {
            held->StopOutput();
            service->SetSerialOutput(1, replacement);
            replacement->StartOutput(nullptr);
        } else if (change == "delete") {
            service->RemoveSerialOutput(1);
            held->StopOutput();
        } else {
            connect(service.get(), &clsZNTService::ServiceOpened, this, [&] {
                const auto loaded =
                    std::dynamic_pointer_cast<FakeOutput>(service->Output(OutputTypeSerial, 1));
                loaded->UpdateNamesItem = true;
                loaded->TravelTextNamesItem = true;
                loaded->StartOutput(nullptr);
            });
            service->SetServiceNumber(0);
            service->SetServiceNumber(1);
        }
        QTRY_VERIFY(!service->Sending());
        // What any output was given once the one at the place had started
        // (a serial output is loaded with its flag lowered, before that).
        QStringList gotten;
        const QRegularExpression middle("^\\S+ ((update|send|travel|script).*)$");
        const QRegularExpression started("^\\S+ start$");
        bool afterStart = change == "delete";
        for (const QString& line : env->journal) {
            afterStart = afterStart || started.match(line).hasMatch();
            const QRegularExpressionMatch match = middle.match(line);
            if (afterStart && match.hasMatch())
                gotten << match.captured(1);
        }
        QCOMPARE(gotten, expected);
        QCOMPARE(env->LogLines().filter("that is given again").size(), change == "delete" ? 0 : 1);
    }

    // A frame cut in flight by Edit OK (the output stopped, then replaced)
    // goes out again, whole, on the replacement: a run reads the newest
    // item, a pre-cue goes out while its item is current, a travel flag as
    // asked. The cut frame reports nowhere: the only events after the stop
    // are the replacement's, and the replaced output, held by the engine
    // alone, is called no more once its call has ended.
    void cutFrameGoesToTheReplacement_data() {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("cutIn");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("run") << qint32(OutputTypeHTTP) << "run"
                             << "update" << QStringList{"New update Newer"};
        QTest::newRow("run, cut while preparing") << qint32(OutputTypeDAB) << "run"
                                                  << "prepare" << QStringList{"New update Newer"};
        QTest::newRow("pre-cue") << qint32(OutputTypeEncoder) << "precue"
                                 << "script CMD SAE\\r\\n"
                                 << QStringList{"New script CMD SAE\\r\\n"};
        QTest::newRow("pre-cue of an item no longer current")
            << qint32(OutputTypeEncoder) << "stale precue"
            << "script CMD SAE\\r\\n"
            << QStringList();
        QTest::newRow("travel flag") << qint32(OutputTypeSerial) << "on"
                                     << "travel on" << QStringList{"New travel on"};
    }
    void cutFrameGoesToTheReplacement() {
        QFETCH(qint32, kind);
        QFETCH(QString, request);
        QFETCH(QString, cutIn);
        QFETCH(QStringList, expected);
        std::weak_ptr<FakeOutput> held = Add("Held", kind);
        held.lock()->DelayMs = 300;
        FakeOutputPtr replacement = env->MakeOutput("New", kind);
        replacement->UpdateNamesItem = true;
        service->SetCurrentItem(NamedItem("Old"));
        if (request == "run")
            service->UpdateOutputType(kind);
        else if (request == "on")
            service->SetTravelFlagActivated();
        else
            service->CurrentItemNearEnd();
        QTRY_VERIFY(env->journal.contains("Held " + cutIn));
        if (request == "run")
            service->SetCurrentItem(NamedItem("Newer"));
        env->journal.clear();
        // As the window's Edit OK does it.
        held.lock()->StopOutput();
        if (kind == OutputTypeHTTP)
            service->SetHTTPOutput(1, replacement);
        else if (kind == OutputTypeDAB)
            service->SetDABOutput(1, replacement);
        else if (kind == OutputTypeEncoder)
            service->SetEncoderOutput(1, replacement);
        else
            service->SetSerialOutput(1, replacement);
        replacement->StartOutput(nullptr);
        if (request == "stale precue")
            service->SetCurrentItem(NamedItem("Newer"));
        QTRY_VERIFY(!service->Sending());
        QVERIFY(held.expired());
        QCOMPARE(env->journal.filter(QRegularExpression("^New (update|script|send|travel)")),
                 expected);
        if (expected.isEmpty())
            QCOMPARE(env->LogLines().filter("PreCue - dropped").size(), 1);
        QVERIFY(env->journal.filter(QRegularExpression("^Held "))
                    .filter(QRegularExpression("^Held (prepare|update|finish|script|travel)"))
                    .isEmpty());
        const QStringList events = env->journal.filter(QRegularExpression("^(start|updat|fini)"));
        const QString place = QStringLiteral(" %1 1").arg(kind);
        // A stale pre-cue is dropped before its frame begins.
        const QStringList frame = expected.isEmpty()
                                      ? QStringList()
                                      : QStringList{"starting" + place, "updating" + place,
                                                    "updated" + place, "finished" + place};
        QCOMPARE(events, frame);
    }

    // The travel flag goes out before any text of the item that raised it,
    // also when the serial output's sends wait: a run asked for before the
    // travel item came sends the items as they stood when the flag was
    // raised (as the window raises it: the texts formed, the item stored,
    // then the flag raised).
    void travelRaiseGoesOutBeforeItsItem_data() {
        QTest::addColumn<QString>("runAhead");
        QTest::newRow("run ahead waits in its line") << "waiting";
        QTest::newRow("run ahead still preparing") << "preparing";
    }
    void travelRaiseGoesOutBeforeItsItem() {
        QFETCH(QString, runAhead);
        FakeOutputPtr serial = Add("S", OutputTypeSerial);
        serial->UpdateNamesItem = true;
        serial->DelayMs = 100;
        service->SetCurrentItem(NamedItem("SongX"));
        service->UpdateOutputType(OutputTypeSerial);
        if (runAhead == "waiting") {
            QTRY_VERIFY(env->journal.contains("S update SongX"));
            service->SetCurrentItem(NamedItem("SongA"));
            service->UpdateOutputType(OutputTypeSerial);
        }
        clsZNTService::TravelTexts texts = service->FormTravelTexts(true);
        service->SetCurrentItem(NamedItem("TRAVEL news"));
        service->SetTravelFlagActivated(std::move(texts));
        service->UpdateOutputType(OutputTypeSerial);
        QTRY_VERIFY(!service->Sending());
        const QStringList expected =
            runAhead == "waiting"
                ? QStringList{"S update SongX", "S update SongA", "S travel on",
                              "S update TRAVEL news"}
                : QStringList{"S update SongX", "S travel on", "S update TRAVEL news"};
        QCOMPARE(env->journal.filter(QRegularExpression("^S (update|travel)")), expected);
    }

    // A push is done once the update runs have ended: a pre-cue that still
    // waits on a slow encoder does not hold it (the window restarts its push
    // timer then), while Sending() tells of the pre-cue until it ends.
    void runsEndWhileAPreCueWaits() {
        FakeOutputPtr encoder = Add("E", OutputTypeEncoder);
        Add("F", OutputTypeFile);
        encoder->DelayMs = 300;
        QStringList seen;
        connect(service.get(), &clsZNTService::RunsHandedOut, this,
                [&] { seen << QString("runs ended, sending %1").arg(service->Sending()); });
        connect(service.get(), &clsZNTService::SendsEnded, this, [&] { seen << "sends ended"; });
        service->CurrentItemNearEnd();
        service->UpdateOutputType(OutputTypeFile);
        QCOMPARE(seen, QStringList({"runs ended, sending 1"}));
        QTRY_COMPARE(seen, QStringList({"runs ended, sending 1", "sends ended"}));
    }

    // Once the program closes after the sends in progress, a new request
    // starts nothing (and says so in the log), while the sends in progress
    // and a run asked for before end as they would.
    void refusedSendsWhileClosing_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("update") << "update";
        QTest::newRow("update of a kind") << "kind";
        QTest::newRow("pre-cue") << "precue";
        QTest::newRow("travel flag raised") << "on";
        QTest::newRow("travel flag lowered") << "off";
    }
    void refusedSendsWhileClosing() {
        QFETCH(QString, request);
        FakeOutputPtr encoder = Add("E", OutputTypeEncoder);
        Add("S", OutputTypeSerial);
        Add("F", OutputTypeFile);
        encoder->DelayMs = 100;
        int ended = 0;
        connect(service.get(), &clsZNTService::SendsEnded, this, [&] { ++ended; });
        service->UpdateOutputType(OutputTypeEncoder);
        service->UpdateOutputType(OutputTypeEncoder); // waits for the first one
        service->RefuseNewSends();
        env->journal.clear();
        if (request == "update")
            service->UpdateOutputs(true);
        else if (request == "kind")
            service->UpdateOutputType(OutputTypeSerial);
        else if (request == "precue")
            service->CurrentItemNearEnd();
        else if (request == "on")
            service->SetTravelFlagActivated();
        else
            service->SetTravelFlagCleared();
        QTRY_COMPARE(ended, 1);
        QCOMPARE(env->journal.filter(QRegularExpression("^[ES] ")),
                 QStringList({"E update", "E finish", "E prepare", "E update", "E finish"}));
        QVERIFY(!env->journal.contains("F update"));
        QVERIFY(env->LogLines().filter("not started: the program closes").size() == 1);
        QCOMPARE(service->TravelFlagActivated, 0.0);
    }

    // An exception that escapes a job outside an output's call (here from
    // a handler of the job's events) ends that job, logged, with its count
    // and the busy flag restored: the service goes on publishing.
    void jobEndedByAnErrorLeavesTheServiceWorking_data() {
        QTest::addColumn<QString>("job");
        QTest::newRow("update run") << "run";
        QTest::newRow("pre-cue") << "precue";
        QTest::newRow("travel flag") << "on";
    }
    void jobEndedByAnErrorLeavesTheServiceWorking() {
        QFETCH(QString, job);
        Add("E", OutputTypeEncoder);
        Add("S", OutputTypeSerial);
        bool thrown = false;
        const QMetaObject::Connection failing =
            connect(service.get(), &clsZNTService::OutputUpdateStarting, this, [&] {
                if (!std::exchange(thrown, true))
                    throw std::runtime_error("handler failure");
            });
        if (job == "run")
            service->UpdateOutputType(OutputTypeSerial);
        else if (job == "precue")
            service->CurrentItemNearEnd();
        else
            service->SetTravelFlagActivated();
        QVERIFY(thrown);
        QTRY_VERIFY(!service->Sending());
        QVERIFY(!service->Updating);
        QVERIFY(env->LogLines().filter("ended by an error: handler failure").size() == 1);
        env->journal.clear();
        service->UpdateOutputType(OutputTypeSerial);
        QTRY_VERIFY(!service->Sending());
        QVERIFY(env->journal.contains("S update"));
        disconnect(failing);
    }
};

QTEST_GUILESS_MAIN(ServiceEngineTest)
#include "tst_serviceengine.moc"
