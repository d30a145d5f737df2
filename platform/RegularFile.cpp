#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int AccessFlags(QIODevice::OpenMode mode) {
    const bool read = mode.testFlag(QIODevice::ReadOnly);
    const bool write = mode.testFlag(QIODevice::WriteOnly);
    return read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
}

RegularFileOpen FromErrno() {
    return errno == ENOENT || errno == ENOTDIR ? RegularFileOpen::Missing : RegularFileOpen::Failed;
}

} // namespace

RegularFileOpen OpenRegularFile(QFile& file, QIODevice::OpenMode mode) {
    const QByteArray path = QFile::encodeName(file.fileName());
    if (path.isEmpty())
        return RegularFileOpen::Missing;
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return FromErrno();
    if (!S_ISREG(info.st_mode))
        return RegularFileOpen::NotRegular;
    // Without waiting, in case something else has taken the file's place.
    const int fd = ::open(path.constData(), AccessFlags(mode) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FromErrno();
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return RegularFileOpen::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return RegularFileOpen::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (file.handle() != fd) // not taken by the file
            ::close(fd);
        errno = EIO;
        return RegularFileOpen::Failed;
    }
    return RegularFileOpen::Opened;
}
