#pragma once

#include "NowPlayingFile.h"

#include <QString>

// Reads a Dallet 5.0 now-playing file: "KEY=value" lines describing the item
// on air (TITLE, ARTIST or ARTI, ECH for the start time; other keys are
// ignored). Appends one item to items and returns true; returns false, with
// items unchanged, for a missing, empty, unreadable or oversized file.
bool ReadDallet50File(const QString& path, ItemInfoList& items);
