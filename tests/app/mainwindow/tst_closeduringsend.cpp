// Quitting and removing a service while one of its sends waits on a serial
// port nobody reads: the removal takes effect at once, the close ends the
// send at once, and a system close ends the dialogs opened during the wait
// as Cancel. A close that waits for the sends completes once, whatever the
// order of the answers and the sends' ends; the last answer holds; a
// service removed or added meanwhile is waited for no longer, or not at all.
#include "../../service/ServiceWindowTestKit.h"
#include "../AppFixture.h"
#include "PtyPair.h"
#include "app/mainwindow/ServiceWindows.h"
#include "dialogs/StandardDialogs.h"
#include "outputs/StandardOutputKinds.h"
#include "platform/Wait.h"
#include "service/frmService.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <map>

namespace {

// The configuration dialogs of these tests: the real service settings
// dialog, and an output dialog that is a plain modal dialog (Cancel).
class TestDialogs : public ServiceDialogs {
public:
    QString ChooseOutputType() override { return QStringLiteral("0"); }
    OutputPtr RunOutputProperties(qint32, const OutputPtr&) override {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Output properties"));
        ++outputDialogs;
        dialog.exec();
        return nullptr;
    }
    std::unique_ptr<ServiceSettingsDialog> LoadServiceSettings(qint16 serviceNumber) override {
        return m_standard.LoadServiceSettings(serviceNumber);
    }
    int outputDialogs = 0;

private:
    StandardServiceDialogs m_standard;
};

// A started main window with real service windows; service n has a serial
// output on its own terminal (COM n+6) that sends slowly, "TA" for the
// travel flag whose activate string is "TRAVEL". Services beyond `services`
// up to `seeded` have their settings stored but no window yet.
struct Station {
    TestDialogs dialogs;
    std::vector<std::unique_ptr<PtyPair>> ptys;
    AppFixture app; // after the dialogs and terminals: its windows go first
    frmMain* main = nullptr;

    explicit Station(int services, int seeded = 0) {
        RegisterStandardOutputKinds(OutputFactory::instance());
        app.setNumberServices(services);
        for (int n = 1; n <= std::max(services, seeded); ++n) {
            ptys.push_back(std::make_unique<PtyPair>());
            kit::SetText(n, "ServiceName", QStringLiteral("Radio %1").arg(n));
            kit::SetNumber(n, "InfoSourceType", 99);
            kit::SetNumber(n, "InstantUpdate", 1);
            kit::SetText(n, "TravelFlagActivateString", "TRAVEL");
            kit::SeedSlowSerialOutput(n, n + 6, ptys.back()->slavePath());
            SaveRegistryString(HKEY_LOCAL_MACHINE,
                               kit::ServiceKey(n) + "\\" + OutputTypeSubkey(OutputTypeSerial),
                               "TravelActivateFormat1", "TA", QString());
        }
        main = &app.makeMain();
        main->CreateServiceWindow = StandardServiceWindows(dialogs);
        QVERIFY(main->Load(QString()));
        app.events.clear();
    }
    frmService* Window(int n) const {
        return qobject_cast<frmService*>(main->Services[size_t(n - 1)]->Window());
    }
    // Nobody reads service n's terminal: a slow send there waits.
    void StopReading(int n) { QVERIFY(kit::StopReadingSerial(Window(n)->Core())); }
    bool Unloaded() const { return app.events.contains(QStringLiteral("unloaded")); }
    bool Sending(int n) const { return Window(n)->ServiceInfo().Sending(); }
    bool AnySending() const {
        for (const auto& child : main->Services) {
            if (child && child->ServiceInfo().Sending())
                return true;
        }
        return false;
    }
    // Service n's item, sent as its controller would.
    void SendItem(int n, const QString& name) {
        Window(n)->SetZNTInformation(QStringLiteral("SET_CURRENT_ITEM ItemName=") + name);
    }
    // A send of service n that waits on its terminal until the drain limit
    // (twice as long for an item that raises the travel flag: the flag's
    // text goes first).
    void HoldSend(int n, const QString& item = QStringLiteral("Held")) {
        StopReading(n);
        SendItem(n, item);
        QVERIFY(Sending(n));
    }
    // What service n's terminal got so far.
    QByteArray Received(int n) {
        m_received[n] += ptys[size_t(n - 1)]->readAvailable();
        return m_received[n];
    }
    // Exit, answered Yes, then `answers` to the questions whether to close
    // once the updates have finished.
    void Exit(const QList<PromptAnswer>& answers) {
        app.prompter.queueAnswer(PromptAnswer::Yes);
        for (PromptAnswer answer : answers)
            app.prompter.queueAnswer(answer);
        main->mnuFileExit->trigger();
    }
    // Runs `during` while the question numbered `number` (from 1, of those
    // with that text) is up, as the events go on under a modal box.
    void WhileAsked(const QString& question, int number, std::function<void()> during) {
        app.prompter.whileShown = [question, number, during,
                                   seen = 0](const FakePrompter::Message& shown) mutable {
            if (shown.text == question && ++seen == number)
                during();
        };
    }
    // Waits, as the events go on, until no send is in progress, and a little
    // longer (what the sends' ends queued runs too).
    void UntilSendsEnded() {
        QTRY_VERIFY_WITH_TIMEOUT(!AnySending(), 5000);
        QTest::qWait(100);
    }
    int Closes() const { return int(app.events.count(QStringLiteral("unloaded"))); }

private:
    std::map<int, QByteArray> m_received;
};

// Ends every dialog still open after `ms`, so that a test of old behaviour
// ends instead of hanging.
void EndDialogsAfter(int ms) {
    QTimer::singleShot(ms, qApp, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
}

} // namespace

class TestCloseDuringSend : public QObject {
    Q_OBJECT

private slots:
    // Each test closes a program of its own: its waits run again.
    void init() { AllowWaits(); }

    // A travel-flag send waits on its port: the removal takes effect at once
    // and the send ends on what it owns; the system close ends the send and
    // the program at once.
    void actionDuringTravelFlagSend_data() {
        QTest::addColumn<int>("action"); // 0 system close, 1 remove the service
        QTest::addColumn<int>("sending");
        QTest::newRow("system close") << 0 << 1;
        QTest::newRow("remove the last service") << 1 << 2;
        QTest::newRow("remove a service in the middle") << 1 << 1;
    }
    void actionDuringTravelFlagSend() {
        QFETCH(int, action);
        QFETCH(int, sending);
        Station s(2);
        s.StopReading(sending);
        QPointer<frmService> window = s.Window(sending);
        window->SetZNTInformation("SET_CURRENT_ITEM ItemName=TRAVEL news");
        QTest::qWait(300);
        QVERIFY(window->ServiceInfo().Sending());
        // The item's update run waits in line for the serial output's turn.
        QVERIFY(window->ServiceInfo().Updating);
        QElapsedTimer sinceAction;
        sinceAction.start();
        if (action == 0)
            s.main->CloseBySystem();
        else
            s.main->RemoveService(sending);

        if (action == 0) {
            // Well within the serial port's 2 s limit for each slice.
            QTRY_VERIFY_WITH_TIMEOUT(s.Unloaded(), 1500);
            QCOMPARE(s.app.prompter.texts(), QStringList());
        } else if (sending == 2) {
            QCOMPARE(s.main->NumberServices, 1);
            QTRY_VERIFY(!window);
            QCOMPARE(
                GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(2), "ServiceName", "none"),
                QString("none"));
        } else {
            QVERIFY(!s.Window(1)->Core().Enabled());
            QTRY_VERIFY(!s.Window(1)->ServiceInfo().Sending());
            QCOMPARE(s.main->NumberServices, 2);
            QCOMPARE(
                GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "ServiceName", "none"),
                QString("none"));
        }
    }

    // A system close while a dialog opened during a send is still open ends
    // the dialog as Cancel, then waits for the send and closes.
    void systemCloseEndsDialogsOpenedDuringSend_data() {
        QTest::addColumn<bool>("settings"); // the settings dialog, else an output dialog
        QTest::newRow("output dialog") << false;
        QTest::newRow("service settings dialog") << true;
    }
    void systemCloseEndsDialogsOpenedDuringSend() {
        QFETCH(bool, settings);
        Station s(1);
        s.StopReading(1);
        frmService* window = s.Window(1);
        QElapsedTimer sinceClose;
        QTimer::singleShot(300, [&] {
            QTimer::singleShot(300, [&] {
                sinceClose.start();
                s.main->CloseBySystem();
            });
            EndDialogsAfter(8000);
            if (settings) {
                window->EditProperties();
            } else {
                window->Core().grdOutputs.SetRow(1);
                window->EditOutput();
            }
        });
        window->SetZNTInformation("SET_CURRENT_ITEM ItemName=Song");
        QTRY_VERIFY_WITH_TIMEOUT(s.Unloaded(), 15000);
        QVERIFY2(sinceClose.elapsed() < 5000, "the close waited for the dialog");
        QCOMPARE(s.dialogs.outputDialogs, settings ? 0 : 1);
    }

    // Exit while services send, "close when it has finished" answered for
    // each: the program closes once, whether the sends end before the
    // questions are answered (also while the second is up, whatever its
    // answer) or after.
    void waitingCloseCompletesOnce_data() {
        QTest::addColumn<int>("services");
        QTest::addColumn<QList<PromptAnswer>>("answers");
        // The question (from 1) while which the sends end; 0: after all.
        QTest::addColumn<int>("endsDuring");
        using A = PromptAnswer;
        QTest::newRow("Yes after the send ended") << 1 << QList<A>{A::Yes} << 1;
        QTest::newRow("two services, both ended during the second question, Yes")
            << 2 << QList<A>{A::Yes, A::Yes} << 2;
        QTest::newRow("two services, both ended during the second question, No")
            << 2 << QList<A>{A::Yes, A::No} << 2;
        QTest::newRow("two services, ended after the answers") << 2 << QList<A>{A::Yes, A::No} << 0;
    }
    void waitingCloseCompletesOnce() {
        QFETCH(int, services);
        QFETCH(QList<PromptAnswer>, answers);
        QFETCH(int, endsDuring);
        Station s(services);
        for (int n = 1; n <= services; ++n)
            s.HoldSend(n);
        if (endsDuring > 0)
            s.WhileAsked(frmMain::UpdatingQuestion(), endsDuring, [&] { s.UntilSendsEnded(); });

        s.Exit(answers);
        QCOMPARE(s.app.prompter.texts().count(frmMain::UpdatingQuestion()), services);
        QTRY_VERIFY_WITH_TIMEOUT(s.Unloaded(), 5000);
        QTest::qWait(100);
        QCOMPARE(s.Closes(), 1);
        QCOMPARE(s.app.prompter.texts().size(), 1 + services);
    }

    // A close waits for a service's send when that service is removed: the
    // removed service's work counts as ended, and the program closes.
    void removedServiceCountsAsEnded_data() {
        QTest::addColumn<int>("removed");
        QTest::newRow("the last service") << 2;
        QTest::newRow("a service in the middle") << 1;
    }
    void removedServiceCountsAsEnded() {
        QFETCH(int, removed);
        Station s(2);
        s.HoldSend(removed);
        s.Exit({PromptAnswer::Yes});
        QVERIFY(s.main->bCloseOnFinished);
        QVERIFY(!s.Unloaded());

        s.main->RemoveService(removed);
        QTRY_VERIFY_WITH_TIMEOUT(s.Unloaded(), 1500);
        QCOMPARE(s.Closes(), 1);
    }

    // A second Exit answered No withdraws the close that waits, whether the
    // send ends before or after that answer: the program stays, the wait
    // window goes, and the services send again (also a push that the close
    // refused meanwhile, with instant updates off).
    void lastAnswerHolds_data() {
        QTest::addColumn<bool>("endsDuringQuestion");
        QTest::addColumn<bool>("instantUpdates");
        QTest::newRow("No while the send goes on") << false << true;
        QTest::newRow("No after the send ended") << true << true;
        QTest::newRow("No after the send ended, a push held meanwhile") << true << false;
    }
    void lastAnswerHolds() {
        QFETCH(bool, endsDuringQuestion);
        QFETCH(bool, instantUpdates);
        Station s(2);
        if (!instantUpdates) {
            kit::SetNumber(2, "InstantUpdate", 0);
            QVERIFY(s.Window(2)->LoadSettings());
        }
        // Long enough for the push timer's refusal below.
        s.HoldSend(1, QStringLiteral("\"TRAVEL news\""));
        s.Exit({PromptAnswer::Yes});
        QVERIFY(s.main->bCloseOnFinished);
        QCOMPARE(s.main->waitWindows().size(), 1);
        const QString refused = QStringLiteral(
            "Update not started: the program closes once the updates in progress have finished");
        if (!instantUpdates) {
            // The push timer finds the item quiet and is refused.
            s.SendItem(2, QStringLiteral("Queued"));
            s.app.clock.advanceMs(2000);
            QTRY_VERIFY_WITH_TIMEOUT(s.app.LogLines().contains(refused), 5000);
        }

        if (endsDuringQuestion)
            s.WhileAsked(frmMain::QuitQuestion(), 2, [&] { s.UntilSendsEnded(); });
        s.app.prompter.queueAnswer(PromptAnswer::No);
        s.main->mnuFileExit->trigger();
        s.UntilSendsEnded();
        QTest::qWait(100);

        QVERIFY(!s.Unloaded());
        QVERIFY(!s.main->bCloseOnFinished);
        QVERIFY(s.main->waitWindows().isEmpty());
        if (instantUpdates)
            s.SendItem(2, QStringLiteral("After"));
        const QByteArray item = instantUpdates ? "After" : "Queued";
        QTRY_VERIFY_WITH_TIMEOUT(s.Received(2).contains(item), 5000);
    }

    // Add Service while a close waits: the new service starts no send, so
    // the close waits for none of it.
    void addedServiceRefusesNewSends() {
        Station s(2, 3);
        s.HoldSend(1);
        s.Exit({PromptAnswer::Yes});
        QVERIFY(s.main->bCloseOnFinished);

        s.main->AddService();
        QCOMPARE(s.main->Services.size(), size_t(3));
        // The new service's settings, opened by Add Service, are cancelled.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
        }
        QTRY_VERIFY(!s.Window(3)->Core().EditingProperties());
        s.SendItem(3, QStringLiteral("Late"));
        QVERIFY(!s.Sending(3));

        QTRY_VERIFY_WITH_TIMEOUT(s.Unloaded(), 5000);
        QVERIFY(!s.Received(3).contains("Late"));
    }
};

QTEST_MAIN(TestCloseDuringSend)
#include "tst_closeduringsend.moc"
