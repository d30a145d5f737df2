#include "platform/ftp/CurlEventDriver.h"

#include "platform/Wait.h"

#include <QSocketNotifier>
#include <QTimer>

// curl_multi_socket_all (deprecated, and still the call that runs every
// transfer and then updates the watched sockets) is used on purpose.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include <climits>
#include <coroutine>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct SocketWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

} // namespace

// The sockets the client library asked us to watch, and the notifiers it no
// longer needs. A notifier is never deleted while it may be delivering its
// own signal: it is disabled at once and deleted when Run()'s caller resumes.
struct CurlEventDriver::Callbacks {
    std::map<curl_socket_t, SocketWatch> watches;
    std::vector<QSocketNotifier*> retired;

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<CurlEventDriver*>(self)->watch(socket, what);
        return 0;
    }
    static int onTimer(CURLM*, long timeoutMs, void* self) {
        static_cast<CurlEventDriver*>(self)->scheduleTimer(timeoutMs);
        return 0;
    }
};

// The transfer of one Run(): what its caller's frame needs once it resumes,
// kept alive by that frame even when the driver is destroyed meanwhile.
struct CurlEventDriver::Transfer {
    void* easy = nullptr;
    Check check;
    bool ended = false;
    std::optional<int> result; // nullopt once ended: given up
    bool driverGone = false;
    std::coroutine_handle<> caller;

    // The caller goes on from the event loop, never from inside the signal,
    // callback or destructor that ended the transfer: what it does next may
    // well destroy the driver.
    static void resumeLater(const std::shared_ptr<Transfer>& transfer) {
        QTimer::singleShot(0, [transfer] {
            if (const std::coroutine_handle<> caller = std::exchange(transfer->caller, {}))
                caller.resume();
        });
    }
};

// Holds the transfer by plain pointer: the awaiting frame owns it, and an
// awaiter with a non-trivial destructor is not safe with every compiler.
struct CurlEventDriver::TransferEnded {
    Transfer* transfer;

    bool await_ready() const noexcept { return transfer->ended; }
    void await_suspend(std::coroutine_handle<> caller) noexcept { transfer->caller = caller; }
    void await_resume() const noexcept {}
};

CurlEventDriver::CurlEventDriver()
    : m_callbacks(std::make_unique<Callbacks>()), m_timer(new QTimer(this)),
      m_kick(new QTimer(this)), m_deadline(new QTimer(this)) {
    m_multi = curl_multi_init();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_kick->setSingleShot(true);
    connect(m_kick, &QTimer::timeout, this, &CurlEventDriver::kick);
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer);
    connect(m_deadline, &QTimer::timeout, this, &CurlEventDriver::check);
    // The close ends the transfer, from the event loop if it comes while the
    // driver is at work.
    connect(&ProgramClosing(), &CancelFlag::Cancelled, this, [this] {
        if (m_busy > 0)
            m_deadline->start(0);
        else
            check();
    });
    if (m_multi != nullptr) {
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Callbacks::onSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Callbacks::onTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    }
}

CurlEventDriver::~CurlEventDriver() {
    if (m_transfer) {
        // The caller resumes later and finds the driver gone.
        end(int(CURLE_ABORTED_BY_CALLBACK));
        m_transfer->driverGone = true;
        m_transfer->result = int(CURLE_ABORTED_BY_CALLBACK);
    }
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi);
    for (auto& [socket, watch] : m_callbacks->watches) {
        delete watch.read;
        delete watch.write;
    }
    for (QSocketNotifier* notifier : m_callbacks->retired)
        delete notifier;
}

QCoro::Task<std::optional<int>> CurlEventDriver::Run(void* easy, Check check) {
    if (m_multi == nullptr || easy == nullptr || IsRunning())
        co_return int(CURLE_FAILED_INIT);
    if (WaitsCancelled())
        co_return std::nullopt;
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
        co_return int(CURLE_FAILED_INIT);
    const auto transfer = std::make_shared<Transfer>();
    transfer->easy = easy;
    transfer->check = std::move(check);
    m_transfer = transfer;
    m_callsAtOnce = 0;
    m_abandonPending = false;
    // Sets the first moment to ask again. (The library asked for a call at
    // once when the handle was added.)
    this->check();
    {
        const WaitInProgress counted;
        co_await TransferEnded{transfer.get()};
    }
    if (transfer->driverGone)
        co_return transfer->result;
    // Resumed from the event loop or from a signal of the caller's: no
    // retired notifier is delivering now.
    for (QSocketNotifier* notifier : m_callbacks->retired)
        delete notifier;
    m_callbacks->retired.clear();
    m_transfer.reset();
    co_return transfer->result;
}

bool CurlEventDriver::transferActive() const {
    return m_transfer && !m_transfer->ended;
}

void CurlEventDriver::end(std::optional<int> result) {
    if (!transferActive())
        return;
    m_transfer->ended = true;
    m_transfer->result = result;
    m_deadline->stop();
    m_kick->stop();
    m_callsAtOnce = 0;
    m_abandonPending = false;
    // Taking an unfinished transfer off the handle closes its connection; a
    // finished one leaves it in the cache for the next transfer.
    if (m_multi != nullptr)
        curl_multi_remove_handle(m_multi, m_transfer->easy);
    Transfer::resumeLater(m_transfer);
}

void CurlEventDriver::Recheck() {
    if (m_busy > 0)
        m_deadline->start(0);
    else
        check();
}

void CurlEventDriver::Abandon() {
    if (!m_transfer)
        return;
    if (m_inLibrary) {
        // Taken off the handle once the library has returned.
        m_abandonPending = transferActive();
        return;
    }
    // (A transfer that has ended already, its caller not yet resumed, only
    // has its caller resumed now.)
    const std::shared_ptr<Transfer> transfer = m_transfer;
    end(std::nullopt);
    if (m_busy > 0)
        return;
    // The last thing done here: the caller may destroy the driver.
    if (const std::coroutine_handle<> caller = std::exchange(transfer->caller, {}))
        caller.resume();
}

void CurlEventDriver::check() {
    if (!transferActive())
        return;
    if (m_abandonPending || WaitsCancelled()) {
        end(std::nullopt);
        return;
    }
    // The check belongs to the caller; the transfer is kept for the call.
    const std::shared_ptr<Transfer> transfer = m_transfer;
    Verdict verdict;
    if (transfer->check) {
        ++m_busy;
        verdict = transfer->check();
        --m_busy;
    }
    if (!transferActive())
        return; // abandoned by the check
    if (verdict.giveUp) {
        end(std::nullopt);
        return;
    }
    if (verdict.askAgainInMs < 0)
        m_deadline->stop();
    else
        m_deadline->start(int(qMin(verdict.askAgainInMs, qint64(INT_MAX))));
}

void CurlEventDriver::act(long long socket, int eventMask) {
    if (m_multi == nullptr)
        return;
    // An event: the calls at once may begin anew.
    m_callsAtOnce = 0;
    int running = 0;
    ++m_busy;
    m_inLibrary = true;
    curl_multi_socket_action(m_multi, curl_socket_t(socket), eventMask, &running);
    m_inLibrary = false;
    --m_busy;
    afterAction();
}

void CurlEventDriver::kick() {
    if (m_multi == nullptr)
        return;
    int running = 0;
    ++m_busy;
    m_inLibrary = true;
    curl_multi_socket_all(m_multi, &running);
    m_inLibrary = false;
    --m_busy;
    afterAction();
}

void CurlEventDriver::afterAction() {
    collectFinished();
    if (!transferActive())
        return;
    // After a passive-mode reply the client library (7.88) goes on to the
    // data connection only when it is called again, yet asks for no socket
    // and no early call: it is called again at once. A transfer that still
    // watches no socket after kMaxCallsAtOnce such calls waits on something
    // outside the library (an upload held back until its final reply is
    // there, whose own event lets it go on): then the driver waits for an
    // event, never calling the library again and again.
    if (m_callbacks->watches.empty() && m_callsAtOnce < kMaxCallsAtOnce) {
        ++m_callsAtOnce;
        m_kick->start(0);
    }
    check();
}

void CurlEventDriver::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE && transferActive() &&
            message->easy_handle == m_transfer->easy)
            end(int(message->data.result)); // the message dies with the removal
    }
}

void CurlEventDriver::watch(long long socketNumber, int what) {
    Callbacks& state = *m_callbacks;
    const auto socket = curl_socket_t(socketNumber);
    const auto retire = [&state](QSocketNotifier*& notifier) {
        if (notifier == nullptr)
            return;
        notifier->setEnabled(false);
        state.retired.push_back(notifier);
        notifier = nullptr;
    };
    if (what == CURL_POLL_REMOVE) {
        const auto found = state.watches.find(socket);
        if (found != state.watches.end()) {
            retire(found->second.read);
            retire(found->second.write);
            state.watches.erase(found);
        }
        return;
    }
    SocketWatch& watch = state.watches[socket];
    const auto want = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool wanted,
                          int eventMask) {
        if (!wanted) {
            if (notifier != nullptr)
                notifier->setEnabled(false);
            return;
        }
        if (notifier == nullptr) {
            notifier = new QSocketNotifier(qintptr(socket), type);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, eventMask] { act(socket, eventMask); });
        }
        notifier->setEnabled(true);
    };
    want(watch.read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT,
         CURL_CSELECT_IN);
    want(watch.write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT,
         CURL_CSELECT_OUT);
}

void CurlEventDriver::scheduleTimer(long timeoutMs) {
    // Called from inside the library: the call it asks for comes from the
    // event loop, never from here.
    if (timeoutMs < 0)
        m_timer->stop();
    else
        m_timer->start(int(qMin(timeoutMs, long(INT_MAX))));
}
