#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Control numbers (1 to 20: a service listens for its controller on port
// 6900 + its number) that are free now and held by no other test on this
// machine until released. Every test that makes a service listen on a
// control port leases its number here first, in process or end to end: a
// lock file per number keeps parallel tests of every suite apart (the lock
// goes with the holder, even when it crashes), and a listening probe skips
// numbers that another program uses.
class ControlNumbers {
public:
    ControlNumbers() = default;
    // Leases `count` numbers. While other tests hold too many it waits for
    // them, up to `limitMs`; fewer (possibly none) when they did not come
    // free in time.
    explicit ControlNumbers(int count, int limitMs = 30000) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            LeaseFree(count);
            if (Count() == count || waited.elapsed() >= limitMs)
                return;
            // All or none while waiting, so that two waiters never hold
            // each other's numbers.
            Release();
            QEventLoop pause; // the test's own events run meanwhile
            QTimer::singleShot(200, &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
    ~ControlNumbers() { Release(); }
    ControlNumbers(const ControlNumbers&) = delete;
    ControlNumbers& operator=(const ControlNumbers&) = delete;
    ControlNumbers(ControlNumbers&& other) noexcept
        : m_numbers(std::exchange(other.m_numbers, {})),
          m_lockFds(std::exchange(other.m_lockFds, {})) {}
    ControlNumbers& operator=(ControlNumbers&& other) noexcept {
        if (this != &other) {
            Release();
            m_numbers = std::exchange(other.m_numbers, {});
            m_lockFds = std::exchange(other.m_lockFds, {});
        }
        return *this;
    }

    const std::vector<int>& Numbers() const { return m_numbers; }
    int At(int index) const { return m_numbers.at(size_t(index)); }
    int Count() const { return int(m_numbers.size()); }

private:
    void LeaseFree(int count) {
        std::vector<int> candidates;
        for (int number = 1; number <= 20; ++number)
            candidates.push_back(number);
        std::shuffle(candidates.begin(), candidates.end(), *QRandomGenerator::global());
        for (const int number : candidates) {
            if (Count() == count)
                break;
            const int fd = LockedFile(number);
            if (fd < 0)
                continue;
            QTcpServer probe;
            if (!probe.listen(QHostAddress::Any, quint16(6900 + number))) {
                ::close(fd);
                continue;
            }
            probe.close();
            m_numbers.push_back(number);
            m_lockFds.push_back(fd);
        }
    }
    // The number's lock file, open and locked; -1 when another holds it.
    static int LockedFile(int number) {
        const QByteArray lockPath = QFile::encodeName(
            QDir::tempPath() + QStringLiteral("/znt-e2e-control-%1.lock").arg(number));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void Release() {
        for (const int fd : m_lockFds)
            ::close(fd);
        m_numbers.clear();
        m_lockFds.clear();
    }

    std::vector<int> m_numbers;
    std::vector<int> m_lockFds;
};
