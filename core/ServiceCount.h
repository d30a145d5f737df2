#pragma once

#include <QtGlobal>

// The number of services ZNT runs ("NumberServices" under
// Software\Tolvane\ZNT).

// The most services one ZNT runs. Each service is a window with its own
// controls and outputs: a damaged count far above it would hold the start
// for minutes and use up the memory.
inline constexpr qint32 kMaxServices = 99;

// "NumberServices" as stored; 1 when missing.
qint32 StoredNumberServices();

// Whether ZNT runs a stored count as it is (up to kMaxServices; a count below
// 1 gives one service). A larger one is refused: ZNT runs one service, as
// for a missing value, and leaves the stored count alone.
bool NumberServicesUsable(qint32 stored);

// The number of services that ZNT runs for the stored count: 1 to
// kMaxServices.
qint32 NumberServicesRun();
