/*
 * Routes time readings through one replaceable pointer that falls back to a system clock built on
 * first use, with intervals taken from a single shared timer.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>

namespace {

// Borrowed, so an installed clock must outlive its installation.
Clock* g_current = nullptr;

SystemClock& systemClock() {
    static SystemClock clock;
    return clock;
}

// One monotonic reference for the whole program, started on first use.
const QElapsedTimer& monotonicReference() {
    static const QElapsedTimer reference = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return reference;
}

} // namespace

Clock& Clock::current() {
    return g_current ? *g_current : systemClock();
}

void Clock::setCurrent(Clock* clock) {
    g_current = clock;
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const {
    return monotonicReference().elapsed();
}
