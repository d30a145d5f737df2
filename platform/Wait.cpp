#include "platform/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <climits>
#include <cmath>
#include <coroutine>
#include <unordered_map>
#include <utility>

namespace {

int g_inProgress = 0;

CancelFlag& closingFlag() {
    static CancelFlag flag;
    return flag;
}

int toTimeoutMs(double seconds) {
    if (!(seconds > 0)) // also NaN
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

// The suspended side of one wait: its coroutine sleeps on it until woken.
// A wake is handed to the event loop, so the waiting coroutine never runs
// inside the signal that woke it (a socket's readyRead, say), and several
// wakes before it runs make one resume.
class Wakeup {
public:
    Wakeup() : m_id(s_nextId++) { s_live.emplace(m_id, this); }
    ~Wakeup() { s_live.erase(m_id); }
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void Wake() {
        if (m_posted)
            return;
        m_posted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [id = m_id] { ResumeById(id); }, Qt::QueuedConnection);
    }

    // The lifetime of the connections that wake this wait.
    QObject* Context() { return &m_context; }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { m_handle = handle; }
    void await_resume() const noexcept {}

    static void WakeAll() {
        // Wake() only posts, so the map does not change while it is walked.
        for (const auto& [id, wakeup] : s_live)
            wakeup->Wake();
    }

private:
    // A wait that has ended meanwhile is no longer in the map: its wake is
    // dropped.
    static void ResumeById(quint64 id) {
        const auto found = s_live.find(id);
        if (found == s_live.end())
            return;
        Wakeup* wakeup = found->second;
        wakeup->m_posted = false;
        if (std::coroutine_handle<> handle = std::exchange(wakeup->m_handle, nullptr))
            handle.resume();
    }

    static inline quint64 s_nextId = 1;
    static inline std::unordered_map<quint64, Wakeup*> s_live;

    const quint64 m_id;
    QObject m_context;
    std::coroutine_handle<> m_handle;
    bool m_posted = false;
};

// Sleeps until `stop` holds (true), the limit passes or the program closes
// (false); looks at `stop` each time something wakes it.
QCoro::Task<bool> Sleep(std::function<bool()> stop, int timeoutMs, WakeSources wakeOn) {
    const WaitInProgress counted;
    Wakeup wakeup;
    const auto wake = [&wakeup] { wakeup.Wake(); };
    for (const WakeOn& source : wakeOn)
        source.Connect(wakeup.Context(), wake);
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    bool limitPassed = false;
    QObject::connect(&limit, &QTimer::timeout, wakeup.Context(), [&] {
        limitPassed = true;
        wakeup.Wake();
    });
    limit.start(timeoutMs);
    while (true) {
        if (stop())
            co_return true;
        if (WaitsCancelled() || limitPassed)
            co_return false;
        co_await wakeup;
    }
}

} // namespace

QCoro::Task<> PauseFor(double seconds, const CancelFlag* cancel) {
    const int timeoutMs = toTimeoutMs(seconds);
    if (timeoutMs == 0 || (cancel && cancel->IsSet()) || WaitsCancelled())
        co_return;
    WakeSources wakeOn;
    if (cancel)
        wakeOn.emplace_back(cancel, &CancelFlag::Cancelled);
    co_await Sleep([cancel] { return cancel && cancel->IsSet(); }, timeoutMs, std::move(wakeOn));
}

QCoro::Task<bool> AwaitCondition(std::function<bool()> condition, int timeoutMs,
                                 WakeSources wakeOn) {
    if (condition())
        co_return true;
    if (timeoutMs <= 0 || WaitsCancelled())
        co_return false;
    const bool held = co_await Sleep(condition, timeoutMs, std::move(wakeOn));
    co_return held || condition();
}

void RecheckWaits() {
    Wakeup::WakeAll();
}

void CancelAllWaits() {
    closingFlag().Set();
    Wakeup::WakeAll();
}

bool WaitsCancelled() {
    return closingFlag().IsSet();
}

const CancelFlag& ProgramClosing() {
    return closingFlag();
}

void AllowWaits() {
    closingFlag().Clear();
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
    // Sleeps on events (with a timer for the limit, so that it ends), never
    // spinning.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(limitMs);
    while (g_inProgress > 0 && elapsed.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return g_inProgress == 0;
}
