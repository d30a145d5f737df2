// ZNT's start-up: the order of its steps and log lines, its checks, the
// playout environment with its dialogs, and the service windows it creates.
#include "../AppFixture.h"
#include "NothingWritten.h"
#include "UnreadableFile.h"
#include "app/mainwindow/ServiceWindows.h"
#include "platform/IniFile.h"
#include "service/OutputDialogs.h"
#include "service/frmService.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void withoutPlayoutData();
    void audioWallConnects();
    void audioWallFailsTwice();
    void fileLocationsMendTheAudioWall();
    void cartCountNoWallHasHoldsNoBox();
    void listsThatCannotBeOpenedHoldNoStart();
    void cancelledConfigurationChooser();
    void chosenConfigurationSetIsRead();
    void secondCopyEnds();
    void firstCopyComesToTheFront();
    void numberOfServices_data();
    void numberOfServices();
    void switchesInAnyLetterCase();
    void minimisedWithoutTray();
    void minimisedIntoTray();
    void helpItemsFollowTheHelpFile();
    void loadServicesAgainAddsOnlyTheNewWindow();
    void restoringFromMaximisedLeavesNoOverlap();
    void programServiceWindows();
};

namespace {

// Service windows need configuration dialogs; this test opens none.
class NoSettingsDialog final : public ServiceSettingsDialog {
public:
    // The callback is dropped without being called, so code that waits for this dialog to finish
    // would never hear of it.
    void ShowModeless(std::function<void()>) override {}
    void ShowModal() override {}
    bool IsVisible() const override { return false; }
    void Raise() override {}
    void Cancel() override {}
    bool PropertiesChanged() const override { return false; }
};

// Satisfies the interface without opening a window. LoadServiceSettings hands out a new inert
// dialog on each call, owned by the caller, and RunOutputProperties returns no output.
class NoServiceDialogs final : public ServiceDialogs {
public:
    QString ChooseOutputType() override { return QStringLiteral("0"); }
    OutputPtr RunOutputProperties(qint32, const OutputPtr&) override { return nullptr; }
    std::unique_ptr<ServiceSettingsDialog> LoadServiceSettings(qint16) override {
        return std::make_unique<NoSettingsDialog>();
    }
};

// The lines logged up to the check for another running copy, beginning with an empty line. A
// second copy ends right after these, so they form a block of their own.
const QStringList kChecks = {
    QString(),
    QStringLiteral("Starting Tolvane ZNT v1.0.0"),
    QStringLiteral("Checking for MDAC"),
    QStringLiteral("Checking for IE"),
    QStringLiteral("Checking for Previous Instance"),
};

// The parameter is the number the log reports as found, which can differ from the number of
// windows: a stored 0 logs "Found 0" and still gives one window.
QStringList ServiceLines(int found) {
    return {QStringLiteral("Found %1 ZNT Services in Registry").arg(found),
            QStringLiteral("Pre-create Services"),
            QStringLiteral("Services Created OK"),
            QStringLiteral("Pre-set window size OK"),
            QStringLiteral("Set window size OK"),
            QStringLiteral("Loaded Services OK"),
            QStringLiteral("Shown Services OK")};
}

// The lines of the start-up itself, in their order; lines that the routines
// it calls write (folder tests, the audio wall) are left out.
QStringList StartUpLines(const QStringList& lines) {
    // Only the found counts 0, 1 and 3 are known here. A "Found 2" line would be filtered out like
    // a foreign one, so a test with another count has to compare the unfiltered log.
    static const QStringList own =
        kChecks + ServiceLines(0) + ServiceLines(1) + ServiceLines(3) +
        QStringList{QStringLiteral("Previous Instance found - exiting"),
                    QStringLiteral("Loading Splash Screen"),
                    QStringLiteral("Initialing Global Variables"), QStringLiteral("Displayed OK")};
    QStringList result;
    // Order and repeats are kept, so a step logged twice or out of turn still fails the
    // comparison.
    for (const QString& line : lines) {
        if (own.contains(line))
            result.append(line);
    }
    return result;
}

// The log of a start that reaches its end: five lines of checks, three for splash and globals,
// then seven for the services, 15 in all.
QStringList FullStartUp(int found) {
    return kChecks +
           QStringList{QStringLiteral("Loading Splash Screen"),
                       QStringLiteral("Initialing Global Variables"),
                       QStringLiteral("Displayed OK")} +
           ServiceLines(found);
}

// The playout INI names a cart folder that is not there.
void PointCartsNowhere(AppFixture& app) {
    // Needs the playout fixture's INI in place, and must run before Load reads it.
    QFile ini(app.Path(QStringLiteral("windows/castrel.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll().replace("D:\\Playout\\Carts", "D:\\Nowhere");
    ini.close();
    // The new path is six characters shorter than the old one, so the file has to be emptied
    // first, or the end of the old text would remain behind the new.
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text);
}

} // namespace

void TestStartUp::withoutPlayoutData() {
    AppFixture app;
    frmMain& main = app.makeMain();

    QVERIFY(main.Load(QStringLiteral("/DEBUG")));

    // The unfiltered log is compared here: without playout data the start must not write a single
    // line about folders or the audio wall.
    QCOMPARE(app.LogLines(), FullStartUp(1));
    QCOMPARE(app.splashTexts, QStringList{QStringLiteral("Initialising settings..")});
    QVERIFY(app.prompter.messages.isEmpty());
    QCOMPARE(CastrelDataLocation, QString());
    QCOMPARE(main.windowTitle(), QStringLiteral("Tolvane Zentrix"));
    QVERIFY(main.isVisible());
    // No count was stored, and a missing count means one service.
    QCOMPARE(main.NumberServices, 1);
    QCOMPARE(app.events, QStringList{QStringLiteral("load 1")});
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QVERIFY(main.mdiArea()->subWindowList().constFirst()->isVisible());
    QCOMPARE(ItemSlotCount, 50);
    // This is the level the /DEBUG switch sets.
    QCOMPARE(LogLevel, 10);
}

void TestStartUp::audioWallConnects() {
    AppFixture app;
    app.usePlayoutFixture();
    frmMain& main = app.makeMain();

    QVERIFY(main.Load(QStringLiteral("/DEBUG")));

    QCOMPARE(StartUpLines(app.LogLines()), FullStartUp(1));
    // The second splash text belongs to the connection of the audio wall and appears only when
    // there is playout data.
    QCOMPARE(app.splashTexts, (QStringList{QStringLiteral("Initialising settings.."),
                                           QStringLiteral("Getting Castrel Audio Information..")}));
    QCOMPARE(CastrelDataLocation, QStringLiteral("D:\\Playout\\Data"));
    // The parts of the wall are numbered from 1.
    QVERIFY(CartPart[1].IsOpen);
    // A connection that works the first time must not bring up the file locations dialog.
    QVERIFY(!app.events.contains(QStringLiteral("file locations")));
    QVERIFY(app.prompter.messages.isEmpty());
}

void TestStartUp::audioWallFailsTwice() {
    AppFixture app;
    app.usePlayoutFixture();
    PointCartsNowhere(app);
    frmMain& main = app.makeMain();

    QVERIFY(!main.Load(QStringLiteral("/DEBUG")));

    // The dialog is offered once, after the first failure. Nothing is corrected in it here, so the
    // second attempt fails as well and there is no third.
    QCOMPARE(app.events, QStringList{QStringLiteral("file locations")});
    // Each failed connection told the user why, then the start gives up.
    QCOMPARE(app.prompter.messages.size(), 3);
    QCOMPARE(app.prompter.lastMessage().text,
             QStringLiteral("You must set the File and Audio locations"));
    QCOMPARE(app.prompter.lastMessage().icon, PromptIcon::Exclamation);
    QCOMPARE(app.prompter.lastMessage().buttons, PromptButtons::Ok);
    // The log stops before "Displayed OK" and the service lines, because the start is given up
    // before the main window is shown or a service window is made.
    QCOMPARE(StartUpLines(app.LogLines()),
             (kChecks + QStringList{QStringLiteral("Loading Splash Screen"),
                                    QStringLiteral("Initialing Global Variables")}));
    QCOMPARE(app.splashTexts.last(), QStringLiteral("Getting Castrel Audio Information.."));
    QVERIFY(!main.isVisible());
    QVERIFY(app.windows.isEmpty());
}

void TestStartUp::fileLocationsMendTheAudioWall() {
    AppFixture app;
    app.usePlayoutFixture();
    PointCartsNowhere(app);
    // Plays the user who corrects the folder in the dialog. Only the parts in memory change while
    // the INI still names the missing folder, so the second attempt has to use CartPart.
    app.onFileLocations = [] {
        for (int p = 1; p <= CartPartCount; ++p)
            CartPart[p].Directory = QStringLiteral("D:\\Playout\\Carts");
    };
    frmMain& main = app.makeMain();

    QVERIFY(main.Load(QStringLiteral("/DEBUG")));

    QCOMPARE(app.events.first(), QStringLiteral("file locations"));
    // The first failure may have told the user why, so this rules out only the message that ends
    // the start, not messages altogether.
    QVERIFY(!app.prompter.texts().contains(
        QStringLiteral("You must set the File and Audio locations")));
    QCOMPARE(StartUpLines(app.LogLines()), FullStartUp(1));
}

// Audwall.ini holds a number of carts no audio wall has: the start-up goes
// on without the audio wall, with no box or dialog to hold an unattended
// station, and nothing is written into the cart folder.
void TestStartUp::cartCountNoWallHasHoldsNoBox() {
    AppFixture app;
    app.usePlayoutFixture();
    const QString carts = app.Path(QStringLiteral("d/playout/carts"));
    IniFile wall(carts + QStringLiteral("/Audwall.ini"));
    QVERIFY(wall.writeString(QStringLiteral("Audiowall"), QStringLiteral("NoCarts"),
                             QStringLiteral("2000000000")));
    QVERIFY(wall.writeString(QStringLiteral("Audiowall"), QStringLiteral("Version"),
                             QStringLiteral("2.6")));
    // Taken after both values are written to Audwall.ini, so that any later difference comes from
    // the start itself.
    const QMap<QString, QByteArray> before = FolderContents(carts);
    frmMain& main = app.makeMain();

    {
        // The cap lives only for this block, around Load. It is 16,777,216 bytes; a file with even
        // one byte for each of the 2,000,000,000 carts would be more than a hundred times larger.
        const FileSizeCap cap(16 * 1024 * 1024);
        QVERIFY(main.Load(QStringLiteral("/DEBUG")));
    }

    QVERIFY2(app.prompter.messages.isEmpty(), qPrintable(app.prompter.texts().join('\n')));
    QVERIFY(!app.events.contains(QStringLiteral("file locations")));
    QVERIFY(main.isVisible());
    QCOMPARE(StartUpLines(app.LogLines()), FullStartUp(1));
    // Looked up in the full log, because StartUpLines leaves out what the audio wall writes.
    QVERIFY(app.LogLines().contains(
        QStringLiteral("Audio Wall not connected: NoCarts=2000000000 in Audwall.ini is not from 1 "
                       "to 999999")));
    QVERIFY(FolderContents(carts) == before);
    CartInfo info;
    // Without a connected wall even cart 1 cannot be looked up, and GetCartInfo reports -1.
    QCOMPARE(GetCartInfo(info, 1), -1);
}

// Every cart list is there but cannot be opened (ZNT's user may not read
// them): the start-up goes on with no box or dialog to hold an unattended
// station, the log names each list, and the carts read blank.
void TestStartUp::listsThatCannotBeOpenedHoldNoStart() {
    AppFixture app;
    app.usePlayoutFixture();
    // The fixture's list is spelt in capitals. On a case-sensitive file system it would stay
    // beside the unreadable Carts1.lst and could be read in its stead.
    QVERIFY(QFile::remove(app.Path(QStringLiteral("d/playout/carts/CARTS1.LST"))));
    const UnreadableFile list1(app.Path(QStringLiteral("d/playout/carts/Carts1.lst")));
    const UnreadableFile list2(app.Path(QStringLiteral("d/playout/carts/Carts2.lst")));
    // The test proves nothing if the files can be read after all, so it stops here when they could
    // not be set up.
    QVERIFY2(list1.IsPlaced() && list2.IsPlaced(), "no file here refuses to be read");
    frmMain& main = app.makeMain();

    QVERIFY(main.Load(QStringLiteral("/DEBUG")));

    QVERIFY2(app.prompter.messages.isEmpty(), qPrintable(app.prompter.texts().join('\n')));
    QVERIFY(!app.events.contains(QStringLiteral("file locations")));
    QVERIFY(main.isVisible());
    QCOMPARE(StartUpLines(app.LogLines()), FullStartUp(1));
    for (int p : {1, 2}) {
        const QString failed = QStringLiteral("Carts%1.lst: opening failed, error ").arg(p);
        QVERIFY2(app.LogLines().join('\n').contains(failed), qPrintable(failed));
    }
    CartInfo info;
    // A positive result sets this apart from a missing wall, which gives -1: the wall is connected
    // and has the cart, but its details are blank.
    QVERIFY(GetCartInfo(info, 1) > 0);
    QCOMPARE(info, BlankCartInfo);
}

void TestStartUp::cancelledConfigurationChooser() {
    AppFixture app;
    app.usePlayoutFixture();
    // This value makes the start ask which configuration set to use; without it no chooser
    // appears.
    SaveRegistryLong(HKEY_LOCAL_MACHINE, CastrelProductKey(), QStringLiteral("MultiConfigFile"), 1,
                     0);
    // The argument is the chooser's answer, and a null string stands for Cancel.
    frmMain& main = app.makeMain(QString());

    QVERIFY(!main.Load(QStringLiteral("/DEBUG")));

    QCOMPARE(app.chooserShown, 1);
    QVERIFY(app.prompter.messages.isEmpty());
    // Compared unfiltered: after Cancel nothing more is logged, so no folder was tested and no
    // connection tried.
    QCOMPARE(app.LogLines(),
             (kChecks + QStringList{QStringLiteral("Loading Splash Screen"),
                                    QStringLiteral("Initialing Global Variables")}));
    QVERIFY(!main.isVisible());
    QVERIFY(app.windows.isEmpty());
}

void TestStartUp::chosenConfigurationSetIsRead() {
    AppFixture app;
    app.usePlayoutFixture();
    SaveRegistryLong(HKEY_LOCAL_MACHINE, CastrelProductKey(), QStringLiteral("MultiConfigFile"), 1,
                     0);
    // The second set names folders that are not there: no data location is
    // needed to tell it was read, only its data folder.
    app.onFileLocations = [] {};
    frmMain& main = app.makeMain(QStringLiteral("studio2.ini"));

    // The result is left unchecked, since the second set's folders do not exist and the start may
    // well fail after reading it.
    main.Load(QStringLiteral("/DEBUG"));

    QCOMPARE(app.chooserShown, 1);
    // Both are globals filled while the chosen set is read; the data folder proves that the file
    // itself was read and not merely its name kept.
    QCOMPARE(CastrelIniPath, QStringLiteral("studio2.ini"));
    QCOMPARE(CastrelDataLocation, QStringLiteral("D:\\Studio2\\Data"));
}

void TestStartUp::secondCopyEnds() {
    AppFixture app;
    // The first copy: a local server under this program's name.
    QLocalServer first;
    // The server has to listen before Load runs, because Load finds the other copy by connecting
    // to this name.
    QVERIFY(first.listen(PreviousInstance::serverName()));
    QByteArray request;
    connect(&first, &QLocalServer::newConnection, this, [&] {
        QLocalSocket* socket = first.nextPendingConnection();
        connect(socket, &QLocalSocket::readyRead, this,
                [&, socket] { request += socket->readAll(); });
    });
    frmMain& main = app.makeMain();

    QVERIFY(!main.Load(QStringLiteral("/DEBUG")));

    // The full log ends with this line, so the second copy touches neither settings nor services.
    QCOMPARE(app.LogLines(),
             kChecks + QStringList{QStringLiteral("Previous Instance found - exiting")});
    QVERIFY(app.prompter.messages.isEmpty());
    QVERIFY(app.splashTexts.isEmpty());
    // Both ends live in this process, so the connection is accepted and the bytes are read only
    // while this wait runs the event loop. The text is collected because it may arrive in pieces.
    QVERIFY(QTest::qWaitFor([&] { return request.contains("SHOW"); }, 5000));
}

void TestStartUp::firstCopyComesToTheFront() {
    AppFixture app;
    frmMain& main = app.makeMain();
    QVERIFY(main.Load(QStringLiteral("/MINIMIZED")));
    QVERIFY(main.isMinimized());

    // A later copy asks this one to show itself.
    QLocalSocket later;
    // Load made this program the first copy, so it is now listening under the name that a later
    // copy connects to.
    later.connectToServer(PreviousInstance::serverName());
    QVERIFY(later.waitForConnected(5000));
    later.write("SHOW\n");
    later.flush();

    // The window is restored from the event loop, once the request has been received.
    QVERIFY(QTest::qWaitFor([&] { return !main.isMinimized(); }, 5000));
    QVERIFY(main.isVisible());
}

// A count above the most services one ZNT runs (a damaged value) is
// refused with a log line and no box: ZNT starts with one service, as for a
// missing value, and the stored count stays as it was.
void TestStartUp::numberOfServices_data() {
    // "found" is what the log reports and "windows" is what gets created. They differ only for a
    // stored 0, which logs 0 but creates one window. The rows 99 and 100 stand on either side of
    // the limit.
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("windows");
    QTest::addColumn<bool>("refused");
    QTest::newRow("missing") << false << 0 << 1 << 1 << false;
    QTest::newRow("0") << true << 0 << 0 << 1 << false;
    QTest::newRow("1") << true << 1 << 1 << 1 << false;
    QTest::newRow("3") << true << 3 << 3 << 3 << false;
    QTest::newRow("99, the most") << true << 99 << 99 << 99 << false;
    QTest::newRow("100") << true << 100 << 1 << 1 << true;
    QTest::newRow("largest 32-bit") << true << 2147483647 << 1 << 1 << true;
}

void TestStartUp::numberOfServices() {
    QFETCH(bool, stored);
    QFETCH(int, value);
    QFETCH(int, found);
    QFETCH(int, windows);
    QFETCH(bool, refused);
    AppFixture app;
    // A missing count is a case of its own, so nothing is written for it, not even 0.
    if (stored)
        app.setNumberServices(value);
    frmMain& main = app.makeMain();

    QVERIFY(main.Load(QStringLiteral("/DEBUG")));

    QStringList expected = FullStartUp(found);
    if (refused) {
        // Puts the refusal just before the "Found" line: 15 expected lines less the 7 service
        // lines gives index 8, right after "Displayed OK".
        expected.insert(expected.size() - ServiceLines(found).size(),
                        QStringLiteral("NumberServices=%1 in the settings is more than the 99 "
                                       "services ZNT runs: starting with one service")
                            .arg(value));
    }
    QCOMPARE(app.LogLines(), expected);
    QVERIFY(app.prompter.messages.isEmpty());
    // The fallback of -1 tells a missing value from a stored 0. It also shows that the start
    // neither creates the value nor overwrites a refused one.
    QCOMPARE(GetRegistryLong(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT"),
                             QStringLiteral("NumberServices"), -1),
             stored ? value : -1);
    QCOMPARE(main.NumberServices, windows);
    QCOMPARE(int(main.Services.size()), windows);
    QCOMPARE(main.mnuRemoveService->isEnabled(), windows > 1);
    // In creation order, entry i belongs to service i + 1, which the comparisons below rely on.
    const QList<QMdiSubWindow*> subs = main.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(subs.size(), windows);
    const ServiceLayout layout = main.ServiceWindowLayout();
    for (int i = 0; i < windows; ++i) {
        QCOMPARE(app.windows[i]->number(), i + 1);
        QVERIFY(subs[i]->isVisible());
        QCOMPARE(subs[i]->geometry(), layout.serviceGeometry(i + 1));
    }
    // The width is fixed; the height holds every window (many windows: as
    // many as the screen's height allows, the rest scroll).
    QCOMPARE(main.minimumWidth(), main.maximumWidth());
    if (windows <= 3)
        QVERIFY(main.mdiArea()->viewport()->height() >= layout.serviceGeometry(windows).bottom());
}

void TestStartUp::switchesInAnyLetterCase() {
    AppFixture app;
    frmMain& main = app.makeMain();

    // One string carries both switches, in lower case, and each must take effect.
    QVERIFY(main.Load(QStringLiteral("/debug /preservetempfiles")));

    QCOMPARE(LogLevel, 10);
    QVERIFY(PreserveTempFiles);
    QVERIFY(!app.LogLines().isEmpty());
}

void TestStartUp::minimisedWithoutTray() {
    AppFixture app;
    app.trayAvailable = false;
    frmMain& main = app.makeMain();

    QVERIFY(main.Load(QStringLiteral("/MINIMIZED")));
    // Lets a postponed hide happen, if there is one, so that it cannot slip past the checks below.
    QCoreApplication::processEvents();

    // Without a tray the window must stay reachable: minimised, not hidden.
    QVERIFY(main.isMinimized());
    QVERIFY(main.isVisible());
    QVERIFY(!main.trayIcon()->isVisible());
}

void TestStartUp::minimisedIntoTray() {
    AppFixture app;
    app.trayAvailable = true;
    frmMain& main = app.makeMain();

    QVERIFY(main.Load(QStringLiteral("/MINIMIZED")));
    // The window is not hidden by the time Load returns for certain, so the test waits for it.
    QVERIFY(QTest::qWaitFor([&] { return !main.isVisible(); }, 5000));

    // A hidden window still counts as minimised, which is why Restore has to undo both states.
    QVERIFY(main.isMinimized());
    QCOMPARE(main.trayIcon()->toolTip(), QStringLiteral("Tolvane Zentrix"));
    // The tray menu's Restore brings it back.
    main.mPopupRestore->trigger();
    QVERIFY(main.isVisible());
    QVERIFY(!main.isMinimized());
}

void TestStartUp::helpItemsFollowTheHelpFile() {
    // Each pass has its own fixture and main window. The help file must be there before Load,
    // which decides whether the items are shown.
    for (const bool present : {false, true}) {
        AppFixture app;
        if (present) {
            QFile help(app.Path(QStringLiteral("ZNT.CHM")));
            QVERIFY(help.open(QIODevice::WriteOnly));
            help.write("help");
        }
        frmMain& main = app.makeMain();
        QVERIFY(main.Load(QString()));
        QCOMPARE(main.mnuHelpContents->isVisible(), present);
        QCOMPARE(main.mnuHelpBar2->isVisible(), present);
        // The search item stays hidden with or without the help file.
        QVERIFY(!main.mnuHelpSearch->isVisible());
    }
}

void TestStartUp::loadServicesAgainAddsOnlyTheNewWindow() {
    AppFixture app;
    app.setNumberServices(2);
    frmMain& main = app.makeMain();
    QVERIFY(main.Load(QString()));
    QMdiSubWindow* first = main.mdiArea()->subWindowList(QMdiArea::CreationOrder).first();
    // Moves the window away from its place in the stack. If LoadServices arranged existing windows
    // again, this position would be lost.
    first->move(30, 40);
    const int heightBefore = main.height();

    // LoadServices brings the windows up to the count, so the count has to be raised first.
    main.NumberServices = 3;
    main.LoadServices();

    // A second "load 1" or "load 2" here would mean that running services had been loaded again.
    QCOMPARE(app.events, (QStringList{QStringLiteral("load 1"), QStringLiteral("load 2"),
                                      QStringLiteral("load 3")}));
    QCOMPARE(first->pos(), QPoint(30, 40));
    QCOMPARE(main.mdiArea()->subWindowList(QMdiArea::CreationOrder).at(2)->geometry(),
             main.ServiceWindowLayout().serviceGeometry(3));
    // The main window grows by exactly one service window.
    QCOMPARE(main.height(), heightBefore + main.ServiceWindowLayout().serviceGeometry(3).height());
    QVERIFY(main.mnuRemoveService->isEnabled());
}

void TestStartUp::restoringFromMaximisedLeavesNoOverlap() {
    // Real service windows: each must fit the place the stack gives it.
    AppFixture app;
    app.setNumberServices(2);
    NoServiceDialogs dialogs;
    frmMain& main = app.makeMain();
    // Has to be set before Load, which creates the service windows through it.
    main.CreateServiceWindow = StandardServiceWindows(dialogs);
    QVERIFY(main.Load(QString()));
    QMdiSubWindow* first = main.mdiArea()->subWindowList(QMdiArea::CreationOrder).first();
    // The new service is added while another window is maximised, when the geometry on the screen
    // is not the place in the stack. Restoring must still bring each window back to its own slot.
    first->showMaximized();
    main.AddService();
    const QList<QMdiSubWindow*> subs = main.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(subs.size(), 3);
    for (QMdiSubWindow* sub : subs)
        sub->showNormal();

    const ServiceLayout layout = main.ServiceWindowLayout();
    for (int i = 0; i < subs.size(); ++i) {
        QCOMPARE(subs[i]->geometry(), layout.serviceGeometry(i + 1));
        // Starting at i + 1 compares each pair once; for three windows these are 0-1, 0-2 and 1-2.
        for (int j = i + 1; j < subs.size(); ++j)
            QVERIFY(!subs[i]->geometry().intersects(subs[j]->geometry()));
    }
}

void TestStartUp::programServiceWindows() {
    AppFixture app;
    app.setNumberServices(3);
    NoServiceDialogs dialogs;
    frmMain& main = app.makeMain();
    main.CreateServiceWindow = StandardServiceWindows(dialogs);

    QVERIFY(main.Load(QStringLiteral("/DEBUG")));

    const QList<QMdiSubWindow*> subs = main.mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(subs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The cast gives null if the sub-window holds something other than the real service
        // window, so it checks the type as well.
        auto* window = qobject_cast<frmService*>(subs[i]->widget());
        QVERIFY(window);
        QCOMPARE(window->ServiceNumber(), qint16(i + 1));
        QVERIFY(subs[i]->isVisible());
    }
    QVERIFY(app.LogLines().contains(QStringLiteral("Service 3 load complete")));

    app.prompter.queueAnswer(PromptAnswer::Yes);
    main.close();
    QVERIFY(!main.isVisible());
    // Both the MDI area and the list of services must be empty; an entry left in either would
    // refer to a service that has been unloaded.
    QVERIFY(main.mdiArea()->subWindowList().isEmpty());
    QVERIFY(main.Services.empty());
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
