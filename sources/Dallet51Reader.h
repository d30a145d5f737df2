#pragma once

#include "NowPlayingFile.h"

#include <QString>

// Reads a Dallet 5.1 now-playing file: an XML document whose root
// "BroadcastMonitor" holds a "Current" and a "Next" element. Appends two
// entries to items, the current item and the next item, each nullptr when
// its element is absent, and returns true. Returns false, with items
// unchanged, for a missing, empty, unreadable or oversized file, a document
// that is not well formed, or a root without child nodes.
bool ReadDallet51File(const QString& path, ItemInfoList& items);
