#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <initializer_list>
#include <vector>

// Waits for coroutines: the caller is suspended and resumed from the event
// loop, so a wait holds nobody but its own job and never stacks on another
// wait or a dialog. A wait sleeps until one of the events it names, its time
// limit or the program's close wakes it, then looks at its condition again;
// nothing polls. Every wait stops at its time limit, and at once after
// CancelAllWaits (the program is closing).

// A signal that wakes a wait: `WakeOn(socket, &QTcpSocket::readyRead)`. The
// sender's destruction wakes the wait too; a null sender wakes nothing.
class WakeOn {
public:
    template <typename Sender, typename Signal>
    WakeOn(const Sender* sender, Signal signal)
        : m_connect([guard = QPointer<const QObject>(sender), sender,
                     signal](QObject* context, const std::function<void()>& wake) {
              if (!guard)
                  return;
              QObject::connect(sender, signal, context, [wake] { wake(); });
              QObject::connect(sender, &QObject::destroyed, context, [wake] { wake(); });
          }) {}
    template <typename Sender, typename Signal>
    WakeOn(const QPointer<Sender>& sender, Signal signal) : WakeOn(sender.data(), signal) {}

    // Connects the signal to `wake` for as long as `context` lives.
    void Connect(QObject* context, const std::function<void()>& wake) const {
        m_connect(context, wake);
    }

private:
    std::function<void(QObject*, const std::function<void()>&)> m_connect;
};

using WakeSources = std::vector<WakeOn>;

// A flag that ends the waits watching it when it is set.
class CancelFlag : public QObject {
    Q_OBJECT

public:
    void Set() {
        if (m_set)
            return;
        m_set = true;
        emit Cancelled();
    }
    void Clear() { m_set = false; }
    bool IsSet() const { return m_set; }

signals:
    void Cancelled();

private:
    bool m_set = false;
};

// Waits `seconds` unless `cancel` (when given) is set while waiting. The
// flag must outlive the wait.
QCoro::Task<> PauseFor(double seconds, const CancelFlag* cancel = nullptr);

// Waits until `condition` holds or `timeoutMs` has passed; true when it held.
// The condition is looked at when the wait begins and again whenever one of
// `wakeOn` fires (or RecheckWaits is called). What the condition captures
// must outlive the wait.
QCoro::Task<bool> AwaitCondition(std::function<bool()> condition, int timeoutMs,
                                 WakeSources wakeOn = {});

// Wakes every wait in progress to look at its condition again: for a change
// that no signal tells, such as an output let go of its control.
void RecheckWaits();

// Ends every wait in progress and every later one at once: for the end of
// the program, so that no job keeps it from closing.
void CancelAllWaits();
bool WaitsCancelled();
// Set by CancelAllWaits (and cleared by AllowWaits): tells a wait that
// sleeps on events of its own, outside AwaitCondition (a transfer driven by
// its sockets), of the program's close through its Cancelled signal.
const CancelFlag& ProgramClosing();
// Lets waits run again after CancelAllWaits: for a process that goes on
// after one program's close (tests).
void AllowWaits();

// Counts a coroutine suspended on the event loop while it lives: every
// place that suspends a send holds one across its co_await, so that the
// program's end can let them all finish.
class WaitInProgress {
public:
    WaitInProgress();
    ~WaitInProgress();
    WaitInProgress(const WaitInProgress&) = delete;
    WaitInProgress& operator=(const WaitInProgress&) = delete;
};
int WaitsInProgress();

// For the end of a program, once its event loop has returned: cancels every
// wait and runs the events that let the suspended sends end, until none is
// left or `limitMs` has passed. True when none is left.
bool FinishWaits(int limitMs);
