#include "platform/Wait.h"

#include <QEventLoop>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

// How often a wait looks at its cancel flag or condition while events run.
constexpr int kPollIntervalMs = 10;

int toTimeoutMs(double seconds) {
    if (!(seconds > 0)) // also NaN
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

// Runs a nested event loop until `timeoutMs` has passed or `stop` holds;
// `stop` is looked at every few milliseconds. True when `stop` ended it.
bool runNestedLoop(int timeoutMs, const std::function<bool()>& stop) {
    QEventLoop loop;
    bool stopped = false;

    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    QTimer poll;
    poll.setInterval(kPollIntervalMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stop()) {
            stopped = true;
            loop.quit();
        }
    });

    limit.start(timeoutMs);
    poll.start();
    loop.exec();
    return stopped;
}

} // namespace

void WaitProcessingEvents(double seconds, const bool* cancel) {
    const auto cancelled = [cancel] { return cancel && *cancel; };
    const int timeoutMs = toTimeoutMs(seconds);
    if (timeoutMs == 0 || cancelled())
        return;
    runNestedLoop(timeoutMs, cancelled);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    if (condition())
        return true;
    if (timeoutMs <= 0)
        return false;
    return runNestedLoop(timeoutMs, condition) || condition();
}
