#pragma once

#include <QCoroTask>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class SocketControl;

// One HTTP request over a socket control that the service window lends to an
// output: whatever the socket holds is closed, a new connection is made, the
// request goes out, the server's status line is read, and the connection is
// closed again. The exchange is a coroutine: each wait returns to the event
// loop (so the program stays responsive) and stops at its limit, or at once
// when the program is closing.

// The limits of the waits of one exchange, and the pause an output makes
// between two requests of one update.
struct HttpExchangeLimits {
    int closeMs = 10000;   // for the socket to close before connecting
    int connectMs = 10000; // for the connection to come up
    int answerMs = 5000;   // for the server's status line
    double pauseBetweenRequestsSeconds = 0.5;
};

// Bytes of an answer read while looking for the end of its status line.
inline constexpr qsizetype kMaxStatusLineBytes = 8 * 1024;

enum class HttpOutcome {
    NoSocket,     // the output holds no socket control
    NotClosed,    // the socket did not close in time
    NotConnected, // no connection within the limit (refused, unreachable, ...)
    SendFailed,   // the socket did not take the request
    NoAnswer,     // no status line within the limit, or the server closed first
    BadAnswer,    // the first line of the answer is no status line
    Answered,     // a status line came; see statusCode
    Abandoned,    // the output let go of the socket (or it went away) meanwhile
    Cancelled,    // the program is closing: the wait ended early, the socket closed
};

struct HttpExchangeResult {
    HttpOutcome outcome = HttpOutcome::NoSocket;
    int statusCode = 0;      // the status line's code when Answered
    QString statusLine;      // the status line, made safe for a log line
    QString socketError;     // the socket's error text, when it raised one
    int timedOutAfterMs = 0; // the limit of the wait that ran out, if one did

    // True when the peer let a wait run out: it is taken for silent, and an
    // output sends it nothing more in the same update.
    bool PeerSilent() const { return timedOutAfterMs > 0; }

    bool Succeeded() const {
        return outcome == HttpOutcome::Answered && statusCode >= 200 && statusCode <= 299;
    }
};

// Runs one exchange with host:port on the socket that `heldSocket` points to.
// heldSocket is the output's own member and must outlive the exchange (an
// output lives while its call runs): it is looked at again after every wait,
// and when the output has let go of the socket (or the socket was destroyed)
// the exchange stops without touching it further.
QCoro::Task<HttpExchangeResult> RunHttpExchange(const QPointer<SocketControl>& heldSocket,
                                                QString host, qint32 port, QByteArray request,
                                                HttpExchangeLimits limits = {});

// The status code of a status line ("HTTP/1.1 200 OK", "ICY 200 OK"); the
// line may still end in CR. nullopt when it is no status line.
std::optional<int> ParseHttpStatusLine(const QByteArray& line);

// The output status code an exchange leaves: nullopt when it changes nothing
// (success, an output that let go of its socket, a program that is closing),
// 1 for no connection, 5 for every other failure.
std::optional<qint32> StatusAfterExchange(const HttpExchangeResult& result);

// The program-log line for a failed exchange ("" for success, or when
// abandoned or cancelled). `what` names the request ("HTTP request", "ShoutCast update");
// nothing of the request itself (which may hold a password) is quoted.
QString ExchangeFailureText(const HttpExchangeResult& result, const QString& what,
                            const QString& host, qint32 port);

// A request's head: each line followed by CR LF, then the empty line that
// ends the head.
QString RequestHead(const QStringList& lines);
