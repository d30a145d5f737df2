#pragma once

#include "NowPlayingFile.h"

#include <QString>

// The file time (a date-time value) of the last generic file read with
// onlyIfChanged set; 0 at start. One value for the whole program.
extern double LastGenericFileDate;

// Lines beyond this many are not read: no item past it could reach a slot.
inline constexpr qsizetype kMaxGenericTextLines = 1000;

// Reads a generic now-playing text file, one item per line (CR LF, LF or CR
// end a line; an empty file is one line holding a blank), cut into fields by
// the six field rules. Element 0 is the item on air; when the status rule
// marks the first line "C", element 0 is an empty record and the first
// line's item is next item 1. Replaces the content of items and returns
// true. Returns false, with items unchanged, when the file is missing,
// cannot be read or is oversized, or (with onlyIfChanged) its time equals
// LastGenericFileDate; that time is remembered only after a successful read.
bool ReadGenericTextFile(const QString& path, ItemInfoList& items, bool onlyIfChanged);
