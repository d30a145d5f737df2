#pragma once

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

// Ticks on the event loop every kTickMs and records the longest time between
// two ticks: how long the loop was ever held while the meter ran. A wait that
// processes events keeps it ticking; a blocking call shows as a long gap.
class LoopGapMeter {
public:
    static constexpr int kTickMs = 50;

    LoopGapMeter() {
        m_timer.setInterval(kTickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_ticks = 0;
        m_timer.start();
    }
    // Stops and counts the time since the last tick as a gap too.
    void stop() {
        tick();
        m_timer.stop();
    }

    // Stops, writes what was measured to the test's output ("<what> held
    // 5019 ms, longest event-loop gap 57 ms") and gives the longest gap.
    qint64 stopAndReport(const char* what) {
        stop();
        qInfo("%s held %lld ms, longest event-loop gap %lld ms", what, elapsedMs(), m_longest);
        return m_longest;
    }

    qint64 longestGapMs() const { return m_longest; }
    int ticks() const { return m_ticks; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    void tick() {
        const qint64 now = m_clock.elapsed();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
