// The service window edits its service's properties through the real
// settings dialog and reloads the service after OK.
#include "dialogs/InfoSource.h"
#include "dialogs/ServiceSettingsDialog.h"
#include "dialogs/StandardDialogs.h"
#include "tests/service/ServiceWindowTestKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// The shown settings dialogs of one service, or of all services (0).
QList<frmServiceSettings*> OpenDialogs(qint16 serviceNumber = 0) {
    QList<frmServiceSettings*> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<frmServiceSettings*>(widget);
        if (dialog && dialog->isVisible() &&
            (serviceNumber == 0 || dialog->ServiceNumber() == serviceNumber))
            open << dialog;
    }
    return open;
}

frmServiceSettings* OpenDialog(qint16 serviceNumber = 0) {
    const QList<frmServiceSettings*> open = OpenDialogs(serviceNumber);
    return open.isEmpty() ? nullptr : open.first();
}

// How the dialog leaves the screen without an answer.
enum class Away { Minimised, MinimisedBySystem, Hidden };

void AddAwayRows() {
    QTest::addColumn<int>("away");
    QTest::newRow("minimised") << int(Away::Minimised);
    QTest::newRow("minimised by the window system") << int(Away::MinimisedBySystem);
    QTest::newRow("hidden") << int(Away::Hidden);
}

void SendAway(frmServiceSettings* dialog, Away away) {
    switch (away) {
    case Away::Minimised:
        dialog->showMinimized();
        break;
    case Away::MinimisedBySystem:
        // As a window manager does it: the window's state changes under it.
        dialog->windowHandle()->setWindowStates(Qt::WindowMinimized);
        break;
    case Away::Hidden:
        dialog->hide();
        break;
    }
    QTest::qWait(50);
}

} // namespace

class TestSettingsFromServiceWindow : public QObject {
    Q_OBJECT

private slots:
    void init() {
        env = std::make_unique<kit::Environment>();
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetNumber(1, "InfoSourceType", 99); // neither listening nor polling
        dialogs = std::make_unique<StandardServiceDialogs>();
        dialogs->SetMainWindow(&mainWindow, nullptr);
        core = std::make_unique<ServiceWindowCore>(mainWindow, *dialogs, env->factory);
        core->ServiceNumber = 1;
        core->Load();
        mainWindow.changed = false;
    }
    void cleanup() {
        core.reset();
        dialogs.reset();
        env.reset();
    }

    // The dialog is shown without holding the caller: EditProperties
    // returns with it open, and its OK reloads the service as it hides.
    void okWritesAndTheServiceReloads() {
        core->EditProperties();
        frmServiceSettings* dialog = OpenDialog();
        QVERIFY(dialog);
        QVERIFY(core->EditingProperties());
        QCOMPARE(dialog->txtServiceName()->text(), QStringLiteral("Radio One"));
        dialog->txtServiceName()->setText("Radio Two");
        // A file source keeps the reloaded service off the network.
        dialog->SourceTab()->SelectSource(kSourceDallet50);
        dialog->SourceTab()->PathBox(kSourceDallet50)->setText("/no/such/file.wsx");
        dialog->cmdOK()->click();
        // At once: a change the user makes right after (a deleted output)
        // is stored with what the dialog wrote, never over it.
        QVERIFY(!core->EditingProperties());
        QVERIFY(env->prompter.texts().isEmpty());
        QCOMPARE(core->ServiceInfo().ServiceName, QStringLiteral("Radio Two"));
        QCOMPARE(GetRegistryLong(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "InfoSourceType", 0),
                 kSourceDallet50);
        QVERIFY(!mainWindow.changed);
        QCOMPARE(OpenDialog(), nullptr);
    }

    void cancelLeavesTheServiceAlone() {
        core->EditProperties();
        frmServiceSettings* dialog = OpenDialog();
        QVERIFY(dialog);
        dialog->txtServiceName()->setText("Radio Two");
        dialog->cmdCancel()->click();
        QTRY_VERIFY(!core->EditingProperties());
        QCOMPARE(core->ServiceInfo().ServiceName, QStringLiteral("Radio One"));
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "ServiceName", {}),
                 QStringLiteral("Radio One"));
    }

    void secondRequestRaisesTheOneDialog() {
        core->EditProperties();
        core->EditProperties(); // the Properties command again
        QCOMPARE(OpenDialogs(1).size(), 1);
        frmServiceSettings* dialog = OpenDialog(1);
        QVERIFY(dialog);
        dialog->cmdCancel()->click();
        QTRY_VERIFY(!core->EditingProperties());
        QCOMPARE(OpenDialog(), nullptr);
    }

    // Service 1's dialog is open when service 2's is opened and cancelled:
    // service 1's OK still reloads service 1.
    void dialogsOfTwoServicesKeepTheirOwnOutcome() {
        kit::SetText(2, "ServiceName", "Radio Second");
        kit::SetNumber(2, "InfoSourceType", 99);
        ServiceWindowCore second(mainWindow, *dialogs, env->factory);
        second.ServiceNumber = 2;
        second.Load();
        core->EditProperties();
        second.EditProperties();
        frmServiceSettings* first = OpenDialog(1);
        frmServiceSettings* other = OpenDialog(2);
        QVERIFY(first && other);
        first->txtServiceName()->setText("Radio Two");
        first->SourceTab()->SelectSource(kSourceDallet50);
        first->SourceTab()->PathBox(kSourceDallet50)->setText("/no/such/file.wsx");
        first->cmdOK()->click();
        other->cmdCancel()->click();
        QTRY_VERIFY(!core->EditingProperties() && !second.EditingProperties());
        QCOMPARE(core->ServiceInfo().ServiceName, QStringLiteral("Radio Two"));
        QCOMPARE(second.ServiceInfo().ServiceName, QStringLiteral("Radio Second"));
        QCOMPARE(OpenDialog(), nullptr);
    }

    // The service is removed (its key deleted, its window reloaded) while
    // its settings dialog is open: the dialog ends as Cancel, so nothing it
    // holds is written back, and the window stays as removed.
    void removalWithTheDialogOpenEndsItAsCancel() {
        core->EditProperties();
        frmServiceSettings* dialog = OpenDialog();
        QVERIFY(dialog);
        dialog->txtServiceName()->setText("Radio Two");
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, kit::ServiceKey(1));
        core->LoadSettings();
        QVERIFY(!dialog->isVisible());
        QTRY_VERIFY(!core->EditingProperties());
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "ServiceName", {}),
                 QString());
        QVERIFY(!core->Enabled());
    }

    // Minimised or hidden, the dialog is still the edit in progress: a
    // second Properties request brings it back with what was typed, and its
    // OK later reloads the service, so that the next store keeps the new
    // values.
    void dialogAwayStillEndsOnItsAnswer_data() { AddAwayRows(); }
    void dialogAwayStillEndsOnItsAnswer() {
        QFETCH(int, away);
        core->EditProperties();
        QPointer<frmServiceSettings> dialog = OpenDialog();
        QVERIFY(dialog);
        dialog->txtServiceName()->setText("Radio Two");
        dialog->SourceTab()->SelectSource(kSourceDallet50);
        dialog->SourceTab()->PathBox(kSourceDallet50)->setText("/no/such/file.wsx");
        SendAway(dialog, Away(away));
        QVERIFY(core->EditingProperties());

        core->EditProperties(); // the Properties command again
        QVERIFY(dialog);
        QCOMPARE(OpenDialogs(1), QList<frmServiceSettings*>{dialog.data()});
        QVERIFY(!dialog->isMinimized());
        QCOMPARE(dialog->txtServiceName()->text(), QStringLiteral("Radio Two"));

        SendAway(dialog, Away(away));
        core->EditProperties();
        dialog->cmdOK()->click();
        QVERIFY(!core->EditingProperties());
        QCOMPARE(core->ServiceInfo().ServiceName, QStringLiteral("Radio Two"));
        QVERIFY(core->SaveSettings());
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "ServiceName", {}),
                 QStringLiteral("Radio Two"));
        QCOMPARE(GetRegistryLong(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "InfoSourceType", 0),
                 kSourceDallet50);
        QCOMPARE(OpenDialog(), nullptr);
    }

    // Remove Service or the window's unload with the dialog minimised or
    // hidden: it ends as Cancel, and what was typed is never written.
    void dialogAwayEndsAsCancelWhenItsServiceGoes_data() {
        QTest::addColumn<int>("away");
        QTest::addColumn<bool>("removed");
        const QList<std::pair<const char*, Away>> aways = {
            {"minimised", Away::Minimised},
            {"minimised by the window system", Away::MinimisedBySystem},
            {"hidden", Away::Hidden}};
        for (const auto& [name, away] : aways) {
            QTest::addRow("%s, service removed", name) << int(away) << true;
            QTest::addRow("%s, window unloaded", name) << int(away) << false;
        }
    }
    void dialogAwayEndsAsCancelWhenItsServiceGoes() {
        QFETCH(int, away);
        QFETCH(bool, removed);
        core->EditProperties();
        QPointer<frmServiceSettings> dialog = OpenDialog();
        QVERIFY(dialog);
        dialog->txtServiceName()->setText("Radio Two");
        SendAway(dialog, Away(away));
        if (removed) {
            DeleteRegistryKey(HKEY_LOCAL_MACHINE, kit::ServiceKey(1));
            core->LoadSettings();
        } else {
            core->Unload();
        }
        QVERIFY(!dialog || !dialog->isVisible());
        QVERIFY(!mainWindow.changed);
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "ServiceName", {}),
                 removed ? QString() : QStringLiteral("Radio One"));
        if (removed) {
            QVERIFY(!core->EditingProperties());
            QVERIFY(!core->Enabled());
        }
    }

private:
    std::unique_ptr<kit::Environment> env;
    kit::FakeMainWindow mainWindow;
    std::unique_ptr<StandardServiceDialogs> dialogs;
    std::unique_ptr<ServiceWindowCore> core;
};

QTEST_MAIN(TestSettingsFromServiceWindow)
#include "tst_settingsfromservicewindow.moc"
