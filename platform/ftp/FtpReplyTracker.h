#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Follows the FTP dialogue of one control connection as the client library
// reports it: the commands we send (their verbs only) and the server's
// replies. It answers "what did the server say last" and "how did the server
// answer each of the last commands".
//
// Only the verb of a command is kept, so a password sent with PASS never
// reaches this object's state.
class FtpReplyTracker {
public:
    // One command and the final reply code the server gave it (0 while no
    // final reply has arrived).
    struct Exchange {
        QByteArray verb;
        int code = 0;
    };

    // Longest reply text kept; further lines of a longer reply are dropped.
    static constexpr qsizetype kMaxReplyBytes = 8192;
    // Commands remembered; older ones are dropped.
    static constexpr qsizetype kMaxExchanges = 64;

    // Forgets the exchanges (not the last reply text).
    void startRequest();
    // Data the client sent on the control connection.
    void commandSent(const QByteArray& data);
    // Data the server sent on the control connection (one or more lines).
    void replyReceived(const QByteArray& data);

    // The last reply, every line of it, lines joined by CR LF; "" before any.
    QString lastReply() const;
    // The code of the last complete reply; 0 before any.
    int lastReplyCode() const { return m_lastCode; }
    // The verb of the last command while it waits for its first reply; ""
    // when it has one (or no command was sent since startRequest()).
    QByteArray unansweredVerb() const;
    // True while the last command has had only a preliminary reply (1xx):
    // its data transfer is under way.
    bool transferUnderWay() const;
    // True when a reply arrived since the last startRequest().
    bool replyReceivedSinceStart() const { return m_replySinceStart; }

    const QList<Exchange>& exchanges() const { return m_exchanges; }
    // Server greetings seen: replies that came before any command of a
    // request, which happens only on a new control connection.
    int greetings() const { return m_greetings; }
    // True when the last commands sent were exactly `verbs`, in this order,
    // and each got a final reply below 400.
    bool lastCommandsSucceeded(const QList<QByteArray>& verbs) const;

private:
    void takeLine(const QByteArray& line);

    QList<Exchange> m_exchanges;
    QByteArray m_pending;    // an incomplete line
    QByteArray m_reply;      // the lines of the last (or current) reply
    int m_multiLineCode = 0; // code of a multi-line reply still open
    int m_lastCode = 0;
    bool m_replySinceStart = false;
    int m_greetings = 0;
};
