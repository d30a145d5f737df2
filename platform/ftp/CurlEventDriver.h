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
// One driver owns one multi handle. Connections that a transfer leaves open
// stay in the handle's cache for the next transfer of the same easy handle,
// so a session keeps its control connection from one Run() to the next.
class CurlEventDriver : public QObject {
    Q_OBJECT

public:
    // Looked at every kCheckIntervalMs while a transfer runs: returns true to
    // abandon the transfer (a time limit has passed).
    using GiveUp = std::function<bool()>;

    static constexpr int kCheckIntervalMs = 50;
    static constexpr int kRepeatedKickMs = 10;

    CurlEventDriver();
    // A transfer still running is taken off the handle; its caller resumes
    // afterwards, from the event loop, with CURLE_ABORTED_BY_CALLBACK.
    ~CurlEventDriver() override;
    CurlEventDriver(const CurlEventDriver&) = delete;
    CurlEventDriver& operator=(const CurlEventDriver&) = delete;

    // Runs one transfer of `easy` (a CURL*) to its end and gives its CURLcode.
    // When giveUp() says so first, the transfer is taken off the handle (its
    // connection is closed, not kept) and the result is nullopt. One transfer
    // at a time: a second Run() while one runs fails with CURLE_FAILED_INIT.
    // When the result is CURLE_ABORTED_BY_CALLBACK the driver may be gone
    // (destroyed while the transfer ran): the caller must not touch it.
    QCoro::Task<std::optional<int>> Run(void* easy, GiveUp giveUp);

    // True from the start of Run() until its caller resumes.
    bool IsRunning() const { return m_transfer != nullptr; }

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
    // Asks the transfer's GiveUp.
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
    QTimer* m_timer;
    QTimer* m_kick;
    QTimer* m_check;
    int m_kicksInARow = 0;
};
