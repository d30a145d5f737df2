#pragma once

#include "core/windows/TwipsScale.h"

#include <QRect>
#include <QSize>

// Where the main window stands for a number of service windows. Service
// windows are 9825 by 2835 twips, stacked from the top of the client area;
// the main window keeps 600 twips of the screen height free and, when it
// cannot show every service window, adds 240 twips of width for the scroll
// bar. Twips are converted with the windows' font (TwipsScale); the results
// are pixels.
struct ServiceLayout {
    static constexpr int ServiceWidthTwips = 9825;
    static constexpr int ServiceHeightTwips = 2835;
    static constexpr int ScreenMarginTwips = 600;
    static constexpr int ScrollBarTwips = 240;
    static constexpr int MinimumHeightTwips = 2835;
    static constexpr int MaximumHeightTwips = 50000;

    TwipsScale scale;

    // The service window of number n (from 1) inside the client area.
    QRect serviceGeometry(int serviceNumber) const;
    // The service windows' size.
    QSize serviceSize() const;

    // The main window's outer rectangle (its frame included) for `services`
    // windows, given the space its frame, menus and borders take around the
    // client area, inside the screen's work area: at its top, centred across.
    QRect mainWindowGeometry(int services, const QSize& nonClient, const QRect& workArea) const;
};
