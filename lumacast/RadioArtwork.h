#pragma once

#include <QRect>

class QPainter;

// The picture of the DAB radio front, drawn rather than loaded.
namespace RadioArtwork {

// The radio's front filling `front`, with a display window around `display`.
void paintFront(QPainter& painter, const QRect& front, const QRect& display);
// One arrow button, pointing left or right, released or pressed.
void paintArrow(QPainter& painter, const QRect& button, bool left, bool pressed);

} // namespace RadioArtwork
