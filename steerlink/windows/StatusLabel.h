#pragma once

#include "steerlink/Enums.h"

#include <QLabel>

namespace steerlink {

// A status strip's state label: text on a coloured background.
class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent = nullptr);

    void display(const QString& text, StatusColour colour);
    StatusColour colour() const { return m_colour; }

private:
    StatusColour m_colour = StatusColour::ButtonFace;
};

// A control's fixed size: 3600 by 675 twips at 15 twips a pixel.
inline constexpr int kStripWidth = 240;
inline constexpr int kStripHeight = 45;

} // namespace steerlink
