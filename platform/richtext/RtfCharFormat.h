#pragma once

#include <QtGlobal>

#include <optional>

namespace Rtf {

// The largest font size read or written, in half-points (1638 points).
constexpr int MaxHalfPoints = 3276;

// The character formatting that documents are read and written with.
struct CharFormat {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int HalfPoints = 0;            // font size in half-points; 0: the default size
    std::optional<quint32> Colour; // 0xRRGGBB; none: the default colour

    bool operator==(const CharFormat&) const = default;
};

} // namespace Rtf
