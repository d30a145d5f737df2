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

frmServiceSettings* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<frmServiceSettings*>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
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

private:
    std::unique_ptr<kit::Environment> env;
    kit::FakeMainWindow mainWindow;
    std::unique_ptr<StandardServiceDialogs> dialogs;
    std::unique_ptr<ServiceWindowCore> core;
};

QTEST_MAIN(TestSettingsFromServiceWindow)
#include "tst_settingsfromservicewindow.moc"
