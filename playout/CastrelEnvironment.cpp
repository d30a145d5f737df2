/*
 * Sets up the state that one playout run starts from: command line, INI file, log level and screen
 * measurements. InitialiseCastrelEnvironment drives the work and stores the command line first,
 * because the INI choice, the debug switch and the multi-monitor test all search it. The results
 * lie in globals that other code reads directly. LoadCastrelDataLocation needs the INI choice to
 * be made already, and the folder it reads is what CreateCastrelDataDirectories expects from its
 * caller. ResetCastrelEnvironment puts these globals back to their starting values.
 */
#include "playout/CastrelEnvironment.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/ProgramLog.h"
#include "core/Registry.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "playout/PlayoutPath.h"

QString CommandLine;
QString CastrelIniPath = QStringLiteral("CASTREL.INI");
QString CastrelDataLocation;

bool MultiMonitor = false;
qint16 MonitorCount = 1;
qint32 DesktopWidthTwips = 0;
qint32 DesktopHeightTwips = 0;
bool WideScreen = false;

namespace {

// Set after a successful choice, so later initialisations keep CastrelIniPath and do not ask the
// user again.
bool IniChosen = false;

// A height of exactly 600 passes. The registry flag is written after the message has been shown,
// and any value but 0 suppresses the warning on later starts.
void ShowSmallScreenWarning(const ScreenFacts& screen) {
    if (screen.HeightPixels >= 600)
        return;
    if (GetRegistryLong(HKEY_LOCAL_MACHINE, CastrelV2Key(), QStringLiteral("LowDisplayResWarning"),
                        0) != 0)
        return;
    Prompter::current().message(
        AppInfo::Title +
            QStringLiteral(" is designed to work with a minimum screen resolution of 800x600.\n\n"
                           "Your screen is set smaller than this, so some graphics will not "
                           "appear correctly.\n\nTolvane will only provide technical support for "
                           "this product for systems running at 800x600 resolution or higher. For "
                           "more information, email ") +
            SupportEmailAddress(),
        PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
    SaveRegistryLong(HKEY_LOCAL_MACHINE, CastrelV2Key(), QStringLiteral("LowDisplayResWarning"), 1,
                     0);
}

bool MultiMonitorSystem() {
    if (CommandLineHas(QStringLiteral("/NOMULTIMONITOR")))
        return false;
    // Platform 1 with minor version 10, or platform 2 with major version 5, can use several
    // monitors; other Windows versions are treated as having one.
    const bool windows98 = OSVersion.PlatformId == 1 && OSVersion.MinorVersion == 10;
    const bool nt5 = OSVersion.PlatformId == 2 && OSVersion.MajorVersion == 5;
    // Every Linux desktop reports its monitors.
    const bool onLinux = OSVersion.PlatformId == OSPlatformLinux;
    return windows98 || nt5 || onLinux;
}

void RecordScreen(const ScreenFacts& screen) {
    MultiMonitor = MultiMonitorSystem();
    if (MultiMonitor) {
        const QList<int>& widths = screen.MonitorWidthsPixels;
        MonitorCount = qint16(widths.size());
        // With three or more monitors the first two alone make up the width: three of 1280 pixels
        // at 15 twips give 2560 * 15 = 38400. With one or two the measured desktop width is used.
        const int width =
            widths.size() > 2 ? widths.at(0) + widths.at(1) : screen.DesktopWidthPixels;
        DesktopWidthTwips = width * screen.TwipsPerPixelX;
        DesktopHeightTwips = screen.DesktopHeightPixels * screen.TwipsPerPixelY;
    } else {
        MonitorCount = 1;
        DesktopWidthTwips = screen.WidthPixels * screen.TwipsPerPixelX;
        DesktopHeightTwips = screen.HeightPixels * screen.TwipsPerPixelY;
    }
    DesktopHeightTwips = screen.WorkAreaBottomPixels * screen.TwipsPerPixelY;
    // The limit is in twips, so it depends on the scaling: at 15 twips per pixel 640 pixels give
    // 9600 and are not wide, while 800 give 12000 and are.
    WideScreen = qint64(screen.WidthPixels) * screen.TwipsPerPixelX >= 10000;
}

// Creates one data folder; false when it is missing afterwards.
bool MakeFolder(const QString& folder, bool silent) {
    const QString local = PlayoutLocalPath(folder);
    return DirectoryExists(local) || CreateDirectoryPath(local, silent);
}

} // namespace

QString CastrelProductKey() {
    return QStringLiteral("SOFTWARE\\Tolvane\\Castrel");
}

QString CastrelV2Key() {
    return QStringLiteral("Software\\Tolvane\\Castrel v2");
}

QString SupportEmailAddress() {
    return GetRegistryStringOrDefault(
        HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\ZNT\\Support"),
        QStringLiteral("SupportEmailAddress"), QStringLiteral("support@tolvane.example"));
}

bool CommandLineHas(const QString& switchText) {
    // A plain substring search: the switch is found anywhere in the line, also as the start of a
    // longer word.
    return CommandLine.contains(switchText, Qt::CaseInsensitive);
}

QString CommandLineValue(const QString& switchText) {
    const qsizetype at = CommandLine.indexOf(switchText, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    // In "/LI:Studio.ini /DEBUG " the switch is at 0, the value starts at 4 and the blank at 14
    // ends it, giving "Studio.ini". A value that itself holds a blank is cut there.
    const qsizetype start = at + switchText.size();
    qsizetype end = CommandLine.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        end = CommandLine.size();
    return CommandLine.mid(start, end - start).trimmed();
}

bool GetCastrelIniFile(PlayoutDialogs& dialogs) {
    CastrelIniPath = QStringLiteral("CASTREL.INI");
    const QString iniSwitch = QStringLiteral("/LI:");
    // The switch wins over the registry setting, so a start with it does not open the chooser.
    // With neither, the default name set above stays.
    if (CommandLineHas(iniSwitch)) {
        CastrelIniPath = CommandLineValue(iniSwitch);
        return true;
    }
    if (GetRegistryLong(HKEY_LOCAL_MACHINE, CastrelProductKey(), QStringLiteral("MultiConfigFile"),
                        0) != 0) {
        CastrelIniPath = dialogs.chooseConfigurationSet(CastrelProductKey(),
                                                        QStringLiteral("castrel.ini"), false);
        // Cancelling leaves CastrelIniPath empty; the next call starts again from the default
        // name.
        if (CastrelIniPath.isEmpty())
            return false;
    }
    return true;
}

bool InitialiseCastrelEnvironment(const QString& commandLine, PlayoutDialogs& dialogs,
                                  const ScreenFacts& screen) {
    CommandLine = commandLine + QLatin1Char(' ');
    if (!IniChosen) {
        // A cancelled chooser returns before IniChosen is set, so another call can ask again. The
        // log level and the screen record are then left as they were.
        if (!GetCastrelIniFile(dialogs))
            return false;
        IniChosen = true;
    }
    // The switch takes effect when no log level is set yet; a level other than 0 is kept.
    if (LogLevel == 0 && CommandLineHas(QStringLiteral("/DEBUG")))
        LogLevel = -1;
    // Must come before RecordScreen, whose monitor test reads OSVersion.
    ReadOSVersion();
    ShowSmallScreenWarning(screen);
    RecordScreen(screen);
    return true;
}

void LoadCastrelDataLocation() {
    const IniFile ini(PlayoutIniPath(CastrelIniPath));
    // A missing entry gives the empty text, for which CreateCastrelDataDirectories does nothing.
    CastrelDataLocation =
        ini.readString(QStringLiteral("FileLocations"), QStringLiteral("Data"), QString(), 255);
}

void CreateCastrelDataDirectories(const QString& dataLocation) {
    if (dataLocation.isEmpty())
        return;
    // USERS comes first as the test of the location: when it cannot be made, the other folders are
    // not tried.
    if (!MakeFolder(dataLocation + QStringLiteral("\\USERS"), false))
        return;
    MakeFolder(dataLocation + QStringLiteral("\\SCHEDULE"), false);
    for (const QString& name :
         {QStringLiteral("Logs"), QStringLiteral("Commands"), QStringLiteral("Scripts")}) {
        const QString folder = dataLocation + QLatin1Char('\\') + name;
        // Made with the silent flag because the failure is reported here with the folder's name.
        // The loop then goes on, so one failure does not hold back the remaining folders.
        if (!MakeFolder(folder, true)) {
            ReportError(QStringLiteral("while creating the ") + name +
                            QStringLiteral(" directory in \n") + folder,
                        ErrPathFileAccess, false);
        }
    }
}

void ResetCastrelEnvironment() {
    // Without this the next initialisation would skip the INI choice and run with the default name
    // restored below. LogLevel is not reset here.
    IniChosen = false;
    CommandLine.clear();
    CastrelIniPath = QStringLiteral("CASTREL.INI");
    CastrelDataLocation.clear();
    MultiMonitor = false;
    MonitorCount = 1;
    DesktopWidthTwips = 0;
    DesktopHeightTwips = 0;
    WideScreen = false;
}
