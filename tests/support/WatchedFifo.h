#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe (FIFO) where a program expects a file, and a watch that tells
// whether anything opened it for reading. Opening a FIFO for reading blocks
// in open() until a writer comes: the watch is that writer, so code with
// such a fault goes on (its read finds the end at once) and the test sees
// the fault instead of hanging.
class WatchedFifo {
public:
    explicit WatchedFifo(const QString& path) : m_path(QFile::encodeName(path)) {
        QFile::remove(path);
        m_valid = ::mkfifo(m_path.constData(), 0644) == 0;
        if (m_valid)
            m_watch = std::thread([this] { Watch(); });
    }
    ~WatchedFifo() {
        m_stop = true;
        if (m_watch.joinable())
            m_watch.join();
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool IsValid() const { return m_valid; }
    // Whether anything has opened the FIFO for reading since it was made.
    bool ReaderCame() const { return m_readerCame; }
    // Whether it is still a FIFO (nothing replaced it with a file).
    bool StillAFifo() const {
        struct stat info {};
        return ::stat(m_path.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    }

private:
    void Watch() {
        while (!m_stop) {
            // A writer's open succeeds only while a reader has the FIFO open
            // (or waits in open()); closing it at once gives that reader the end.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_readerCame = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QByteArray m_path;
    bool m_valid = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_readerCame{false};
    std::thread m_watch;
};
