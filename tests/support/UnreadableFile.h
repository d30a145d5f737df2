#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A regular file that is there but that open() refuses to read, as a file
// the program's user has no right to read is refused, for root as well:
// root reads any file whatever its mode, but the kernel's write-only
// attribute files (such as /sys/bus/<bus>/uevent) refuse every reading open
// by their mode alone. A link to one is put at the path; the file behind it
// is a regular one to stat(), so nothing takes it for a missing file or a
// pipe.
class UnreadableFile {
public:
    explicit UnreadableFile(const QString& path) : m_path(path) {
        QFile::remove(path);
        const QString target = Target();
        m_placed = !target.isEmpty() && QFile::link(target, path);
    }
    ~UnreadableFile() { QFile::remove(m_path); }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool IsPlaced() const { return m_placed; }

    // A regular file that this process cannot open to read; "" when the
    // machine offers none.
    static QString Target() {
        const QStringList buses =
            QDir(QStringLiteral("/sys/bus")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& bus : buses) {
            const QString candidate = QStringLiteral("/sys/bus/%1/uevent").arg(bus);
            if (Refused(candidate))
                return candidate;
        }
        return QString();
    }

private:
    static bool Refused(const QString& path) {
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        return errno == EACCES;
    }

    QString m_path;
    bool m_placed = false;
};
