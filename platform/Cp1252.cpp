/*
 * Converts between Unicode and one-byte text with a 32-entry table for bytes 0x80 to 0x9F and
 * equal numbers for the other bytes. The whole-text functions apply the single-character ones in
 * turn, so both directions rest on the same table.
 */
#include "platform/Cp1252.h"

#include <array>

namespace {

// Bytes 0x80 to 0x9F; every other byte is the code point of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

bool inHighRange(char16_t unit) {
    return unit >= 0x80 && unit <= 0x9F;
}

} // namespace

namespace Cp1252 {

QChar toUnicode(uchar byte) {
    if (inHighRange(byte))
        return QChar(kHighControls[byte - 0x80]);
    return QChar(char16_t(byte));
}

char fromUnicode(QChar ch, bool* ok) {
    const char16_t unit = ch.unicode();
    // U+0080 to U+009F must go through the table: U+0081 is found there, but U+0080 is not, since
    // byte 0x80 stands for U+20AC.
    if (unit < 0x100 && !inHighRange(unit)) {
        if (ok)
            *ok = true;
        return char(unit);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            if (ok)
                *ok = true;
            return char(0x80 + i);
        }
    }
    if (ok)
        *ok = false;
    return '?';
}

QByteArray encode(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A surrogate pair is one character that the code page cannot hold.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // With the low half skipped, the high half alone yields the single '?'; an unpaired
        // surrogate yields one too.
        bytes.append(fromUnicode(ch));
    }
    return bytes;
}

QString decode(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.append(toUnicode(uchar(byte)));
    return text;
}

} // namespace Cp1252
