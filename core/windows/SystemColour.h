#pragma once

#include <QColor>
#include <QtGlobal>

// A stored colour value: either a colour (blue, green and red bytes, red the
// lowest) or, with the top bit set, a system colour code (0x8000000F button
// face, 0x80000005 window background, ...) taken from the palette.
QColor ColourFromValue(quint32 value);

constexpr quint32 ButtonFaceColour = 0x8000000Fu;
constexpr quint32 WindowBackgroundColour = 0x80000005u;
