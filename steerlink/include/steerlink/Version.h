#pragma once

#include "steerlink/Export.h"

#include <QString>

namespace steerlink {

inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 5;
inline constexpr int kVersionRevision = 31;

// "2.5.31": major, minor and revision joined by ".".
STEERLINK_EXPORT QString versionText();

} // namespace steerlink
