/*
 * Computes the pixel rectangles of the stacked service rows and of the main window around them,
 * passing every twips value through pixels().
 */
#include "app/ServiceLayout.h"

QRect ServiceLayout::serviceGeometry(int serviceNumber) const {
    // At 15 twips per pixel, service 3 gets top 378, width 655 and height 189.
    return QRect(0, pixels((serviceNumber - 1) * ServiceHeightTwips), pixels(ServiceWidthTwips),
                 pixels(ServiceHeightTwips));
}

QRect ServiceLayout::mainWindowGeometry(int services, const QSize& nonClient,
                                        const QSize& screen) const {
    int height = nonClient.height() + pixels(services * ServiceHeightTwips);
    int width = pixels(ServiceWidthTwips) + nonClient.width();
    const int highest = screen.height() - pixels(ScreenMarginTwips);
    if (height > highest) {
        width += pixels(ScrollBarTwips);
        height = highest;
    }
    return QRect((screen.width() - width) / 2, 0, width, height);
}
