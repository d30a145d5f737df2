#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

// Runs libcurl transfers on the program's event loop: the client library's
// multi interface tells us which sockets to watch and when to call it back,
// and socket notifiers and a timer do the watching. A transfer therefore
// never blocks the thread; Run() waits for its end on a nested event loop, so
// timers, sockets and user input of the whole program go on meanwhile.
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
    ~CurlEventDriver() override;
    CurlEventDriver(const CurlEventDriver&) = delete;
    CurlEventDriver& operator=(const CurlEventDriver&) = delete;

    // Runs one transfer of `easy` (a CURL*) to its end and returns its CURLcode.
    // When giveUp() says so first, the transfer is taken off the handle (its
    // connection is closed, not kept) and the result is nullopt.
    std::optional<int> Run(void* easy, const GiveUp& giveUp);

    // True while Run() waits.
    bool IsRunning() const { return m_easy != nullptr; }

private:
    struct Callbacks;

    // Hands a socket event (or the timer's, with CURL_SOCKET_TIMEOUT) to the
    // client library and takes note of a finished transfer.
    void act(long long socket, int eventMask);
    // Runs every transfer once, whatever its sockets say.
    void kick();
    void afterAction();
    void collectFinished();
    void watch(long long socket, int what);
    void scheduleTimer(long timeoutMs);

    std::unique_ptr<Callbacks> m_callbacks;
    void* m_multi = nullptr;
    void* m_easy = nullptr;
    std::optional<int> m_result;
    QTimer* m_timer;
    QTimer* m_kick;
    int m_kicksInARow = 0;
    std::function<void()> m_quit;
};
