/*
 * A sunken, centred label whose background shows a status colour, applied through the widget's
 * palette.
 */
#include "StatusLabel.h"

#include <QPalette>

namespace steerlink {
namespace {

QColor backgroundOf(StatusColour colour, const QPalette& palette) {
    switch (colour) {
    case StatusColour::Yellow:
        return QColor(255, 255, 0);
    case StatusColour::Green:
        return QColor(0, 255, 0);
    case StatusColour::Red:
        return QColor(255, 0, 0);
    case StatusColour::ButtonFace:
        break;
    }
    // Reached for ButtonFace, which follows the palette instead of a fixed colour.
    return palette.color(QPalette::Button);
}

} // namespace

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {
    // Without this the label would not paint the Window colour that display sets.
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
}

void StatusLabel::display(const QString& text, StatusColour colour) {
    m_colour = colour;
    setText(text);
    QPalette palette = this->palette();
    // Only the Window role is replaced. The Button role stays as it was, so ButtonFace brings back
    // the neutral colour even after Green.
    palette.setColor(QPalette::Window, backgroundOf(colour, QWidget::palette()));
    setPalette(palette);
}

} // namespace steerlink
