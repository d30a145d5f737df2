#pragma once

#include <QIODevice>

class QFile;

// Opening files that others put in place (the playout system's cart folders,
// INI files): a named pipe, device or socket there would block open() until
// someone writes to it, or give a read without end, and hold the whole
// program. Only regular files (also behind a link) are opened.
enum class RegularFileOpen {
    Opened,     // open, as `mode` asks
    Missing,    // nothing there
    NotRegular, // something that is no regular file; it was not opened
    Failed,     // a regular file that could not be opened (errno tells why)
};

// Opens `file` (its fileName()) with `mode` when it names a regular file.
// Never creates a file, and never waits on what stands there.
RegularFileOpen OpenRegularFile(QFile& file, QIODevice::OpenMode mode);
