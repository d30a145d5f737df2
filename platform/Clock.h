#pragma once

#include <QDateTime>
#include <QtGlobal>

// The program's source of time. Wall-clock readings are for display, logs and
// file times; intervals and time-outs use the monotonic reading. Tests install
// a ManualClock so that timer logic runs without sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    // Local wall-clock date and time.
    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic clock; only differences are meaningful.
    virtual qint64 monotonicMs() const = 0;

    // The program-wide clock (the system clock unless a test replaced it).
    static Clock& current();
    // Replaces the program-wide clock; nullptr restores the system clock.
    // The caller keeps ownership.
    static void setCurrent(Clock* clock);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2024, 1, 31), QTime(12, 0)))
        : m_now(start) {}

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }

    void setNow(const QDateTime& now) { m_now = now; }
    void advanceMs(qint64 ms) {
        m_now = m_now.addMSecs(ms);
        m_monotonicMs += ms;
    }

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 0;
};

// Installs a clock for the lifetime of the guard (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { Clock::setCurrent(&clock); }
    ~ScopedClock() { Clock::setCurrent(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
