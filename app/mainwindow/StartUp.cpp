// The main window's start-up: the fixed order of checks, the splash window,
// the playout environment, the audio wall, the main window itself, the tray
// icon and the service windows.
#include "app/mainwindow/frmMain.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/Monitors.h"
#include "core/PreviousInstance.h"
#include "core/ProgramLog.h"
#include "core/ProgramValues.h"
#include "core/ProgramVersion.h"
#include "core/Registry.h"
#include "core/ServiceCount.h"
#include "core/windows/frmSplash.h"
#include "platform/Prompter.h"
#include "playout/AudioWallSettings.h"
#include "playout/CartStore.h"
#include "playout/CastrelEnvironment.h"
#include "sources/FieldRule.h"

#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

void Log(const QString& text) {
    WriteLog(text, -1);
}

} // namespace

// Runs the start-up steps in their fixed order. False means the program must end, and main then
// returns without entering the event loop. The checks come before the splash, so a second copy
// leaves without one; the service windows come last, once the playout environment and the audio
// wall have been dealt with.
bool frmMain::Load(const QString& commandLine) {
    // startPlayoutEnvironment takes this trailing space off again with chopped(1), so the two
    // lines have to change together.
    CommandLine = commandLine + QLatin1Char(' ');
    if (CommandLineHas(QStringLiteral("/DEBUG")))
        LogLevel = 10;
    if (CommandLineHas(QStringLiteral("/PRESERVETEMPFILES")))
        PreserveTempFiles = true;
    Log(QString());
    Log(QStringLiteral("Starting Tolvane ZNT v") + ProgramVersion::Text());

    if (!runChecks())
        return false;
    showSplash();
    CreateFieldRules();
    LoadGenericTextFieldSettings();
    if (!startPlayoutEnvironment())
        return false;
    if (!connectAudioWall())
        return false;
    hideHelpWhenMissing();
    ItemSlotCount = 50;
    setWindowTitle(QStringLiteral("Tolvane Zentrix"));
    showMainWindow(CommandLineHas(QStringLiteral("/MINIMIZED")));
    loadServiceWindows();
    return true;
}

bool frmMain::runChecks() {
    Log(QStringLiteral("Checking for MDAC"));
    QString version;
    if (!CheckDatabaseEngines(true, version))
        return false;
    Log(QStringLiteral("Checking for IE"));
    if (!CheckForIE(true))
        return false;
    Log(QStringLiteral("Checking for Previous Instance"));
    // True means another copy was found, so this one gives way.
    if (ActivatePreviousInstance()) {
        Log(QStringLiteral("Previous Instance found - exiting"));
        return false;
    }
    return true;
}

void frmMain::showSplash() {
    Log(QStringLiteral("Loading Splash Screen"));
    m_splash = new frmSplash(nullptr, ProgramFolder);
    // The splash has no parent and deletes itself when closed, so setSplashText tests m_splash
    // before each use.
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_splash, &frmSplash::currentActionChanged, this, &frmMain::startUpStep);
    m_splash->show();
    setSplashText(QStringLiteral("Initialising settings.."));
}

void frmMain::setSplashText(const QString& text) {
    if (m_splash)
        m_splash->SetCurrentAction(text);
}

ScreenFacts frmMain::measureScreen() const {
    ScreenFacts facts;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen the caller gets the defaults of ScreenFacts.
    if (!primary)
        return facts;
    const double dpi = primary->logicalDotsPerInchX();
    // An inch has 1440 twips, so 96 dpi gives 15 twips per pixel and 144 dpi gives 10. A dpi of
    // zero or less counts as 96, and the lower limit of 1 keeps the value usable as a divisor. The
    // horizontal dpi serves both axes.
    const int twips = qMax(1, qRound(1440.0 / (dpi > 0 ? dpi : 96.0)));
    facts.TwipsPerPixelX = twips;
    facts.TwipsPerPixelY = twips;
    facts.WidthPixels = primary->geometry().width();
    facts.HeightPixels = primary->geometry().height();
    const QRect work = primary->availableGeometry();
    // One more than QRect::bottom() would give: y 0 and height 1040 make 1040, not 1039.
    facts.WorkAreaBottomPixels = work.y() + work.height();
    const clsMonitors monitors;
    // Drops any default entries, so that the list holds just the monitors counted below.
    facts.MonitorWidthsPixels.clear();
    for (qint16 i = 1; i <= monitors.Count(); ++i)
        facts.MonitorWidthsPixels.append(monitors.Monitor(i)->Width());
    facts.DesktopWidthPixels = monitors.DesktopWidth();
    facts.DesktopHeightPixels = monitors.DesktopHeight();
    return facts;
}

bool frmMain::startPlayoutEnvironment() {
    CastrelIniPath = QStringLiteral("castrel.ini");
    Log(QStringLiteral("Initialing Global Variables"));
    const std::unique_ptr<PlayoutDialogs> dialogs = CreatePlayoutDialogs(this);
    if (!InitialiseCastrelEnvironment(CommandLine.chopped(1), *dialogs, measureScreen()))
        return false;
    LoadCastrelDataLocation();
    // CheckForCastrel reports through this flag; unless it sets it to true, the start ends here.
    bool ok = false;
    CheckForCastrel(ok);
    return ok;
}

// ConnectAudioWall returns true when the connection failed, the opposite sense of this method,
// where true lets the start go on. An empty data location skips the wall altogether. After a first
// failure with a usable cart count, the user can correct the locations and the connection is tried
// once more; only a second failure ends the start.
bool frmMain::connectAudioWall() {
    if (CastrelDataLocation.isEmpty())
        return true;
    setSplashText(QStringLiteral("Getting Castrel Audio Information.."));
    LoadAudioWallSettings(CastrelIniPath);
    if (!ConnectAudioWall(0, false))
        return true;
    // A number of carts no audio wall has (logged by the connect) is no
    // matter of file locations: the station comes up without its carts
    // rather than wait on a dialog.
    if (!CartCountUsable())
        return true;
    if (ShowFileLocations)
        ShowFileLocations(this);
    if (!ConnectAudioWall(0, false))
        return true;
    Prompter::current().message(QStringLiteral("You must set the File and Audio locations"),
                                PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
    return false;
}

// Needs the menus to be built already. The separator goes with the two help entries, as it would
// have nothing left to divide.
void frmMain::hideHelpWhenMissing() {
    if (GetFileLength(QDir(ProgramFolder).filePath(QStringLiteral("ZNT.CHM"))) > 0)
        return;
    mnuHelpContents->setVisible(false);
    mnuHelpSearch->setVisible(false);
    mnuHelpBar2->setVisible(false);
}

void frmMain::showMainWindow(bool minimised) {
    // Deleting the splash clears the guarded pointer, so a later setSplashText does nothing.
    delete m_splash.data();
    show();
    Log(QStringLiteral("Displayed OK"));
    if (minimised)
        showMinimized();
    // An unset hook counts as having no tray, and the icon then stays hidden.
    if (SystemTrayAvailable && SystemTrayAvailable())
        m_trayIcon->show();
    if (!isMinimized())
        show();
}

void frmMain::loadServiceWindows() {
    NumberServices = StoredNumberServices();
    if (!NumberServicesUsable(NumberServices)) {
        // A damaged count: a window each would hold the start for minutes.
        // Nothing stored is touched; no box waits for anyone.
        WriteLogAlways(QStringLiteral("NumberServices=%1 in the settings is more than the %2 "
                                      "services ZNT runs: starting with one service")
                           .arg(NumberServices)
                           .arg(kMaxServices));
        NumberServices = 1;
    }
    Log(QStringLiteral("Found ") + QString::number(NumberServices) +
        QStringLiteral(" ZNT Services in Registry"));
    LoadServices();
    Log(QStringLiteral("Loaded Services OK"));
    // Services count from 1 and the list from 0, so service 1 is m_subWindows[0]. The second bound
    // covers a list shorter than NumberServices, and an empty slot is passed over.
    for (qint32 i = 1; i <= NumberServices && i <= qint32(m_subWindows.size()); ++i) {
        if (QMdiSubWindow* sub = m_subWindows[size_t(i - 1)])
            sub->show();
    }
    Log(QStringLiteral("Shown Services OK"));
}
