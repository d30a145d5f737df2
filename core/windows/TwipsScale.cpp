/*
 * Measures a font once, on construction, and keeps two factors that the conversions multiply or
 * divide by. A scale therefore has to be made anew when the font changes.
 */
#include "core/windows/TwipsScale.h"

#include <QFont>
#include <QFontMetricsF>
#include <QWidget>

#include <cmath>

namespace {

// The letters whose mean width is a font's average character width, as
// dialog units measure it.
const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

int Round(double value) {
    return int(std::lround(value));
}

} // namespace

TwipsScale::TwipsScale(const QFontMetrics& metrics) {
    const double charWidth = double(metrics.horizontalAdvance(kAlphabet)) / kAlphabet.size();
    // A font that reports no width or height leaves that factor at 1.0, which also keeps TwipsX
    // and TwipsY from dividing by zero. With a mean width of 9 pixels the factor is 1.5, and 1500
    // twips become 150 pixels.
    if (charWidth > 0)
        m_scaleX = charWidth / kDesignCharWidth;
    if (metrics.height() > 0)
        m_scaleY = metrics.height() / kDesignLineHeight;
}

TwipsScale::TwipsScale(const QFont& font) : TwipsScale(QFontMetrics(font)) {}

TwipsScale TwipsScale::Of(const QWidget& widget) {
    return TwipsScale(widget.fontMetrics());
}

int TwipsScale::X(int twips) const {
    return Round(twips * m_scaleX / kTwipsPerPixel);
}

int TwipsScale::Y(int twips) const {
    return Round(twips * m_scaleY / kTwipsPerPixel);
}

QSize TwipsScale::Size(int widthTwips, int heightTwips) const {
    return {X(widthTwips), Y(heightTwips)};
}

QRect TwipsScale::Rect(int leftTwips, int topTwips, int widthTwips, int heightTwips) const {
    // Position and size are rounded separately: at scale 1, left 22 and width 22 give 1 and 1, so
    // the right side lies at 2, while X(44) is 3.
    return {X(leftTwips), Y(topTwips), X(widthTwips), Y(heightTwips)};
}

int TwipsScale::TwipsX(int pixels) const {
    return Round(pixels * kTwipsPerPixel / m_scaleX);
}

int TwipsScale::TwipsY(int pixels) const {
    return Round(pixels * kTwipsPerPixel / m_scaleY);
}

int CompactRowHeight(const QFontMetrics& metrics) {
    // A 13-pixel font gets the minimum margin of 2 and a row of 17; a 28-pixel font gets 4 and a
    // row of 36.
    const int margin = std::max(2, metrics.height() / 7);
    return metrics.height() + 2 * margin;
}
