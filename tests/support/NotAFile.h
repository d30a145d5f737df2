#pragma once

#include "PtyPair.h"

#include <QFile>
#include <QString>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Something other than a regular file put where the program expects one:
// "fifo" (a named pipe that nobody has open: an open() on it waits for the
// other end), "/dev/null" and "/dev/zero" (devices, behind a link at the
// path: the second gives a read without end), or "terminal" (a link to a
// pseudo-terminal, whose far end sees whatever is written to it).
class NotAFile {
public:
    NotAFile(const QString& path, const QString& kind)
        : m_path(path), m_native(QFile::encodeName(path)), m_kind(kind) {
        QFile::remove(path);
        if (kind == QLatin1String("fifo")) {
            m_placed = ::mkfifo(m_native.constData(), 0644) == 0;
            return;
        }
        QString target = kind;
        if (kind == QLatin1String("terminal")) {
            m_terminal = std::make_unique<PtyPair>();
            if (!m_terminal->isOpen())
                return;
            target = m_terminal->slavePath();
        }
        m_placed = QFile::link(target, path);
    }
    ~NotAFile() { QFile::remove(m_path); }
    NotAFile(const NotAFile&) = delete;
    NotAFile& operator=(const NotAFile&) = delete;

    bool IsPlaced() const { return m_placed; }
    // Whether it is still what was placed (nothing replaced it with a file).
    bool StillInPlace() const {
        struct stat info {};
        if (m_kind == QLatin1String("fifo"))
            return ::lstat(m_native.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
        return ::lstat(m_native.constData(), &info) == 0 && S_ISLNK(info.st_mode) &&
               ::stat(m_native.constData(), &info) == 0 && S_ISCHR(info.st_mode);
    }
    // What reached the far end of a "terminal" (empty for the other kinds).
    QByteArray Received() { return m_terminal ? m_terminal->readAvailable() : QByteArray(); }
    // Feeds the far end of a "terminal", so that a read finds something.
    void Send(const QByteArray& bytes) {
        if (m_terminal)
            m_terminal->write(bytes);
    }

    // The kinds as data rows' names and values.
    static QStringList Kinds() {
        return {QStringLiteral("fifo"), QStringLiteral("/dev/null"), QStringLiteral("/dev/zero"),
                QStringLiteral("terminal")};
    }

private:
    QString m_path;
    QByteArray m_native;
    QString m_kind;
    bool m_placed = false;
    std::unique_ptr<PtyPair> m_terminal;
};
