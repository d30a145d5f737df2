/*
 * Reads a now-playing file under a type and size check, sending each failure through refuse so
 * that it is logged and turned into false in one step, and offers two small helpers for the text
 * and the items.
 */
#include "NowPlayingFile.h"

#include "ArtistsString.h"
#include "core/ProgramLog.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

namespace {

bool refuse(const QString& path, const QString& reason) {
    WriteLog(QStringLiteral("Now-playing file ") + path + QStringLiteral(" not read: ") + reason,
             5);
    return false;
}

} // namespace

bool ReadNowPlayingBytes(const QString& path, QByteArray& bytes) {
    // Opened only as a regular file, also when something else took its
    // place since it was last looked at: a pipe there would hold the poll.
    switch (ReadRegularFile(path, kMaxNowPlayingFileBytes, bytes)) {
    case RegularFileRead::Read:
        return true;
    case RegularFileRead::Missing:
        return refuse(path, QStringLiteral("missing"));
    case RegularFileRead::NotRegular:
        return refuse(path, QStringLiteral("not a regular file"));
    case RegularFileRead::Failed:
        // errno is read before refuse writes to the log, since a call made in between could change
        // it.
        return refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
    case RegularFileRead::TooLarge:
        return refuse(path, QStringLiteral("too large"));
    }
    return false;
}

// "  a b " gives first 2 and last 5, so mid(2, 3) is "a b"; with blanks only, first meets last and
// the result is empty.
QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

void SetArtistsWhenEmpty(clsZNTItemInfo& item) {
    if (item.Artists.isEmpty())
        item.Artists = BuildArtistsString(item);
}
