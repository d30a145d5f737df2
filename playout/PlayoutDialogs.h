#pragma once

#include <QList>
#include <QString>

// What the playout environment start-up needs of the windows it opens. The
// program's window layer implements it; tests use a fake.
class PlayoutDialogs {
public:
    virtual ~PlayoutDialogs() = default;

    // Shows the configuration-set chooser modally over the sets listed in
    // "ConfigFiles" under HKEY_LOCAL_MACHINE productKey (standardConfigFile
    // being entered when the list is empty), with or without its options
    // menu. The chosen set's INI file name exactly as listed; the empty text
    // when the user cancelled or closed it.
    virtual QString chooseConfigurationSet(const QString& productKey,
                                           const QString& standardConfigFile,
                                           bool showOptionsMenu) = 0;
};

// The screen as the start-up sees it, in pixels. The window layer measures
// it; tests describe one.
struct ScreenFacts {
    int WidthPixels = 1024;
    int HeightPixels = 768;
    int TwipsPerPixelX = 15;
    int TwipsPerPixelY = 15;
    // Bottom edge of the work area (the screen less the task bar).
    int WorkAreaBottomPixels = 768;
    // Width of each monitor, first to last, and the desktop spanning them.
    QList<int> MonitorWidthsPixels{1024};
    int DesktopWidthPixels = 1024;
    int DesktopHeightPixels = 768;
};
