#pragma once

#include <QCoroTask>

#include <functional>

// Waits for coroutines: the caller is suspended and resumed from the event
// loop, so a wait holds nobody but its own job and never stacks on another
// wait or a dialog. Every wait stops at its time limit, and at once after
// CancelAllWaits (the program is closing).

// Waits `seconds` unless *cancel (when given) becomes true while waiting.
// The flag must outlive the wait.
QCoro::Task<> PauseFor(double seconds, const bool* cancel = nullptr);

// Waits until `condition` holds or `timeoutMs` has passed; true when it held.
// What the condition captures must outlive the wait.
QCoro::Task<bool> AwaitCondition(std::function<bool()> condition, int timeoutMs);

// Ends every wait in progress and every later one at once: for the end of
// the program, so that no job keeps it from closing.
void CancelAllWaits();
bool WaitsCancelled();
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
