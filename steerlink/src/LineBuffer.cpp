/*
 * Cuts a stream of received text into lines: append adds text and measures the lines, takeLine
 * hands finished ones out from the front.
 */
#include "LineBuffer.h"

namespace steerlink {

void LineBuffer::append(const QString& text, bool stripLineFeeds, const QString& terminator) {
    if (m_overflowed)
        return;
    // What the buffer held is stripped already: only the new text is looked at.
    if (stripLineFeeds)
        m_text += QString(text).remove(QChar(10));
    else
        m_text += text;
    qsizetype start = 0;
    while (start < m_text.size()) {
        const qsizetype end = terminator.isEmpty() ? -1 : m_text.indexOf(terminator, start);
        const qsizetype lineEnd = end < 0 ? m_text.size() : end;
        // Checked for the unfinished tail too; cutting at start leaves the finished lines before
        // it.
        if (lineEnd - start > kMaxLineLength) {
            m_text.truncate(start);
            m_overflowed = true;
            return;
        }
        if (end < 0)
            break;
        start = end + 1;
    }
}

bool LineBuffer::takeLine(const QString& terminator, QString* line) {
    if (m_text.isEmpty())
        return false;
    const qsizetype end = m_text.indexOf(terminator);
    if (end < 0)
        return false;
    *line = m_text.left(end);
    // With "\r" as terminator, "AB\rCD" gives end 2; removing 3 characters leaves "CD".
    m_text.remove(0, end + 1);
    return true;
}

} // namespace steerlink
