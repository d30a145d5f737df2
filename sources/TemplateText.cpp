#include "sources/TemplateText.h"

#include "core/LeadingNumber.h"

#include <QString>

#include <bit>
#include <cstring>

namespace TemplateText {

namespace {

// The first position of ch at or after from, -1 when there is none. Four
// characters at a time in a 64-bit word: a lane equal to ch becomes zero,
// and the lowest zero lane is the first match (lanes above it may report
// falsely, lanes below never do).
qsizetype findChar(QStringView text, qsizetype from, char16_t ch) {
    constexpr quint64 Ones = 0x0001000100010001ULL;
    constexpr quint64 Highs = 0x8000800080008000ULL;
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    const quint64 pattern = Ones * ch;
    qsizetype i = from;
    for (; i + 4 <= size; i += 4) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        const quint64 x = word ^ pattern;
        const quint64 zeroLanes = (x - Ones) & ~x & Highs;
        if (zeroLanes != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + std::countr_zero(zeroLanes) / 16;
            for (qsizetype k = i; k < i + 4; ++k) { // other byte orders
                if (data[k] == ch)
                    return k;
            }
        }
    }
    for (; i < size; ++i) {
        if (data[i] == ch)
            return i;
    }
    return -1;
}

} // namespace

qsizetype FindAscii(QStringView text, qsizetype from, char ch) {
    if (from < 0)
        from = 0;
    if (from >= text.size())
        return -1;
    // A byte equal to ch is the character ch when it is the character's low
    // byte and the other byte is zero; in any other place it is skipped.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.utf16());
    const size_t total = size_t(text.size()) * 2;
    size_t at = size_t(from) * 2;
    while (at < total) {
        const void* hit = std::memchr(bytes + at, ch, total - at);
        if (!hit)
            return -1;
        const size_t offset = size_t(static_cast<const unsigned char*>(hit) - bytes);
        const qsizetype position = qsizetype(offset / 2);
        if (text[position].unicode() == char16_t(uchar(ch)))
            return position;
        at = offset + 1;
    }
    return -1;
}

Piece Cut(QStringView text, qsizetype start, QChar delimiter) {
    // Blanks are no delimiters, so the delimiter found from start on is the
    // one found from the first non-blank on, and trimming drops the blanks.
    const qsizetype first = qMax<qsizetype>(start, 0);
    if (first >= text.size())
        return {QStringView(), -1};
    const qsizetype end = findChar(text, first, delimiter.unicode());
    const qsizetype stop = end < 0 ? text.size() : end;
    return {TrimBlanks(text.sliced(first, stop - first)), end};
}

int ReadNumber(QStringView text) {
    // Plain digits, the usual case, need no general number reader.
    if (text.isEmpty())
        return 0;
    if (text.size() <= 9) {
        int value = 0;
        bool digitsOnly = true;
        for (const QChar ch : text) {
            if (ch < u'0' || ch > u'9') {
                digitsOnly = false;
                break;
            }
            value = value * 10 + (ch.unicode() - u'0');
        }
        if (digitsOnly)
            return value;
    }
    return RoundToLong(LeadingNumber(text.toString()));
}

namespace {

bool isAscii(QStringView text) {
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

char16_t asciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

QString UpperCased(QStringView text) {
    return text.toString().toUpper();
}

bool EqualsUpperCased(QStringView held, QStringView text) {
    if (!isAscii(text))
        return held == UpperCased(text);
    if (held.size() != text.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (held[i].unicode() != asciiUpper(text[i].unicode()))
            return false;
    }
    return true;
}

} // namespace TemplateText
