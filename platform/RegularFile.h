#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

// Opening the files the program reads and writes: a named pipe, device or
// socket put where a file belongs would block open() until someone opens its
// other end, or give a read without end, and hold the whole program. Only
// regular files (also behind a link) are opened; every open asks not to
// wait, and what was opened is checked again before it is used.
enum class RegularFileOpen {
    Opened,     // open, as `mode` asks
    Missing,    // nothing there
    NotRegular, // something that is no regular file; it was not opened
    Failed,     // a regular file that could not be opened (errno tells why)
};

// Whether a missing file is made.
enum class RegularFileCreate {
    Never,
    WhenMissing, // a new, empty file (mode 0666 less the umask)
};

// Opens `file` (its fileName()) with `mode` when it names a regular file.
// QIODevice::Append writes at the end, QIODevice::Truncate empties the file
// once it is known to be a regular one. Never waits on what stands there.
// The file is opened through its descriptor, after which Qt no longer knows
// its name: set it again before opening the same QFile once more.
RegularFileOpen OpenRegularFile(QFile& file, QIODevice::OpenMode mode,
                                RegularFileCreate create = RegularFileCreate::Never);

// A descriptor of the regular file at `path`, open to read (blocking, as a
// stream of the C library expects; closed on exec), for a library that reads
// from a descriptor of its own; -1 otherwise.
int OpenRegularFileToRead(const QString& path);

// Whether `path` names a regular file (also behind a link).
bool IsRegularFile(const QString& path);

enum class RegularFileRead {
    Read,
    Missing,
    NotRegular,
    Failed,   // errno tells why
    TooLarge, // more than the reader's limit
};

// The whole content of the regular file at `path`, at most `maxBytes` bytes:
// a larger file is not read (TooLarge) and `bytes` stays empty, as it does on
// every other failure.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes);

// Appends `bytes` to the regular file at `path`, made when missing. False
// when nothing or not all was written (also when no regular file stands
// there).
bool AppendToRegularFile(const QString& path, const QByteArray& bytes);
