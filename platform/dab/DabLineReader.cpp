/*
 * Collects received bytes and hands them out line by line; since one append may complete several
 * lines, takeLine is to be called until it returns nothing.
 */
#include "platform/dab/DabLineReader.h"

#include "platform/dab/DabProtocol.h"

void DabLineReader::append(const QByteArray& bytes) {
    if (!m_overflowed)
        m_buffer.append(bytes);
}

std::optional<QByteArray> DabLineReader::takeLine() {
    if (m_overflowed)
        return std::nullopt;
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0) {
        // Room for a whole line and its CR, still without its LF.
        m_overflowed = m_buffer.size() > DabProtocol::kMaxLineBytes + 1;
        if (m_overflowed)
            m_buffer.clear();
        return std::nullopt;
    }
    QByteArray line = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    // Measured after the CR is gone: 8192 bytes plus CR LF pass, 8193 plus LF overflow.
    if (line.size() > DabProtocol::kMaxLineBytes) {
        m_overflowed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    return line;
}

void DabLineReader::clear() {
    m_buffer.clear();
    m_overflowed = false;
}
