// Removing a service: the dialog's list, the question, and what removal does
// to the settings, the service count and the service windows.
#include "../RecordingServiceWindow.h"
#include "app/mainwindow/RemoveService.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

class TestRemoveService : public QObject {
    Q_OBJECT

private slots:
    void listsEveryServiceByNumber();
    void withoutServicesOkIsDisabled();
    void removes_data();
    void removes();
    void answeringNoKeepsTheDialogOpen();
    void nameWithQuotesIsQuotedAsIs();
};

namespace {

// Writes the name under the service's own registry key, bypassing the service window. The tests
// call it before they construct the dialog, because the list is already complete when the
// constructor returns.
void Name(int service, const QString& name) {
    SaveRegistryString(HKEY_LOCAL_MACHINE, RecordingMain::key(service),
                       QStringLiteral("ServiceName"), name, QString());
}

} // namespace

void TestRemoveService::listsEveryServiceByNumber() {
    RecordingMain m(3);
    QVERIFY(m.ok);
    // Service 2 gets no name on purpose, so the list has to fall back to "Service 2" between two
    // stored names.
    Name(1, QStringLiteral("Morning"));
    Name(3, QStringLiteral("Evening"));

    frmRemoveService dialog(*m.main);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Remove Service"));
    QCOMPARE(dialog.lblRemoveServiceDesc->text(),
             QStringLiteral("Which Service to you want to remove?"));
    QStringList listed;
    for (int i = 0; i < dialog.comboServices->count(); ++i)
        listed.append(dialog.comboServices->itemText(i));
    QCOMPARE(listed, (QStringList{QStringLiteral("Morning"), QStringLiteral("Service 2"),
                                  QStringLiteral("Evening")}));
    QCOMPARE(dialog.comboServices->currentIndex(), 0);
    QVERIFY(dialog.cmdOK->isEnabled());
    QVERIFY(dialog.cmdOK->isDefault());
}

void TestRemoveService::withoutServicesOkIsDisabled() {
    AppFixture app;
    frmMain& main = app.makeMain();
    // The count is set by hand and Load is not called, so the dialog must take an empty list from
    // NumberServices alone.
    main.NumberServices = 0;

    frmRemoveService dialog(main);

    QCOMPARE(dialog.comboServices->count(), 0);
    QVERIFY(!dialog.cmdOK->isEnabled());
}

void TestRemoveService::removes_data() {
    QTest::addColumn<int>("services");
    QTest::addColumn<int>("remove");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("removeEnabled");
    // Service numbers do not move up when one is removed. Taking 2 out of 3 leaves three services,
    // and window 2 is reloaded in place. Only removing the highest number lowers the count: 3 out
    // of 3 leaves two and unloads window 3.
    QTest::newRow("middle of three")
        << 3 << 2 << 3 << QStringList{QStringLiteral("reload 2")} << true;
    QTest::newRow("first of three")
        << 3 << 1 << 3 << QStringList{QStringLiteral("reload 1")} << true;
    QTest::newRow("last of three")
        << 3 << 3 << 2 << QStringList{QStringLiteral("unload 3")} << true;
    // One service remains here, and the last one cannot be removed, so the menu item must end up
    // disabled.
    QTest::newRow("last of two") << 2 << 2 << 1 << QStringList{QStringLiteral("unload 2")} << false;
}

void TestRemoveService::removes() {
    QFETCH(int, services);
    QFETCH(int, remove);
    QFETCH(int, remaining);
    QFETCH(QStringList, events);
    QFETCH(bool, removeEnabled);
    RecordingMain m(services);
    QVERIFY(m.ok);
    for (int i = 1; i <= services; ++i)
        Name(i, QStringLiteral("Name %1").arg(i));
    const int heightBefore = m.main->height();
    // The answer has to be queued before the click, because the question is asked and answered
    // inside it.
    m.app.prompter.queueAnswer(PromptAnswer::Yes);

    frmRemoveService dialog(*m.main);
    // The list index is zero-based while services count from 1, so service 2 sits at index 1.
    dialog.comboServices->setCurrentIndex(remove - 1);
    dialog.cmdOK->click();

    // Comparing the whole list of texts also proves that exactly one question was asked.
    QCOMPARE(m.app.prompter.texts(),
             QStringList{RemoveServiceQuestion(QStringLiteral("Name %1").arg(remove))});
    QCOMPARE(m.app.prompter.lastMessage().icon, PromptIcon::Question);
    QCOMPARE(m.app.prompter.lastMessage().buttons, PromptButtons::YesNo);
    // No is the default button.
    QCOMPARE(m.app.prompter.lastMessage().defaultButton, PromptAnswer::No);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m.app.events, events);
    // The settings are gone, also those the unloading window stored.
    QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, RecordingMain::key(remove)));
    // The other services keep their keys under their old numbers, which shows that no settings
    // were shifted to fill the gap.
    for (int i = 1; i <= services; ++i) {
        if (i != remove)
            QVERIFY(RegistryKeyExists(HKEY_LOCAL_MACHINE, RecordingMain::key(i)));
    }
    // The member, the stored value and the list of windows must agree; a difference would make the
    // next start create another number of windows than are open now.
    QCOMPARE(m.main->NumberServices, remaining);
    QCOMPARE(RecordingMain::storedNumberServices(), remaining);
    QCOMPARE(int(m.main->Services.size()), remaining);
    QCOMPARE(m.main->mnuRemoveService->isEnabled(), removeEnabled);
    // The main window becomes lower only when a service window goes away. A reloaded window keeps
    // its place in the stack, so the height must then be unchanged.
    if (remaining < services)
        QVERIFY(m.main->height() < heightBefore);
    else
        QCOMPARE(m.main->height(), heightBefore);

    // A removed middle service is listed under its default name again.
    frmRemoveService again(*m.main);
    // When the highest number was removed there is no entry left to look at: removing 3 of 3
    // leaves indexes 0 and 1, and remove - 1 would be 2.
    if (remove < services)
        QCOMPARE(again.comboServices->itemText(remove - 1),
                 QStringLiteral("Service %1").arg(remove));
    QCOMPARE(again.comboServices->count(), remaining);
}

void TestRemoveService::answeringNoKeepsTheDialogOpen() {
    RecordingMain m(3);
    QVERIFY(m.ok);
    Name(2, QStringLiteral("Afternoon"));
    m.app.prompter.queueAnswer(PromptAnswer::No);
    frmRemoveService dialog(*m.main);
    // The dialog is shown here because the test checks isVisible() afterwards, which would be
    // false for a dialog never shown, whatever the answer did.
    dialog.show();
    dialog.comboServices->setCurrentIndex(1);

    dialog.cmdOK->click();

    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.comboServices->currentIndex(), 1);
    // No means no trace: no window was unloaded or reloaded, the settings key still exists and the
    // count is unchanged.
    QVERIFY(m.app.events.isEmpty());
    QVERIFY(RegistryKeyExists(HKEY_LOCAL_MACHINE, RecordingMain::key(2)));
    QCOMPARE(m.main->NumberServices, 3);
}

// Quotes inside a name are neither doubled nor escaped; the question just sets its own pair around
// the name.
void TestRemoveService::nameWithQuotesIsQuotedAsIs() {
    QCOMPARE(RemoveServiceQuestion(QStringLiteral("The \"Big\" Show")),
             QStringLiteral("Are you sure you want to remove the Service \"The \"Big\" Show\"?"));
}

QTEST_MAIN(TestRemoveService)
#include "tst_removeservice.moc"
