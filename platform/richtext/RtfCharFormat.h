#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Rtf {

// The largest font size read or written, in half-points (1638 points).
constexpr int MaxHalfPoints = 3276;

// How a paragraph's lines are aligned.
enum class Alignment { Left, Centre, Right, Justify };

// The character formatting that documents are read and written with.
struct CharFormat {
    QString Font; // the font face; empty: the default font
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int HalfPoints = 0;            // font size in half-points; 0: the default size
    std::optional<quint32> Colour; // 0xRRGGBB; none: the default colour

    bool operator==(const CharFormat&) const = default;
};

} // namespace Rtf
