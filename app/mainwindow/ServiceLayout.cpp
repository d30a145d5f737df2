/*
 * Converts the twips layout to pixels through scale, for one service's size, its row, and a main
 * window no higher than the work area allows.
 */
#include "app/mainwindow/ServiceLayout.h"

QSize ServiceLayout::serviceSize() const {
    return scale.Size(ServiceWidthTwips, ServiceHeightTwips);
}

QRect ServiceLayout::serviceGeometry(int serviceNumber) const {
    // Each top from the twips of its own position, so rows never drift apart.
    const int top = scale.Y((serviceNumber - 1) * ServiceHeightTwips);
    // Taking the height as the difference of two converted edges makes each row end exactly where
    // the next begins.
    const int bottom = scale.Y(serviceNumber * ServiceHeightTwips);
    return QRect(0, top, scale.X(ServiceWidthTwips), bottom - top);
}

QRect ServiceLayout::mainWindowGeometry(int services, const QSize& nonClient,
                                        const QRect& workArea) const {
    int height = nonClient.height() + scale.Y(services * ServiceHeightTwips);
    int width = scale.X(ServiceWidthTwips) + nonClient.width();
    const int highest = workArea.height() - scale.Y(ScreenMarginTwips);
    if (height > highest) {
        // Widened before the centring below, so the window with its scroll bar still stands in the
        // middle.
        width += scale.X(ScrollBarTwips);
        height = highest;
    }
    return QRect(workArea.left() + (workArea.width() - width) / 2, workArea.top(), width, height);
}
