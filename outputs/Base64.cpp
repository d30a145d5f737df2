/*
 * Converts bytes to Base64 text and back, using two tables that the constructor fills from one
 * alphabet string. Encoding takes three bytes at a time and turns them into four 6-bit indexes;
 * decoding looks up four characters and packs them into three bytes. The string methods wrap the
 * byte methods with a windows-1252 conversion. The tables do not change after construction.
 */
#include "outputs/Base64.h"

#include "platform/Cp1252.h"

CBase64::CBase64() {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) {
        m_alphabet[i] = alphabet[i];
        // Entries for characters outside the alphabet keep the 0 from the member's initializer.
        m_reverse[quint8(alphabet[i])] = quint8(i);
    }
}

QString CBase64::EncodeString(const QString& text) const {
    return EncodeByteArray(Cp1252::encode(text));
}

QString CBase64::EncodeByteArray(const QByteArray& bytes) const {
    const qsizetype n = bytes.size();
    if (n == 0)
        return QString();
    const qsizetype characters = (n + 2) / 3 * 4;
    // The minus one avoids counting a break after a full last line. 57 bytes give 76 characters
    // and 75 / 76 = 0 breaks; 58 bytes give 80 characters and one break.
    const qsizetype breaks = (characters - 1) / kLineLength;
    QByteArray out;
    out.reserve(characters + breaks * 2);

    int onLine = 0;
    auto put = [&](int index) {
        if (onLine == kLineLength) {
            // Only reached when more output follows, so no CR LF ends the text.
            out.append("\r\n");
            onLine = 0;
        }
        out.append(m_alphabet[index]);
        ++onLine;
    };

    const auto* in = reinterpret_cast<const quint8*>(bytes.constData());
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        // Example: "Man" is 77, 97, 110, which gives the indexes 19, 22, 5, 46 and the text
        // "TWFu".
        put(in[i] >> 2);
        put(((in[i] & 3) << 4) | (in[i + 1] >> 4));
        put(((in[i + 1] & 15) << 2) | (in[i + 2] >> 6));
        put(in[i + 2] & 63);
    }
    if (n - i == 1) {
        put(in[i] >> 2);
        put((in[i] & 3) << 4);
        // The padding bypasses put() without overrunning a line: 76 is a multiple of 4, so a group
        // does not straddle a break.
        out.append("==");
    } else if (n - i == 2) {
        put(in[i] >> 2);
        put(((in[i] & 3) << 4) | (in[i + 1] >> 4));
        put((in[i + 1] & 15) << 2);
        out.append('=');
    }
    return Cp1252::decode(out);
}

QString CBase64::DecodeToString(const QString& text) const {
    return Cp1252::decode(DecodeToByteArray(text));
}

QByteArray CBase64::DecodeToByteArray(const QString& text) const {
    QString cleaned = text;
    cleaned.remove(QStringLiteral("\r\n"));
    cleaned.remove(QLatin1Char('='));
    const QByteArray in = Cp1252::encode(cleaned);
    const qsizetype n = in.size();
    const qsizetype rest = n % 4;
    // Two left-over characters hold one whole byte and three hold two: 6 characters give 3 + 1 = 4
    // bytes.
    const qsizetype size = n / 4 * 3 + (rest == 2 ? 1 : rest == 3 ? 2 : 0);
    QByteArray out(size, '\0');

    auto value = [&](qsizetype at) { return m_reverse[quint8(in.at(at))]; };
    qsizetype o = 0;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const quint8 a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
        out[o++] = char((a << 2) | (b >> 4));
        out[o++] = char(((b & 15) << 4) | (c >> 2));
        out[o++] = char(((c & 3) << 6) | d);
    }
    if (rest >= 2) {
        const quint8 a = value(i), b = value(i + 1);
        out[o++] = char((a << 2) | (b >> 4));
        if (rest == 3) {
            const quint8 c = value(i + 2);
            out[o++] = char(((b & 15) << 4) | (c >> 2));
        }
    }
    return out;
}
