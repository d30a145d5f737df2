#include "platform/Wait.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// How often a wait looks at its cancel flag or condition.
constexpr int kPollIntervalMs = 10;

bool g_cancelled = false;
int g_inProgress = 0;

int toTimeoutMs(double seconds) {
    if (!(seconds > 0)) // also NaN
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

// One poll interval, or what is left of the limit when that is shorter.
QCoro::Task<> Tick(qint64 leftMs) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(int(std::clamp<qint64>(leftMs, 0, kPollIntervalMs)));
    co_await timer;
}

// Waits until `stop` holds (true) or `timeoutMs` has passed (false).
QCoro::Task<bool> Poll(std::function<bool()> stop, int timeoutMs) {
    const WaitInProgress counted;
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        if (stop())
            co_return true;
        const qint64 left = qint64(timeoutMs) - elapsed.elapsed();
        if (left <= 0 || g_cancelled)
            co_return false;
        co_await Tick(left);
    }
}

} // namespace

QCoro::Task<> PauseFor(double seconds, const bool* cancel) {
    const int timeoutMs = toTimeoutMs(seconds);
    if (timeoutMs == 0)
        co_return;
    co_await Poll([cancel] { return cancel && *cancel; }, timeoutMs);
}

QCoro::Task<bool> AwaitCondition(std::function<bool()> condition, int timeoutMs) {
    if (condition())
        co_return true;
    if (timeoutMs <= 0)
        co_return false;
    co_return co_await Poll(condition, timeoutMs) || condition();
}

void CancelAllWaits() {
    g_cancelled = true;
}

bool WaitsCancelled() {
    return g_cancelled;
}

void AllowWaits() {
    g_cancelled = false;
}

WaitInProgress::WaitInProgress() {
    ++g_inProgress;
}

WaitInProgress::~WaitInProgress() {
    --g_inProgress;
}

int WaitsInProgress() {
    return g_inProgress;
}

bool FinishWaits(int limitMs) {
    CancelAllWaits();
    QElapsedTimer elapsed;
    elapsed.start();
    while (g_inProgress > 0 && elapsed.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return g_inProgress == 0;
}
