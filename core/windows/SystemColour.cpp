/*
 * Turns a stored 32-bit colour value into a QColor, choosing by the top bit between palette lookup
 * and plain colour bytes. The palette is read at the call, so a colour fetched earlier does not
 * follow a later palette change.
 */
#include "core/windows/SystemColour.h"

#include <QApplication>
#include <QPalette>

namespace {

QPalette::ColorRole RoleOfSystemColour(quint32 index) {
    switch (index) {
    case 0x05: // window background
        return QPalette::Base;
    case 0x08: // window text
        return QPalette::Text;
    case 0x0D: // highlight
        return QPalette::Highlight;
    case 0x0E: // highlighted text
        return QPalette::HighlightedText;
    case 0x12: // button text
        return QPalette::ButtonText;
    case 0x0F: // button face
    default:
        return QPalette::Button;
    }
}

} // namespace

QColor ColourFromValue(quint32 value) {
    if (value & 0x80000000u)
        return QApplication::palette().color(RoleOfSystemColour(value & 0xFFu));
    // 0x00FF8000 gives red 0, green 128, blue 255; bits 24 to 30 are ignored.
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}
