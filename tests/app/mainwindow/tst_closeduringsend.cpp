// Quitting and removing a service while one of its sends waits on a serial
// port nobody reads: the removal takes effect at once, the close ends the
// send at once, and a system close ends the dialogs opened during the wait
// as Cancel.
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
// travel flag whose activate string is "TRAVEL".
struct Station {
    TestDialogs dialogs;
    std::vector<std::unique_ptr<PtyPair>> ptys;
    AppFixture app; // after the dialogs and terminals: its windows go first
    frmMain* main = nullptr;

    explicit Station(int services) {
        RegisterStandardOutputKinds(OutputFactory::instance());
        app.setNumberServices(services);
        for (int n = 1; n <= services; ++n) {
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
};

QTEST_MAIN(TestCloseDuringSend)
#include "tst_closeduringsend.moc"
