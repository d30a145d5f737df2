/*
 * Holds the SIGTERM handler and the socket pair that links it to the event loop. The pair is
 * process-wide because a signal handler is given no object, so the constructor opens it before
 * installing the handler, and the destructor restores the default action before closing the ends.
 */
#include "app/TerminationRequest.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read by the notifier.
int g_pipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

TerminationRequest::TerminationRequest(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationRequest::Drain);
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        delete m_notifier;
        m_notifier = nullptr;
    }
}

TerminationRequest::~TerminationRequest() {
    if (m_notifier) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        ::sigaction(SIGTERM, &action, nullptr);
        delete m_notifier;
    }
    for (int& end : g_pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TerminationRequest::Drain() {
    char bytes[16];
    // The socket is non-blocking, so the loop ends once it is empty; signals that piled up until
    // now give one requested().
    while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {
    }
    emit requested();
}
