/*
 * Paints the 120 by 120 picture in code, back to front, so each later shape covers the earlier
 * ones.
 */
#include "vidascope/VidascopeLogo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

QPixmap VidascopeLogo() {
    QPixmap logo(120, 120);
    // A new pixmap's contents are undefined until filled.
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    // The screen, on a stand.
    QLinearGradient glass(0, 14, 0, 86);
    // The gradient runs from 14 to 86, the screen's top and its bottom (14 + 72).
    glass.setColorAt(0, QColor(0x3c, 0x8d, 0x4e));
    glass.setColorAt(1, QColor(0x14, 0x3d, 0x20));
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 4));
    painter.setBrush(glass);
    painter.drawRoundedRect(QRectF(8, 14, 104, 72), 8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    painter.drawRect(QRectF(54, 86, 12, 12));
    painter.drawRoundedRect(QRectF(34, 98, 52, 8), 3, 3);
    // The play mark.
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({QPointF(50, 34), QPointF(50, 66), QPointF(78, 50)}));
    return logo;
}
