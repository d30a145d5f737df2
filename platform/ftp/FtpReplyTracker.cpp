#include "platform/ftp/FtpReplyTracker.h"

#include "platform/Cp1252.h"

namespace {

// The reply code at the start of a line, or 0 when the line does not start
// with three digits.
int LeadingCode(const QByteArray& line) {
    if (line.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return 0;
    }
    return line.left(3).toInt();
}

QByteArray Verb(const QByteArray& command) {
    QByteArray line = command.trimmed();
    const qsizetype blank = line.indexOf(' ');
    return (blank < 0 ? line : line.left(blank)).toUpper();
}

} // namespace

void FtpReplyTracker::startRequest() {
    m_exchanges.clear();
    m_replySinceStart = false;
    // A reply cut off by a lost connection must not swallow the next one.
    m_pending.clear();
    m_multiLineCode = 0;
}

void FtpReplyTracker::commandSent(const QByteArray& data) {
    // The client library hands over one command line at a time.
    if (m_exchanges.size() >= kMaxExchanges)
        m_exchanges.removeFirst();
    m_exchanges.append(Exchange{Verb(data), 0});
}

void FtpReplyTracker::replyReceived(const QByteArray& data) {
    m_pending.append(data);
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        takeLine(line);
    }
    if (m_pending.size() > kMaxReplyBytes)
        m_pending.clear();
}

void FtpReplyTracker::takeLine(const QByteArray& line) {
    const int code = LeadingCode(line);
    const bool continues = line.size() > 3 && line.at(3) == '-';
    if (m_multiLineCode == 0) {
        // Every reply starts with its code; other lines (a proxy's HTTP
        // headers, noise) are no FTP reply.
        if (code == 0)
            return;
        m_reply = line;
        m_replySinceStart = true;
        if (continues) {
            m_multiLineCode = code;
            return;
        }
    } else {
        if (m_reply.size() + line.size() + 2 <= kMaxReplyBytes)
            m_reply.append("\r\n").append(line);
        if (code != m_multiLineCode || continues)
            return;
        m_multiLineCode = 0;
    }
    m_lastCode = code;
    // A complete reply answers the latest command, unless that command has
    // had its final reply already. A preliminary reply (1xx) is followed by
    // another, which replaces it.
    if (m_exchanges.isEmpty()) {
        ++m_greetings;
        return;
    }
    Exchange& exchange = m_exchanges.last();
    if (exchange.code < 200)
        exchange.code = code;
}

QString FtpReplyTracker::lastReply() const {
    return Cp1252::decode(m_reply);
}

QByteArray FtpReplyTracker::unansweredVerb() const {
    if (m_exchanges.isEmpty() || m_exchanges.last().code != 0)
        return QByteArray();
    return m_exchanges.last().verb;
}

bool FtpReplyTracker::transferUnderWay() const {
    if (m_exchanges.isEmpty())
        return false;
    const int code = m_exchanges.last().code;
    return code >= 100 && code < 200;
}

bool FtpReplyTracker::lastCommandsSucceeded(const QList<QByteArray>& verbs) const {
    if (verbs.isEmpty() || m_exchanges.size() < verbs.size())
        return false;
    const qsizetype first = m_exchanges.size() - verbs.size();
    for (qsizetype i = 0; i < verbs.size(); ++i) {
        const Exchange& exchange = m_exchanges.at(first + i);
        if (exchange.verb != verbs.at(i).toUpper())
            return false;
        if (exchange.code < 200 || exchange.code >= 400)
            return false;
    }
    return true;
}
