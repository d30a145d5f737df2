// The main window's commands: Add Service, the menus' enabling rules, the
// commands handed to other windows, the help items and the tray icon.
#include "../RecordingServiceWindow.h"
#include "app/mainwindow/ManualEntryForService.h"
#include "app/tools/ManualEntry.h"
#include "app/tools/TextViewer.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTimer>

// Each slot ending in _data fills the rows for the slot it is named after. Every test builds its
// own RecordingMain, so services, menu state and recorded events do not carry over from one row to
// the next.
class TestMainMenus : public QObject {
    Q_OBJECT

private slots:
    void addServiceOpensTheNewServiceSettings();
    void addServiceStopsAtTheMostServices_data();
    void addServiceStopsAtTheMostServices();
    void enablingFollowsTheActiveWindow_data();
    void enablingFollowsTheActiveWindow();
    void commandsReachTheirWindows_data();
    void commandsReachTheirWindows();
    void removeServiceFollowsTheCount_data();
    void removeServiceFollowsTheCount();
    void updateInformation_data();
    void updateInformation();
    void automaticSetUpNeedsFileLocations_data();
    void automaticSetUpNeedsFileLocations();
    void trayIconAnswersOnlyWhenInTray_data();
    void trayIconAnswersOnlyWhenInTray();
    void setManuallyStartsWithTheActiveServiceValues();
    void helpWithoutAViewerSaysSo_data();
    void helpWithoutAViewerSaysSo();
};

namespace {

// Finds the window by the title StandInServiceWindow gives it, such as "Service 2". With no match
// the active window stays as it was, and no failure is reported here.
void Activate(RecordingMain& m, int service) {
    const QList<QMdiSubWindow*> subs = m.main->mdiArea()->subWindowList();
    for (QMdiSubWindow* sub : subs) {
        if (sub->widget()->windowTitle() == QStringLiteral("Service %1").arg(service))
            m.main->mdiArea()->setActiveSubWindow(sub);
    }
}

} // namespace

void TestMainMenus::addServiceOpensTheNewServiceSettings() {
    RecordingMain m(3, QStringLiteral("/DEBUG"));
    QVERIFY(m.ok);
    const int heightBefore = m.main->height();

    m.main->mnuAddService->trigger();

    QCOMPARE(RecordingMain::storedNumberServices(), 4);
    QCOMPARE(m.main->NumberServices, 4);
    QCOMPARE(int(m.main->Services.size()), 4);
    // The whole list is compared, so the new window must be loaded before its settings open, and
    // no existing service may be edited, reloaded or unloaded on the way.
    QCOMPARE(m.app.events,
             (QStringList{QStringLiteral("load 4"), QStringLiteral("edit properties 4")}));
    QVERIFY(m.main->height() >= heightBefore);
    QCOMPARE(m.main->mdiArea()->activeSubWindow()->widget()->windowTitle(),
             QStringLiteral("Service 4"));
    const QStringList log = m.app.LogLines();
    const QStringList steps{
        QStringLiteral("Incrementing NumberServices"), QStringLiteral("Loading New Service info"),
        QStringLiteral("Displaying New Service"), QStringLiteral("Editing New Service")};
    // Checks order as well as presence: each search starts at the line where the previous step was
    // found, so other lines may lie between the steps. A missing step gives -1, and QVERIFY2 then
    // leaves the test before that value is used as a start position.
    qsizetype from = 0;
    for (const QString& step : steps) {
        from = log.indexOf(step, from);
        QVERIFY2(from >= 0, qPrintable(step));
    }
}

// ZNT runs at most 99 services (the start-up refuses a larger count): Add
// Service is offered below that, and a 100th service is never stored.
void TestMainMenus::addServiceStopsAtTheMostServices_data() {
    QTest::addColumn<int>("services");
    QTest::addColumn<bool>("offered");
    QTest::newRow("98") << 98 << true;
    QTest::newRow("99") << 99 << false;
}

void TestMainMenus::addServiceStopsAtTheMostServices() {
    QFETCH(int, services);
    QFETCH(bool, offered);
    RecordingMain m(services);
    QVERIFY(m.ok);
    QCOMPARE(m.main->mnuAddService->isEnabled(), offered);

    // Called directly, because triggering a disabled action does nothing and the row with 99
    // services would then never reach the limit inside AddService. Both rows end at 99: one
    // service is added to 98, and none to 99.
    m.main->AddService();
    // The count lives in three places, the registry, NumberServices and the list of windows, and
    // they must agree after an accepted call as well as after a refused one.
    QCOMPARE(RecordingMain::storedNumberServices(), 99);
    QCOMPARE(m.main->NumberServices, 99);
    QCOMPARE(int(m.main->Services.size()), 99);
    QVERIFY(!m.main->mnuAddService->isEnabled());
}

void TestMainMenus::enablingFollowsTheActiveWindow_data() {
    // 0 stands for no active service window; other values are service numbers counted from 1.
    QTest::addColumn<int>("active");
    QTest::newRow("main window") << 0;
    QTest::newRow("service 2") << 2;
}

void TestMainMenus::enablingFollowsTheActiveWindow() {
    QFETCH(int, active);
    RecordingMain m(3);
    QVERIFY(m.ok);
    // Clears whatever window start-up left active, so that the row with 0 really tests the case
    // without one.
    m.main->mdiArea()->setActiveSubWindow(nullptr);
    if (active)
        Activate(m, active);

    // QMenu emits this signal just before it opens. Emitting it by hand stands for opening both
    // menus without putting a popup on the screen.
    emit m.main->mnuFile->aboutToShow();
    emit m.main->mnuManual->aboutToShow();

    QCOMPARE(m.main->mnuFileServiceProperties->isEnabled(), active != 0);
    QCOMPARE(m.main->mnuSetManually->isEnabled(), active != 0);
    // Printing stays disabled in both rows, whichever window is active.
    QVERIFY(!m.main->mnuFilePrint->isEnabled());
}

void TestMainMenus::commandsReachTheirWindows_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("active");
    QTest::addColumn<QStringList>("events");
    // An empty event list in a row means that the command must reach no window at all, as for the
    // service commands triggered while none is active.
    const auto row = [](const char* name, const char* item, int active, QStringList events) {
        QTest::newRow(name) << QString::fromLatin1(item) << active << events;
    };
    row("properties", "properties", 2, {QStringLiteral("edit properties 2")});
    row("properties, none active", "properties", 0, {});
    row("popup properties", "popup properties", 1, {QStringLiteral("edit properties 1")});
    row("popup edit", "popup edit", 3, {QStringLiteral("edit output 3")});
    row("popup delete", "popup delete", 3, {QStringLiteral("delete output 3")});
    row("popup delete, none active", "popup delete", 0, {});
    row("cart browser", "cart browser", 0, {QStringLiteral("cart browser")});
    row("support file", "support file", 0, {QStringLiteral("support file owned")});
    row("set manually", "set manually", 2, {QStringLiteral("manual entry owned over 2")});
    row("set manually, none active", "set manually", 0, {});
    row("help contents", "help contents", 0, {QStringLiteral("help ZNT.CHM")});
    row("remove service", "remove service", 0, {QStringLiteral("remove service owned")});
}

void TestMainMenus::commandsReachTheirWindows() {
    QFETCH(QString, item);
    QFETCH(int, active);
    QFETCH(QStringList, events);
    RecordingMain m(3);
    QVERIFY(m.ok);
    frmMain* main = m.main;
    QStringList& log = m.app.events;
    // From here on the handlers are replaced by ones that write to the fixture's event list. They
    // share that list with the service windows, so one comparison at the end covers commands sent
    // to either.
    main->OpenCartBrowser = [&] { log.append(QStringLiteral("cart browser")); };
    main->OpenSupportFileMaker = [&](QWidget* owner) {
        // A wrong owner is logged as "x" rather than ignored, so the failed comparison shows that
        // the handler ran but was given another window.
        log.append(owner == main ? QStringLiteral("support file owned") : QStringLiteral("x"));
    };
    // The active service is identified by comparing addresses: a match at index 1 logs "over 2".
    // With a wrong owner or an unknown window nothing is logged, and the row fails on the missing
    // line.
    main->OpenManualEntry = [&](QWidget* owner, ServiceChildWindow& window) {
        for (size_t i = 0; i < main->Services.size(); ++i) {
            if (owner == main && main->Services[i].get() == &window)
                log.append(QStringLiteral("manual entry owned over %1").arg(i + 1));
        }
    };
    main->OpenHelpFile = [&](const QString& path) {
        // Only the file name is logged, since the folder belongs to the test's temporary
        // installation and cannot be written into a row.
        log.append(QStringLiteral("help ") + QFileInfo(path).fileName());
        return true;
    };
    main->ShowRemoveService = [&](frmMain& owner) {
        log.append(&owner == main ? QStringLiteral("remove service owned") : QStringLiteral("x"));
    };
    main->mdiArea()->setActiveSubWindow(nullptr);
    if (active)
        Activate(m, active);
    // Built after Load from the window's own actions. A new row needs its item name here too:
    // value() returns a null pointer for an unknown name, and the trigger below would be called on
    // it.
    const QHash<QString, QAction*> items{
        {QStringLiteral("properties"), main->mnuFileServiceProperties},
        {QStringLiteral("popup properties"), main->mnuPopupServiceMainProperties},
        {QStringLiteral("popup edit"), main->mnuPopupServiceEdit},
        {QStringLiteral("popup delete"), main->mnuPopupServiceDelete},
        {QStringLiteral("cart browser"), main->mnuCartBrowser},
        {QStringLiteral("support file"), main->mnuSupportFile},
        {QStringLiteral("set manually"), main->mnuSetManually},
        {QStringLiteral("help contents"), main->mnuHelpContents},
        {QStringLiteral("remove service"), main->mnuRemoveService},
    };

    items.value(item)->trigger();

    QCOMPARE(log, events);
}

void TestMainMenus::removeServiceFollowsTheCount_data() {
    QTest::addColumn<int>("services");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << true;
}

void TestMainMenus::removeServiceFollowsTheCount() {
    QFETCH(int, services);
    QFETCH(bool, enabled);
    RecordingMain m(services);
    QVERIFY(m.ok);
    QCOMPARE(m.main->mnuRemoveService->isEnabled(), enabled);
    // Adding takes the count from 1 to 2 or from 2 to 3, so the command must be enabled afterwards
    // in both rows, including the one where it started disabled.
    m.main->mnuAddService->trigger();
    QVERIFY(m.main->mnuRemoveService->isEnabled());
}

void TestMainMenus::updateInformation_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("notes") << true << QByteArray("Version notes");
}

void TestMainMenus::updateInformation() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    RecordingMain m(1);
    QVERIFY(m.ok);
    // The missing file and the empty one are separate rows with the same expected result: no
    // viewer and no message.
    if (exists) {
        QFile file(m.main->UpdatesFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString shown;
    QString title;
    // The viewer is modal, so the trigger below does not return until it is closed. This timer
    // fires inside the viewer's own event loop, reads the text and title and then rejects the
    // dialog; without it the test would hang. If no viewer opens, both strings stay empty.
    QTimer shownCheck;
    QObject::connect(&shownCheck, &QTimer::timeout, [&] {
        if (auto* viewer = qobject_cast<frmPrintPreview*>(QApplication::activeModalWidget())) {
            shown = viewer->rtfFile->toPlainText();
            title = viewer->windowTitle();
            viewer->reject();
        }
    });
    shownCheck.start(0);

    m.main->mnuUpdateInfo->trigger();

    // An empty title proves that no viewer was seen, which the text alone could not tell apart
    // from a viewer showing an empty file.
    QCOMPARE(title, content.isEmpty() ? QString() : QStringLiteral("Update Information"));
    QCOMPARE(shown, QString::fromLatin1(content));
    QVERIFY(m.app.prompter.texts().isEmpty());
}

void TestMainMenus::automaticSetUpNeedsFileLocations_data() {
    QTest::addColumn<QString>("dataLocation");
    QTest::addColumn<bool>("asked");
    QTest::newRow("not set") << QString() << true;
    QTest::newRow("set") << QStringLiteral("D:\\data") << false;
}

void TestMainMenus::automaticSetUpNeedsFileLocations() {
    QFETCH(QString, dataLocation);
    QFETCH(bool, asked);
    RecordingMain m(1);
    QVERIFY(m.ok);
    // This is a program-wide variable, not a field of the main window. It is set after Load, right
    // before the command that depends on it.
    CastrelDataLocation = dataLocation;

    m.main->mnuAutoSetup->trigger();

    // The file locations then reopen the audio wall, which reports its own problems.
    const QString question =
        QStringLiteral("You must setup your Castrel File Locations before you can use this tool");
    // value(0) gives an empty string when nothing was asked, so the same line serves both rows.
    // Only the first message is compared, because others may follow it.
    QCOMPARE(m.app.prompter.texts().value(0) == question, asked);
    if (asked)
        QCOMPARE(m.app.prompter.messages.constFirst().icon, PromptIcon::Exclamation);
    // The event comes from the ShowFileLocations handler that makeMain installs, so no real dialog
    // opens.
    QCOMPARE(m.app.events.contains(QStringLiteral("file locations")), asked);
}

void TestMainMenus::trayIconAnswersOnlyWhenInTray_data() {
    QTest::addColumn<bool>("inTray");
    // The activation reason travels through the table as an int and is cast back where the signal
    // is emitted.
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("popup");
    QTest::newRow("click, in tray") << true << int(QSystemTrayIcon::Trigger) << true << false;
    QTest::newRow("double click, in tray")
        << true << int(QSystemTrayIcon::DoubleClick) << true << false;
    QTest::newRow("right click, in tray") << true << int(QSystemTrayIcon::Context) << false << true;
    QTest::newRow("middle click, in tray")
        << true << int(QSystemTrayIcon::MiddleClick) << false << false;
    QTest::newRow("right click, visible")
        << false << int(QSystemTrayIcon::Context) << false << false;
}

void TestMainMenus::trayIconAnswersOnlyWhenInTray() {
    QFETCH(bool, inTray);
    QFETCH(int, reason);
    QFETCH(bool, restored);
    QFETCH(bool, popup);
    RecordingMain m(1);
    QVERIFY(m.ok);
    // In the tray means both minimised and hidden; a restoring click has to undo both, which the
    // checks below test separately.
    if (inTray) {
        m.main->setWindowState(Qt::WindowMinimized);
        m.main->hide();
    }

    // Emitted on the icon object itself, so the test needs no system tray; the fixture reports
    // none as available.
    emit m.main->trayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));

    // The window must be visible if it was never hidden or if the click restored it. For a right
    // click in the tray this is !true || false, so it must stay hidden while the popup shows.
    QCOMPARE(m.main->isVisible(), !inTray || restored);
    if (restored)
        QVERIFY(!m.main->isMinimized());
    QCOMPARE(m.main->mPopupSys->isVisible(), popup);
    m.main->mPopupSys->hide();
}

// The menu command as the program wires it: the window opened over the
// active service starts with that service's presenter and show.
void TestMainMenus::setManuallyStartsWithTheActiveServiceValues() {
    RecordingMain m(2);
    QVERIFY(m.ok);
    m.main->OpenManualEntry = ShowManualEntryFor;
    // Index 1 is service 2, the one activated below. Service 1 is given no such values, so the
    // text checks fail if the window is filled from the wrong service.
    clsZNTService& service = m.main->Services[1]->ServiceInfo();
    service.PresenterReference = QStringLiteral("P7");
    service.PresenterFullName = QStringLiteral("Pat Seven");
    service.ShowReference = QStringLiteral("S3");
    service.ShowTitle = QStringLiteral("Breakfast");
    Activate(m, 2);

    m.main->mnuSetManually->trigger();

    // The command hands back no pointer, so the window is looked up among the visible top-level
    // widgets. A window with a parent still counts as top-level in Qt, which is why the parent can
    // be checked as well.
    frmManualZNT* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* entry = qobject_cast<frmManualZNT*>(w); entry && entry->isVisible())
            window = entry;
    }
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), m.main);
    QCOMPARE(window->txtPresenterReference->text(), QStringLiteral("P7"));
    QCOMPARE(window->txtPresenterFullname->text(), QStringLiteral("Pat Seven"));
    QCOMPARE(window->txtShowReference->text(), QStringLiteral("S3"));
    QCOMPARE(window->txtShowTitle->text(), QStringLiteral("Breakfast"));
    window->close();
}

void TestMainMenus::helpWithoutAViewerSaysSo_data() {
    QTest::addColumn<bool>("viewerOpens");
    QTest::newRow("viewer opens the file") << true;
    QTest::newRow("no viewer") << false;
}

void TestMainMenus::helpWithoutAViewerSaysSo() {
    QFETCH(bool, viewerOpens);
    RecordingMain m(1);
    QVERIFY(m.ok);
    QString opened;
    // The return value tells the main window whether a viewer took the file; false must lead to
    // the message checked below.
    m.main->OpenHelpFile = [&](const QString& path) {
        opened = path;
        return viewerOpens;
    };
    // Drops anything start-up may have asked, so that the checks count only what the help command
    // shows.
    m.app.prompter.clear();
    m.main->mnuHelpContents->trigger();
    // The path is checked in both rows: the file must be offered to a viewer before the program
    // says there is none, and the message then names that same path.
    QCOMPARE(opened, m.main->HelpFilePath());
    if (viewerOpens) {
        QVERIFY(m.app.prompter.messages.isEmpty());
    } else {
        QCOMPARE(m.app.prompter.texts(), QStringList{frmMain::NoHelpViewerMessage(opened)});
        QCOMPARE(m.app.prompter.lastMessage().icon, PromptIcon::Exclamation);
    }
}

QTEST_MAIN(TestMainMenus)
#include "tst_mainmenus.moc"
