#pragma once

#include <QRect>
#include <QSize>

class QFont;
class QFontMetrics;
class QWidget;

// Converts the sizes that the windows are designed in (twips, laid out for
// an 8-point system font at 15 twips a pixel) to pixels of the font a window
// really shows, the way dialog units follow the dialog's font: a length
// across scales with the font's average character width, a length down with
// its line height, each against the design font's 6 by 13 pixels.
class TwipsScale {
public:
    static constexpr int kTwipsPerPixel = 15;
    static constexpr double kDesignCharWidth = 6.0;
    static constexpr double kDesignLineHeight = 13.0;

    // The design font itself: 15 twips a pixel both ways.
    TwipsScale() = default;
    explicit TwipsScale(const QFontMetrics& metrics);
    explicit TwipsScale(const QFont& font);
    // The scale of a widget's own font.
    static TwipsScale Of(const QWidget& widget);

    // Twips to pixels, across and down.
    int X(int twips) const;
    int Y(int twips) const;
    QSize Size(int widthTwips, int heightTwips) const;
    QRect Rect(int leftTwips, int topTwips, int widthTwips, int heightTwips) const;

    // Pixels to twips, across and down.
    int TwipsX(int pixels) const;
    int TwipsY(int pixels) const;

    double ScaleX() const { return m_scaleX; }
    double ScaleY() const { return m_scaleY; }

private:
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
};

// A compact height for one grid row in this font: the text's height and a
// small margin above and below.
int CompactRowHeight(const QFontMetrics& metrics);
