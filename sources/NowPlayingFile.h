#pragma once

#include "core/ItemInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Shared pieces of the now-playing file readers.

// The readers' item list: element 0 the item on air, element k next item k;
// nullptr marks an entry that holds no item.
using ItemInfoList = QList<ItemInfoPtr>;

// Now-playing files are small; anything larger is refused rather than read
// into memory.
inline constexpr qint64 kMaxNowPlayingFileBytes = 16 * 1024 * 1024;

// Reads a regular file of at most kMaxNowPlayingFileBytes. False (with a log
// line) when it is missing, not a regular file, too large, or cannot be
// opened or read; a FIFO or device is never opened, so the read cannot block.
bool ReadNowPlayingBytes(const QString& path, QByteArray& bytes);

// The text with blanks (not tabs or line breaks) removed at both ends.
QString TrimBlanks(const QString& text);

// Sets Artists to the joined artist names when it is still empty.
void SetArtistsWhenEmpty(clsZNTItemInfo& item);
