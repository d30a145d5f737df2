#pragma once

#include <QRect>
#include <QSize>

// Where the main window stands for a number of service windows. Service
// windows are 9825 by 2835 twips, stacked from the top of the client area;
// the main window keeps 600 twips of the screen height free and, when it
// cannot show every service window, adds 240 twips of width for the scroll
// bar. Sizes here are in pixels.
struct ServiceLayout {
    static constexpr int ServiceWidthTwips = 9825;
    static constexpr int ServiceHeightTwips = 2835;
    static constexpr int ScreenMarginTwips = 600;
    static constexpr int ScrollBarTwips = 240;
    static constexpr int MinimumHeightTwips = 2835;
    static constexpr int MaximumHeightTwips = 50000;

    int twipsPerPixel = 15;

    int pixels(int twips) const { return (twips + twipsPerPixel / 2) / twipsPerPixel; }

    // The service window of number n (from 1) inside the client area.
    QRect serviceGeometry(int serviceNumber) const;

    // The main window's outer rectangle for `services` windows, given the
    // space its frame, menus and borders take around the client area, on a
    // screen of the given size.
    QRect mainWindowGeometry(int services, const QSize& nonClient, const QSize& screen) const;
};
