/*
 * Encodes text byte by byte after converting it to windows-1252, so the escapes differ from UTF-8
 * ones for non-ASCII characters.
 */
#include "sources/URLEncode.h"

#include "platform/Cp1252.h"

namespace {

bool isSafe(uchar byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

} // namespace

QString URLEncode(const QString& text, bool formEncoding) {
    static const char hexDigits[] = "0123456789ABCDEF";
    const QByteArray bytes = Cp1252::encode(text);
    QString result;
    // An escape takes three characters, the longest output for one byte.
    result.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Plain char may be signed; a negative value would index outside hexDigits.
        const uchar byte = uchar(ch);
        if (byte == ' ') {
            result += QLatin1Char(formEncoding ? '+' : ' ');
        } else if (isSafe(byte)) {
            result += QLatin1Char(ch);
        } else {
            result += QLatin1Char('%');
            // High half first: 0xE9 gives "%E9".
            result += QLatin1Char(hexDigits[byte >> 4]);
            result += QLatin1Char(hexDigits[byte & 0x0F]);
        }
    }
    return result;
}
