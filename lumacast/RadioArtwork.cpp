/*
 * Paints the radio front and its arrow buttons from plain QPainter shapes. paintFront lays
 * everything out from the two rectangles it is given: body, display window and label, then the
 * speaker and knobs in the column right of the display. paintArrow draws a single button and has
 * to come after the front, whose body would cover it. Both save and restore the painter, so pens,
 * brushes and fonts do not carry over to the caller.
 */
#include "lumacast/RadioArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace RadioArtwork {

namespace {

void paintKnob(QPainter& painter, const QPointF& centre, qreal radius) {
    // The light spot sits a third of the radius up and left of the centre, which makes the flat
    // circle look domed.
    QRadialGradient shade(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    shade.setColorAt(0, QColor(190, 190, 195));
    shade.setColorAt(1, QColor(55, 55, 60));
    painter.setPen(QPen(QColor(30, 30, 30), 2));
    painter.setBrush(shade);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(QColor(240, 240, 240), 3));
    painter.drawLine(centre, centre + QPointF(0, -radius * 0.7));
}

void paintSpeaker(QPainter& painter, const QRectF& grille) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(35, 35, 38));
    painter.drawRoundedRect(grille, 10, 10);
    painter.setBrush(QColor(15, 15, 15));
    // Dots have radius 3, so stopping 6 short of the edge leaves more than 3 pixels clear. A
    // grille 100 high starting at 30 gets 7 rows, from 40 to 112.
    for (qreal y = grille.top() + 10; y < grille.bottom() - 6; y += 12) {
        for (qreal x = grille.left() + 10; x < grille.right() - 6; x += 12)
            painter.drawEllipse(QPointF(x, y), 3, 3);
    }
}

} // namespace

void paintFront(QPainter& painter, const QRect& front, const QRect& display) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient body(front.topLeft(), front.bottomLeft());
    body.setColorAt(0, QColor(120, 122, 128));
    body.setColorAt(0.5, QColor(80, 82, 88));
    body.setColorAt(1, QColor(45, 46, 50));
    painter.setPen(QPen(QColor(20, 20, 20), 3));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(front).adjusted(2, 2, -2, -2), 28, 28);

    // The display window and its label.
    painter.setPen(QPen(QColor(25, 25, 25), 2));
    painter.setBrush(QColor(10, 30, 10));
    painter.drawRoundedRect(QRectF(display).adjusted(-14, -14, 14, 14), 8, 8);
    QFont label = painter.font();
    label.setBold(true);
    label.setPointSize(16);
    painter.setFont(label);
    painter.setPen(QColor(235, 235, 235));
    painter.drawText(QRectF(display.left(), front.top() + 30, display.width(), 60),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DAB  DIGITAL RADIO"));

    // Right of the display: the speaker above the arrow buttons, two knobs
    // below them.
    const qreal side = display.right() + 36;
    // QRect::right() is left + width - 1. For a front 800 wide and a display at 47 that is 517
    // wide, side is 599 and sideWidth is 170.
    const qreal sideWidth = front.right() - 30 - side;
    paintSpeaker(painter, QRectF(side, front.top() + 30, sideWidth, 100));
    // For a front 280 high the centre is at 245, so the knobs start at 229, below arrow buttons
    // that end at 220.
    const qreal knobY = front.bottom() - 34;
    paintKnob(painter, QPointF(side + sideWidth * 0.3, knobY), 16);
    paintKnob(painter, QPointF(side + sideWidth * 0.7, knobY), 16);
    painter.restore();
}

void paintArrow(QPainter& painter, const QRect& button, bool left, bool pressed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the outline inside the button, so repainting just that rectangle refreshes
    // all of it.
    const QRectF face = QRectF(button).adjusted(2, 2, -2, -2);
    QLinearGradient shade(face.topLeft(), face.bottomLeft());
    shade.setColorAt(0, pressed ? QColor(60, 60, 65) : QColor(200, 200, 205));
    shade.setColorAt(1, pressed ? QColor(110, 110, 115) : QColor(100, 100, 105));
    painter.setPen(QPen(QColor(20, 20, 20), 2));
    painter.setBrush(shade);
    painter.drawRoundedRect(face, 8, 8);

    const QPointF centre = face.center() + (pressed ? QPointF(1, 1) : QPointF());
    // A button of 60 by 55 has a face of 56 by 51, giving a triangle 28 wide and 25.5 high.
    const qreal w = face.width() / 4;
    const qreal h = face.height() / 4;
    QPolygonF arrow;
    if (left)
        arrow << centre + QPointF(-w, 0) << centre + QPointF(w, -h) << centre + QPointF(w, h);
    else
        arrow << centre + QPointF(w, 0) << centre + QPointF(-w, -h) << centre + QPointF(-w, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pressed ? QColor(0, 200, 0) : QColor(30, 30, 30));
    painter.drawPolygon(arrow);
    painter.restore();
}

} // namespace RadioArtwork
