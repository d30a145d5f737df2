#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

// Runs libcurl transfers on the program's event loop: the client library's
// multi interface tells us which sockets to watch and when to call it back,
// and socket notifiers and a timer do the watching. A transfer therefore
// never blocks the thread; Run() is a coroutine that returns to the event
// loop at once and resumes its caller, from the event loop, once the transfer
// has ended, so timers, sockets and user input of the whole program go on
// meanwhile and nothing waits on a nested loop.
//
// Nothing polls: the driver wakes on the transfer's sockets, on the timer the
// library asks for, at the moment its caller names (the next time limit), on
// Recheck() and at the program's close (CancelAllWaits), which ends the
// transfer at once.
//
// One driver owns one multi handle. Connections that a transfer leaves open
// stay in the handle's cache for the next transfer of the same easy handle,
// so a session keeps its control connection from one Run() to the next.
class CurlEventDriver : public QObject {
    Q_OBJECT

public:
    // What the caller says of its transfer each time the driver asks.
    struct Verdict {
        // True: abandon the transfer (a time limit has passed).
        bool giveUp = false;
        // When to ask again if nothing happens meanwhile, in milliseconds
        // from now (the moment the caller's next time limit would pass);
        // negative: only when something happens.
        qint64 askAgainInMs = -1;
    };
    // Asked when the transfer starts, after everything the library did on an
    // event, when the moment it named last has come, and on Recheck().
    using Check = std::function<Verdict()>;

    // Calls in a row made at once, when the library watches no socket after
    // a call, before the driver waits for an event instead.
    static constexpr int kMaxCallsAtOnce = 1;

    CurlEventDriver();
    // A transfer still running is taken off the handle; its caller resumes
    // afterwards, from the event loop, with CURLE_ABORTED_BY_CALLBACK.
    ~CurlEventDriver() override;
    CurlEventDriver(const CurlEventDriver&) = delete;
    CurlEventDriver& operator=(const CurlEventDriver&) = delete;

    // Runs one transfer of `easy` (a CURL*) to its end and gives its CURLcode.
    // When check() says so first, or Abandon() or the program's close ends it,
    // the transfer is taken off the handle (its connection is closed, not
    // kept) and the result is nullopt; once the program is closing no
    // transfer starts (nullopt). One transfer at a time: a second Run() while
    // one runs fails with CURLE_FAILED_INIT. When the result is
    // CURLE_ABORTED_BY_CALLBACK the driver may be gone (destroyed while the
    // transfer ran): the caller must not touch it.
    QCoro::Task<std::optional<int>> Run(void* easy, Check check);

    // True from the start of Run() until its caller resumes.
    bool IsRunning() const { return m_transfer != nullptr; }

    // Asks the check of the transfer in progress again now: for a change
    // that the driver cannot see (the caller's own event).
    void Recheck();

    // Ends the transfer in progress at once, as given up (nullopt). Called
    // from outside the driver's own work (a signal of the caller's), its
    // caller resumes there and then, before Abandon() returns (also when the
    // transfer had ended and its caller was still to resume), and may well
    // destroy the driver: touch nothing of it afterwards. Called from within
    // (the check, a callback of the library), the caller resumes from the
    // event loop.
    void Abandon();

private:
    struct Callbacks;
    struct Transfer;
    struct TransferEnded;

    // Hands a socket event (or the timer's, with CURL_SOCKET_TIMEOUT) to the
    // client library and takes note of a finished transfer.
    void act(long long socket, int eventMask);
    // Runs every transfer once, whatever its sockets say.
    void kick();
    void afterAction();
    void collectFinished();
    // Asks the transfer's Check, and sets the moment to ask again.
    void check();
    // Ends the transfer in progress with `result` (nullopt: given up): takes
    // it off the handle and lets its caller go on from the event loop.
    void end(std::optional<int> result);
    bool transferActive() const;
    void watch(long long socket, int what);
    void scheduleTimer(long timeoutMs);

    std::unique_ptr<Callbacks> m_callbacks;
    void* m_multi = nullptr;
    // The transfer of the Run() in progress, shared with its caller's frame.
    std::shared_ptr<Transfer> m_transfer;
    // The call the library asked for.
    QTimer* m_timer;
    // A call at once (see afterAction).
    QTimer* m_kick;
    // The moment the caller's check asked to be asked again.
    QTimer* m_deadline;
    int m_callsAtOnce = 0;
    // Above 0 while the driver is at work: inside the library or the check.
    int m_busy = 0;
    bool m_inLibrary = false;
    // Abandon() was called from inside the library: done once it returns.
    bool m_abandonPending = false;
};
