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
    // removed from the whole buffer.
    void append(const QString& text, bool stripLineFeeds);
    // Takes the text before the first terminator; the buffer then continues
    // one character after the start of that terminator. False when the
    // buffer is empty or holds no terminator.
    bool takeLine(const QString& terminator, QString* line);
    // True when a line in the buffer, finished or not, is longer than
    // kMaxLineLength.
    bool holdsOverlongLine(const QString& terminator) const;
    void clear() { m_text.clear(); }
    qsizetype size() const { return m_text.size(); }

private:
    QString m_text;
};

} // namespace steerlink
