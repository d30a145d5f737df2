#pragma once

#include <QElapsedTimer>

#include <functional>
#include <thread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a call that may hang (an open() on a named pipe, a read without end)
// in a child process, so that a hang fails the test instead of holding it:
// the child is killed when it has not ended within the bound. The call's
// result comes back as the child's exit status.
class BoundedCall {
public:
    enum class Outcome { True, False, Hung, Crashed };

    static Outcome Run(const std::function<bool()>& call, int boundMs = 5000) {
        const pid_t child = ::fork();
        if (child < 0)
            return Outcome::Crashed;
        if (child == 0)
            ::_exit(call() ? 0 : 1); // no exit handlers, no leak report of the copy
        QElapsedTimer waited;
        waited.start();
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (waited.elapsed() > boundMs) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return Outcome::Hung;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!WIFEXITED(status))
            return Outcome::Crashed;
        return WEXITSTATUS(status) == 0 ? Outcome::True : Outcome::False;
    }
};

inline const char* OutcomeName(BoundedCall::Outcome outcome) {
    switch (outcome) {
    case BoundedCall::Outcome::True:
        return "true";
    case BoundedCall::Outcome::False:
        return "false";
    case BoundedCall::Outcome::Hung:
        return "hung";
    case BoundedCall::Outcome::Crashed:
        return "crashed";
    }
    return "?";
}
