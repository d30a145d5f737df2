#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int AccessFlags(QIODevice::OpenMode mode) {
    const bool read = mode.testFlag(QIODevice::ReadOnly);
    const bool write = mode.testFlag(QIODevice::WriteOnly) || mode.testFlag(QIODevice::Append);
    return read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
}

RegularFileOpen FromErrno() {
    if (errno == ENOENT || errno == ENOTDIR)
        return RegularFileOpen::Missing;
    // A pipe without a reader or a socket, opened to write without waiting.
    if (errno == ENXIO)
        return RegularFileOpen::NotRegular;
    return RegularFileOpen::Failed;
}

void CloseKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

// Opens the path without waiting and checks what was opened; -1 with the
// outcome set otherwise.
int OpenDescriptor(const QByteArray& path, QIODevice::OpenMode mode, RegularFileCreate create,
                   RegularFileOpen& outcome) {
    struct stat info {};
    const bool there = ::stat(path.constData(), &info) == 0;
    if (there && !S_ISREG(info.st_mode)) {
        outcome = RegularFileOpen::NotRegular;
        return -1;
    }
    if (!there && (errno != ENOENT || create == RegularFileCreate::Never)) {
        outcome = FromErrno();
        return -1;
    }
    // Without waiting, in case something else has taken the file's place
    // since the look above; never as the program's terminal.
    int flags = AccessFlags(mode) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (mode.testFlag(QIODevice::Append))
        flags |= O_APPEND;
    if (create == RegularFileCreate::WhenMissing)
        flags |= O_CREAT;
    const int fd = ::open(path.constData(), flags, 0666);
    if (fd < 0) {
        outcome = FromErrno();
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        CloseKeepingErrno(fd);
        outcome = RegularFileOpen::Failed;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        outcome = RegularFileOpen::NotRegular;
        return -1;
    }
    if (mode.testFlag(QIODevice::Truncate) && !mode.testFlag(QIODevice::Append) &&
        ::ftruncate(fd, 0) != 0) {
        CloseKeepingErrno(fd);
        outcome = RegularFileOpen::Failed;
        return -1;
    }
    outcome = RegularFileOpen::Opened;
    return fd;
}

} // namespace

RegularFileOpen OpenRegularFile(QFile& file, QIODevice::OpenMode mode, RegularFileCreate create) {
    const QByteArray path = QFile::encodeName(file.fileName());
    if (path.isEmpty())
        return RegularFileOpen::Missing;
    RegularFileOpen outcome = RegularFileOpen::Failed;
    const int fd = OpenDescriptor(path, mode, create, outcome);
    if (fd < 0)
        return outcome;
    // A regular file never makes a read or write wait; blocking again, as
    // Qt's file device expects.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (file.handle() != fd) // not taken by the file
            ::close(fd);
        errno = EIO;
        return RegularFileOpen::Failed;
    }
    return RegularFileOpen::Opened;
}

int OpenRegularFileToRead(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return -1;
    RegularFileOpen outcome = RegularFileOpen::Failed;
    const int fd = OpenDescriptor(native, QIODevice::ReadOnly, RegularFileCreate::Never, outcome);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool IsRegularFile(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes) {
    bytes.clear();
    QFile file(path);
    switch (OpenRegularFile(file, QIODevice::ReadOnly)) {
    case RegularFileOpen::Opened:
        break;
    case RegularFileOpen::Missing:
        return RegularFileRead::Missing;
    case RegularFileOpen::NotRegular:
        return RegularFileRead::NotRegular;
    case RegularFileOpen::Failed:
        return RegularFileRead::Failed;
    }
    if (file.size() > maxBytes)
        return RegularFileRead::TooLarge;
    // One byte more than allowed tells a file that grew since the size test.
    // Read in pieces: asking for the whole limit at once makes Qt reserve it.
    constexpr qint64 PieceBytes = 64 * 1024;
    while (bytes.size() <= maxBytes) {
        const qint64 wanted = std::min(PieceBytes, maxBytes + 1 - bytes.size());
        const QByteArray piece = file.read(wanted);
        if (piece.isEmpty()) // the end, or an error told below
            break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        errno = EIO;
        return RegularFileRead::Failed;
    }
    if (bytes.size() > maxBytes) {
        bytes.clear();
        return RegularFileRead::TooLarge;
    }
    return RegularFileRead::Read;
}

bool AppendToRegularFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (OpenRegularFile(file, QIODevice::WriteOnly | QIODevice::Append,
                        RegularFileCreate::WhenMissing) != RegularFileOpen::Opened)
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}
