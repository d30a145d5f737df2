/*
 * Carries one request through a fixed series of steps: close the socket, connect, send, collect
 * the first line of the answer, close again. RunHttpExchange awaits a condition on the socket
 * after closing, connecting and sending; after a wait it looks first at whether the socket is
 * still the caller's, then at program closing and the time limit. Event handlers feed
 * StatusLineReader and the result while it is suspended. The result then goes to
 * StatusAfterExchange for the caller's status code and to ExchangeFailureText for the log.
 */
#include "outputs/HttpExchange.h"

#include "platform/Cp1252.h"
#include "platform/Wait.h"
#include "platform/net/SocketControl.h"

#include <QObject>
#include <QRegularExpression>

namespace {

// Characters of a server's text that may appear in a log line.
constexpr qsizetype kMaxLoggedCharacters = 200;

// Collects the first line of the server's answer; everything after it is
// dropped, and so is a first line that grows beyond kMaxStatusLineBytes.
class StatusLineReader {
public:
    // An answer may arrive split anywhere: "HTTP/1.1 20" followed by "0 OK" and CR LF gives one
    // line, with its CR kept. If no LF has come after more than 8192 bytes, the buffer is cut and
    // marked complete, which ends the answer wait.
    void take(const QByteArray& bytes) {
        if (m_complete)
            return;
        m_buffer += bytes;
        const qsizetype lineEnd = m_buffer.indexOf('\n');
        if (lineEnd >= 0) {
            m_buffer.truncate(lineEnd);
            m_complete = true;
        } else if (m_buffer.size() > kMaxStatusLineBytes) {
            m_buffer.truncate(kMaxStatusLineBytes);
            m_complete = true;
            m_tooLong = true;
        }
    }
    bool complete() const { return m_complete; }
    bool tooLong() const { return m_tooLong; }
    bool empty() const { return m_buffer.isEmpty(); }
    QByteArray line() const { return m_buffer; }

private:
    QByteArray m_buffer;
    bool m_complete = false;
    bool m_tooLong = false;
};

bool IsConnecting(int state) {
    return state == SocketControl::StateResolvingHost ||
           state == SocketControl::StateHostResolved || state == SocketControl::StateConnecting;
}

// A server's text as it may stand in a log line: one line, bounded.
QString LoggableText(const QByteArray& bytes) {
    // Cutting first bounds the decoding work. The final CR is removed before the loop below would
    // turn it into a question mark; a tab inside the line does become one.
    QString text = Cp1252::decode(bytes.left(kMaxLoggedCharacters));
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    for (QChar& ch : text) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = QLatin1Char('?');
    }
    return text;
}

void CloseIfOpen(SocketControl* socket) {
    if (socket && socket->State() != SocketControl::StateClosed)
        socket->Close();
}

HttpExchangeResult Finished(HttpOutcome outcome, HttpExchangeResult result = {}) {
    result.outcome = outcome;
    return result;
}

// Judges what the reader collected once the answer wait has ended.
HttpExchangeResult JudgeAnswer(const StatusLineReader& reader, HttpExchangeResult result) {
    if (reader.empty())
        return Finished(HttpOutcome::NoAnswer, result);
    // A line cut off by a timeout or a close is judged as far as it came, so "HTTP/1.1 200"
    // without an LF still counts as answered.
    result.statusLine = LoggableText(reader.line());
    const std::optional<int> code =
        reader.tooLong() ? std::nullopt : ParseHttpStatusLine(reader.line());
    if (!code)
        return Finished(HttpOutcome::BadAnswer, result);
    result.statusCode = *code;
    return Finished(HttpOutcome::Answered, result);
}

} // namespace

QCoro::Task<HttpExchangeResult> RunHttpExchange(const QPointer<SocketControl>& heldSocket,
                                                QString host, qint32 port, QByteArray request,
                                                HttpExchangeLimits limits) {
    // A copy of the pointer taken at the start. heldSocket refers to the caller's member, and
    // comparing the two later shows whether the socket was let go of or replaced.
    const QPointer<SocketControl> socket = heldSocket;
    if (!socket)
        co_return Finished(HttpOutcome::NoSocket);
    const auto ours = [&] { return socket && heldSocket == socket; };
    // A destroyed socket reads as closed, so the wait conditions can call this without a null
    // test.
    const auto state = [&] { return socket ? socket->State() : int(SocketControl::StateClosed); };
    // A wait that ended because the program is closing: the socket, still
    // ours, is closed and nothing is reported.
    const auto cancelled = [&] {
        if (!WaitsCancelled())
            return false;
        CloseIfOpen(socket);
        return true;
    };

    // Whatever the socket still holds (a connection, a peer's close, an
    // error) is ended first.
    CloseIfOpen(socket);
    HttpExchangeResult result;
    // The waits wake on the socket's events; an output that lets go of its
    // socket wakes them through RecheckWaits.
    const WakeSources wakeOn{WakeOn(socket, &SocketControl::StateChanged),
                             WakeOn(socket, &SocketControl::DataArrival)};
    const bool closed = co_await AwaitCondition(
        [&] { return !ours() || state() == SocketControl::StateClosed; }, limits.closeMs, wakeOn);
    // Letting go of the socket also fulfils the condition above, so closed means nothing until
    // this has been ruled out.
    if (!ours())
        co_return Finished(HttpOutcome::Abandoned);
    if (!closed) {
        if (cancelled())
            co_return Finished(HttpOutcome::Cancelled);
        result.timedOutAfterMs = limits.closeMs;
        co_return Finished(HttpOutcome::NotClosed, result);
    }

    StatusLineReader reader;
    // Declared after what its handlers use, so the connections end first.
    // A socket that the output let go of meanwhile is another job's: its
    // data is left alone.
    QObject context;
    // Connected before Connect is called, so an error or data raised early is not missed.
    QObject::connect(socket, &SocketControl::DataArrival, &context, [&] {
        if (ours())
            reader.take(socket->GetData());
    });
    QObject::connect(socket, &SocketControl::Error, &context, [&](int, const QString& description) {
        if (ours())
            result.socketError = description;
    });

    // No new connection once the program is closing.
    if (cancelled())
        co_return Finished(HttpOutcome::Cancelled, result);
    // The range is tested before the narrowing cast: 65536 would become port 0.
    if (port < 1 || port > 65535 || !socket->Connect(host, quint16(port)))
        co_return Finished(HttpOutcome::NotConnected, result);
    const bool settled = co_await AwaitCondition([&] { return !ours() || !IsConnecting(state()); },
                                                 limits.connectMs, wakeOn);
    if (!ours())
        co_return Finished(HttpOutcome::Abandoned, result);
    if (!settled) {
        if (cancelled())
            co_return Finished(HttpOutcome::Cancelled, result);
        result.timedOutAfterMs = limits.connectMs;
    }
    // Covers a timeout and a refusal alike; timedOutAfterMs tells them apart later.
    if (state() != SocketControl::StateConnected) {
        CloseIfOpen(socket);
        co_return Finished(HttpOutcome::NotConnected, result);
    }

    if (!socket->SendData(request)) {
        CloseIfOpen(socket);
        co_return Finished(HttpOutcome::SendFailed, result);
    }
    // A server that closes early ends this wait as well, so a missing answer need not cost the
    // full limit.
    const bool answered = co_await AwaitCondition(
        [&] { return !ours() || reader.complete() || state() != SocketControl::StateConnected; },
        limits.answerMs, wakeOn);
    if (!ours())
        co_return Finished(HttpOutcome::Abandoned, result);
    if (!answered) {
        if (cancelled())
            co_return Finished(HttpOutcome::Cancelled, result);
        result.timedOutAfterMs = limits.answerMs;
    }
    // The status line is enough, so the connection is closed without waiting for the headers or
    // body.
    CloseIfOpen(socket);
    co_return JudgeAnswer(reader, result);
}

std::optional<int> ParseHttpStatusLine(const QByteArray& line) {
    // Reason text and final CR are optional: "HTTP/1.1 404 Not Found" gives 404, while "HTTP/1.1
    // 200OK" fails because reason text must be set off from the three digits by a space.
    static const QRegularExpression statusLine(
        QStringLiteral("^(?:HTTP/\\d+(?:\\.\\d+)?|ICY) (\\d{3})(?: [^\\r\\n]*)?\\r?$"));
    const QRegularExpressionMatch match = statusLine.match(QString::fromLatin1(line));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<qint32> StatusAfterExchange(const HttpExchangeResult& result) {
    // A 404 counts as a failure here: it is Answered but not Succeeded, so it falls through to 5.
    if (result.Succeeded() || result.outcome == HttpOutcome::Abandoned ||
        result.outcome == HttpOutcome::Cancelled)
        return std::nullopt;
    if (result.outcome == HttpOutcome::NotConnected)
        return 1; // "Connecting": the connection did not come up
    return 5;     // "Error"
}

QString ExchangeFailureText(const HttpExchangeResult& result, const QString& what,
                            const QString& host, qint32 port) {
    const QString target = what + QStringLiteral(" to ") + host + QLatin1Char(':') +
                           QString::number(port) + QStringLiteral(": ");
    // Dividing by 1000.0 keeps fractions: 5000 ms reads 5 s and 2500 ms reads 2.5 s. The text is
    // used only where a wait ran out.
    const QString within = QStringLiteral(" within ") +
                           QString::number(result.timedOutAfterMs / 1000.0) + QStringLiteral(" s");
    // The switch has no default label, which lets a compiler warn when an outcome is added without
    // a text.
    switch (result.outcome) {
    case HttpOutcome::NoSocket:
        return what + QStringLiteral(" not sent: the output holds no socket");
    case HttpOutcome::NotClosed:
        return target + QStringLiteral("not sent, the socket did not close") + within;
    case HttpOutcome::NotConnected:
        // A timeout wins over a socket error, so the error text appears only for connections that
        // failed before the limit.
        if (result.PeerSilent())
            return target + QStringLiteral("no connection") + within;
        return target + QStringLiteral("no connection") +
               (result.socketError.isEmpty()
                    ? QString()
                    : QStringLiteral(" (") + result.socketError + QLatin1Char(')'));
    case HttpOutcome::SendFailed:
        return target + QStringLiteral("the request could not be sent");
    case HttpOutcome::NoAnswer:
        if (result.PeerSilent())
            return target + QStringLiteral("no status line from the server") + within;
        return target + QStringLiteral("the server closed the connection without answering");
    case HttpOutcome::BadAnswer:
        return target + QStringLiteral("the answer is no HTTP status line: ") + result.statusLine;
    case HttpOutcome::Answered:
        return result.Succeeded() ? QString()
                                  : target + QStringLiteral("failed, ") + result.statusLine;
    case HttpOutcome::Abandoned:
    case HttpOutcome::Cancelled:
        return QString();
    }
    return QString();
}

QString RequestHead(const QStringList& lines) {
    static const QString lineEnd = QStringLiteral("\r\n");
    QString head;
    // Two lines A and B give A, CR LF, B, CR LF and a final CR LF; that empty line separates the
    // head from a POST body.
    for (const QString& line : lines)
        head += line + lineEnd;
    return head + lineEnd;
}
