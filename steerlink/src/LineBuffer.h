#pragma once

#include "steerlink/NetworkControlServer.h"

#include <QString>

namespace steerlink {

// The receive buffer of one connection: received text waits here until a
// terminator completes a line.
class LineBuffer {
public:
    // The longest line a connection may send; a longer one ends it, so a
    // buffer holds at most this much and one read chunk.
    static constexpr qsizetype kMaxLineLength = NetworkControlServer::kMaxLineLength;

    // Appends received text; with stripLineFeeds every line feed (10) is
    // removed from the whole buffer. A line longer than kMaxLineLength is
    // dropped with everything after it, and nothing more is taken in: the
    // buffer has overflowed. The finished lines before it stay to be taken.
    void append(const QString& text, bool stripLineFeeds, const QString& terminator);
    // Takes the text before the first terminator; the buffer then continues
    // one character after the start of that terminator. False when the
    // buffer is empty or holds no terminator.
    bool takeLine(const QString& terminator, QString* line);
    // A line over the cap came: once its finished lines are taken, the
    // connection ends.
    bool overflowed() const { return m_overflowed; }
    void clear() {
        m_text.clear();
        m_overflowed = false;
    }
    qsizetype size() const { return m_text.size(); }

private:
    QString m_text;
    bool m_overflowed = false;
};

} // namespace steerlink
