// The service window edits its service's properties through the real
// settings dialog and reloads the service after OK.
#include "dialogs/InfoSource.h"
#include "dialogs/ServiceSettingsDialog.h"
#include "dialogs/StandardDialogs.h"
#include "tests/service/ServiceWindowTestKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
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

    void okWritesAndTheServiceReloads() {
        // The user's part records what it saw and always ends the dialog, so
        // that the window's wait ends.
        QString shownName;
        bool editing = false;
        QTimer::singleShot(0, [&] {
            frmServiceSettings* dialog = OpenDialog();
            if (!dialog)
                return;
            editing = core->EditingProperties();
            shownName = dialog->txtServiceName()->text();
            dialog->txtServiceName()->setText("Radio Two");
            // A file source keeps the reloaded service off the network.
            dialog->SourceTab()->SelectSource(kSourceDallet50);
            dialog->SourceTab()->PathBox(kSourceDallet50)->setText("/no/such/file.wsx");
            dialog->cmdOK()->click();
        });
        core->EditProperties();
        QVERIFY(editing);
        QCOMPARE(shownName, QStringLiteral("Radio One"));
        QVERIFY(env->prompter.texts().isEmpty());
        QCOMPARE(core->ServiceInfo().ServiceName, QStringLiteral("Radio Two"));
        QCOMPARE(GetRegistryLong(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "InfoSourceType", 0),
                 kSourceDallet50);
        QVERIFY(!mainWindow.changed);
        QVERIFY(!core->EditingProperties());
        QCOMPARE(OpenDialog(), nullptr);
    }

    void cancelLeavesTheServiceAlone() {
        QTimer::singleShot(0, [&] {
            frmServiceSettings* dialog = OpenDialog();
            if (!dialog)
                return;
            dialog->txtServiceName()->setText("Radio Two");
            dialog->cmdCancel()->click();
        });
        core->EditProperties();
        QCOMPARE(core->ServiceInfo().ServiceName, QStringLiteral("Radio One"));
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1), "ServiceName", {}),
                 QStringLiteral("Radio One"));
        QVERIFY(!core->EditingProperties());
    }

    void secondRequestRaisesTheOneDialog() {
        int open = -1;
        QTimer::singleShot(0, [&] {
            core->EditProperties(); // the Properties command again
            open = int(OpenDialogs(1).size());
            if (frmServiceSettings* dialog = OpenDialog(1))
                dialog->cmdCancel()->click();
        });
        core->EditProperties();
        QCOMPARE(open, 1);
        QCOMPARE(OpenDialog(), nullptr);
        QVERIFY(!core->EditingProperties());
    }

    // Service 1's dialog is open when service 2's is opened and cancelled:
    // service 1's OK still reloads service 1.
    void dialogsOfTwoServicesKeepTheirOwnOutcome() {
        kit::SetText(2, "ServiceName", "Radio Second");
        kit::SetNumber(2, "InfoSourceType", 99);
        ServiceWindowCore second(mainWindow, *dialogs, env->factory);
        second.ServiceNumber = 2;
        second.Load();
        QTimer::singleShot(0, [&] {
            frmServiceSettings* first = OpenDialog(1);
            if (!first)
                return;
            first->txtServiceName()->setText("Radio Two");
            first->SourceTab()->SelectSource(kSourceDallet50);
            first->SourceTab()->PathBox(kSourceDallet50)->setText("/no/such/file.wsx");
            first->cmdOK()->click();
            QTimer::singleShot(0, [] {
                if (frmServiceSettings* other = OpenDialog(2))
                    other->cmdCancel()->click();
            });
            second.EditProperties();
        });
        core->EditProperties();
        QCOMPARE(core->ServiceInfo().ServiceName, QStringLiteral("Radio Two"));
        QCOMPARE(second.ServiceInfo().ServiceName, QStringLiteral("Radio Second"));
        QCOMPARE(OpenDialog(), nullptr);
    }

private:
    std::unique_ptr<kit::Environment> env;
    kit::FakeMainWindow mainWindow;
    std::unique_ptr<StandardServiceDialogs> dialogs;
    std::unique_ptr<ServiceWindowCore> core;
};

QTEST_MAIN(TestSettingsFromServiceWindow)
#include "tst_settingsfromservicewindow.moc"
