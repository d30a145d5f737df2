#pragma once

#include <QByteArray>

#include <optional>

// Cuts received bytes into lines ended by LF (one CR before the LF is
// dropped too). A line longer than DabProtocol::kMaxLineBytes marks the
// reader as overflowed, for good: the connection is to be ended, since
// nothing after such a line can be trusted to start a new one.
class DabLineReader {
public:
    void append(const QByteArray& bytes);
    // The next whole line, without its line end; nothing when none is
    // complete or the reader has overflowed.
    std::optional<QByteArray> takeLine();
    bool overflowed() const { return m_overflowed; }
    void clear();

private:
    QByteArray m_buffer;
    bool m_overflowed = false;
};
