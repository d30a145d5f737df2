/*
 * Builds protocol lines from a command and its fields, and takes received ones apart. Outgoing,
 * encodeLine escapes the fields, joins them with blanks and converts the result to UTF-8.
 * Incoming, a line goes through decodeLine first; commandOf and fieldsOf then work on its text.
 * Nothing is kept between calls, and input that does not parse gives nullopt, not a partial
 * result.
 */
#include "platform/dab/DabLineCodec.h"

#include "platform/HexDigit.h"

#include <QStringDecoder>

namespace {

bool isControl(char16_t ch) {
    return ch < 0x20 || ch == 0x7F;
}

// The character of the escape at text[i] (the letter after the backslash);
// advances i past it. Nothing for an unknown or cut-off escape.
std::optional<QChar> unescapeOne(QStringView text, qsizetype& i) {
    switch (text.at(i).unicode()) {
    case '\\':
        return QLatin1Char('\\');
    case 'n':
        return QLatin1Char('\n');
    case 'r':
        return QLatin1Char('\r');
    case 't':
        return QLatin1Char('\t');
    case 's':
        return QLatin1Char(' ');
    case 'x': {
        // Both digits must lie inside the text. In \x41, i is 1 at the x and the size is 4, so the
        // test passes and the result is 4 * 16 + 1 = 65, 'A'; \x4 stops here.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexDigitValue(text.at(i + 1));
        const int low = HexDigitValue(text.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        // Leaves i on the second digit; the loop in unescape steps past it.
        i += 2;
        return QChar(char16_t(high * 16 + low));
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QString DabLineCodec::escape(const QString& text, bool escapeBlanks) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        case ' ':
            escaped += escapeBlanks ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        default:
            if (isControl(ch.unicode()))
                escaped += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
            else
                escaped += ch;
        }
    }
    return escaped;
}

std::optional<QString> DabLineCodec::unescape(QStringView text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // Tests raw characters only: a control written as an escape, such as \x07, is accepted.
        if (isControl(ch.unicode()))
            return std::nullopt;
        if (ch != QLatin1Char('\\')) {
            plain += ch;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        const auto unescaped = unescapeOne(text, i);
        if (!unescaped)
            return std::nullopt;
        plain += *unescaped;
    }
    return plain;
}

QByteArray DabLineCodec::encodeLine(const QString& command, const QStringList& fields) {
    QString line = command;
    // Fields "a b" and "c d" go out as a\sb c d.
    for (qsizetype i = 0; i < fields.size(); ++i)
        line += QLatin1Char(' ') + escape(fields.at(i), i + 1 < fields.size());
    return line.toUtf8() + '\n';
}

std::optional<QString> DabLineCodec::decodeLine(const QByteArray& line) {
    // Stateless makes a sequence cut off at the end an error. Decoding happens in the conversion
    // to QString, so hasError must be read after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(line);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString DabLineCodec::commandOf(const QString& line) {
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

std::optional<QStringList> DabLineCodec::fieldsOf(const QString& line, int count) {
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (count == 0) {
        if (blank >= 0)
            return std::nullopt;
        return QStringList();
    }
    // A bare command has no field; a command followed by one blank has one empty field.
    if (blank < 0)
        return std::nullopt;
    QStringView rest = QStringView(line).mid(blank + 1);
    QStringList fields;
    for (int i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        // The last field takes the whole rest, blanks included. Splitting comes before unescaping,
        // so a \s inside a field is not mistaken for a separator.
        const qsizetype end = last ? rest.size() : rest.indexOf(QLatin1Char(' '));
        if (end < 0)
            return std::nullopt;
        const auto field = unescape(rest.left(end));
        if (!field)
            return std::nullopt;
        fields.append(*field);
        rest = last ? QStringView() : rest.mid(end + 1);
    }
    return fields;
}
