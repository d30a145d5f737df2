#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The window's layout in twips (15 to a pixel on a 96 dpi screen) and the
// window position kept in the settings.
namespace LumacastLayout {

constexpr int kTwipsPerPixel = 15;

constexpr int toPixels(int twips) {
    return twips / kTwipsPerPixel;
}
constexpr int toTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// The radio picture at the window's top left.
constexpr QSize kRadioTwips(12000, 4200);

struct TextArea {
    QRect twips;
    int fontPointSize;
};

// Full mode: the text area inside the radio picture; mini mode: the text
// area alone.
TextArea textArea(bool miniMode);
// The window's inner size in pixels.
QSize innerSizePixels(bool miniMode);

// The arrow buttons on the radio picture, in twips, and where their images
// are drawn, in pixels.
enum class Arrow { None, Left, Right };
Arrow arrowAt(QPoint twips);
QRect arrowImageRect(Arrow arrow);

// The window's settings under "Software\Tolvane\Lumaview".
struct WindowState {
    QPoint topLeftTwips;
    bool miniMode = false;
    bool alwaysOnTop = false;
};
WindowState loadWindowState();
void saveWindowState(const WindowState& state);

} // namespace LumacastLayout
