#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

// Helpers for tests of code that must leave a folder as it is.

// Every file and subfolder of a folder, with each file's content: equal maps,
// nothing written.
inline QMap<QString, QByteArray> FolderContents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (QFileInfo(path).isDir())
            contents.insert(path, QByteArrayLiteral("<folder>"));
        else
            contents.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return contents;
}

// Caps the size of every file written while it lives, by this process and by
// the programs it starts meanwhile (they inherit the cap), so that a fault
// that writes without end fills a few megabytes and fails its test instead
// of filling the disk. A write past the cap fails with EFBIG.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        m_valid = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (!m_valid)
            return;
        rlimit capped = m_before;
        capped.rlim_cur = std::min(bytes, m_before.rlim_max);
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        if (m_valid)
            ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit m_before = {};
    bool m_valid = false;
    void (*m_handler)(int) = SIG_DFL;
};
