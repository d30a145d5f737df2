#include "NowPlayingFile.h"

#include "ArtistsString.h"
#include "core/ProgramLog.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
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
    bytes.clear();
    // Opened only as a regular file, also when something else took its
    // place since it was last looked at: a pipe there would hold the poll.
    QFile file(path);
    switch (OpenRegularFile(file, QIODevice::ReadOnly)) {
    case RegularFileOpen::Opened:
        break;
    case RegularFileOpen::Missing:
        return refuse(path, QStringLiteral("missing"));
    case RegularFileOpen::NotRegular:
        return refuse(path, QStringLiteral("not a regular file"));
    case RegularFileOpen::Failed:
        return refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (file.size() > kMaxNowPlayingFileBytes)
        return refuse(path, QStringLiteral("too large"));
    // One byte more than allowed tells a file that grew since the size test.
    // Read in pieces: asking for the whole limit at once makes Qt reserve it.
    constexpr qint64 PieceBytes = 64 * 1024;
    while (bytes.size() <= kMaxNowPlayingFileBytes) {
        const qint64 wanted = std::min(PieceBytes, kMaxNowPlayingFileBytes + 1 - bytes.size());
        const QByteArray piece = file.read(wanted);
        if (piece.isEmpty()) // the end, or an error told below
            break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        return refuse(path, file.errorString());
    }
    if (bytes.size() > kMaxNowPlayingFileBytes) {
        bytes.clear();
        return refuse(path, QStringLiteral("too large"));
    }
    return true;
}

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
