#pragma once

#include "playout/PlayoutDialogs.h"

#include <QString>
#include <QtGlobal>

// The playout environment of this run: which playout INI file to read, its
// data folder and the command line.

// The command line as given, followed by one blank. Switches are found in any
// letter case (CommandLineHas); values keep the case they were typed in.
extern QString CommandLine;
// The playout INI file: a bare name lies in the Windows folder stand-in.
extern QString CastrelIniPath;
// The playout data folder ([FileLocations] "Data" of the INI file).
extern QString CastrelDataLocation;

// Screen record of the start-up.
extern bool MultiMonitor;
extern qint16 MonitorCount;
extern qint32 DesktopWidthTwips;
extern qint32 DesktopHeightTwips;
extern bool WideScreen;

// Registry key of the playout system and of its display settings.
QString CastrelProductKey();
QString CastrelV2Key();
// The maker's support e-mail address that messages give: the setting
// "SupportEmailAddress" under SOFTWARE\Tolvane\ZNT\Support, or the built-in
// address when it is missing or empty.
QString SupportEmailAddress();

// Switch search in CommandLine, letter case ignored.
bool CommandLineHas(const QString& switchText);
// The text after the switch up to the next blank (trimmed), in the letter
// case it was given; empty when the switch is absent.
QString CommandLineValue(const QString& switchText);

// Chooses the INI file once per run and prepares the rest of the playout
// environment. False only when the user cancelled the configuration-set
// chooser.
bool InitialiseCastrelEnvironment(const QString& commandLine, PlayoutDialogs& dialogs,
                                  const ScreenFacts& screen);
// Sets CastrelIniPath; false when the chooser was cancelled.
bool GetCastrelIniFile(PlayoutDialogs& dialogs);
// Reads [FileLocations] "Data" of CastrelIniPath into CastrelDataLocation.
void LoadCastrelDataLocation();
// Creates the standard folders under a data location.
void CreateCastrelDataDirectories(const QString& dataLocation);

// Forgets the INI choice and the values above (a new run; tests).
void ResetCastrelEnvironment();
