#include "TextHelpers.h"

#include "LeadingNumber.h"

#include "platform/Cp1252.h"

#include <QStringList>

namespace {

const QChar Blank = QLatin1Char(' ');
const QChar CloseBraceCarrier = QChar(1);
const QChar OpenBraceCarrier = QChar(4);

QStringView trimBlanks(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == Blank)
        ++first;
    while (last > first && text.at(last - 1) == Blank)
        --last;
    return text.sliced(first, last - first);
}

// InStr-style search: 1-based start and result, 0 when absent.
int findFrom(const QString& text, int start, const QString& what, Qt::CaseSensitivity cs) {
    if (start > text.size())
        return 0;
    const qsizetype at = what.size() == 1 && cs == Qt::CaseSensitive
                             ? text.indexOf(what.front(), start - 1)
                             : text.indexOf(what, start - 1, cs);
    return at < 0 ? 0 : int(at + 1);
}

bool isUpperHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F');
}

bool isDigit(char16_t u) {
    return u >= u'0' && u <= u'9';
}

bool isLetter(char16_t u) {
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool inClass(QChar c, int mode) {
    const char16_t u = c.unicode();
    switch (mode) {
    case 1:
        return isDigit(u);
    case 2:
        return isDigit(u) || isLetter(u);
    case 3:
        return isLetter(u);
    case 4:
        return u == u' ' || isDigit(u) || isLetter(u);
    case 5:
        return u == u' ' || isDigit(u);
    default:
        return true;
    }
}

struct Replacement {
    QString from;
    QString to;
};

QString replaceAll(QString text, std::initializer_list<Replacement> replacements) {
    for (const Replacement& r : replacements)
        text.replace(r.from, r.to, Qt::CaseSensitive);
    return text;
}

QString ch(char16_t code) {
    return QString(QChar(code));
}

// The character a "{hh}" code stands for (the two characters between the
// braces given), or 0 when it is no code of the set. Codes are upper case.
char16_t decodedCode(QChar high, QChar low, bool fullSet) {
    struct Code {
        char16_t high;
        char16_t low;
        char16_t character;
        bool basic;
    };
    static constexpr Code Codes[] = {
        {u'0', u'D', 13, true},    {u'0', u'A', 10, true},    {u'2', u'2', 34, true},
        {u'0', u'9', 9, true},     {u'7', u'C', u'|', false}, {u'2', u'6', u'&', false},
        {u'2', u'C', u',', false}, {u'7', u'D', u'}', false}, {u'7', u'B', u'{', false},
    };
    for (const Code& code : Codes) {
        if (high == code.high && low == code.low && (fullSet || code.basic))
            return code.character;
    }
    return 0;
}

// The codes never overlap and no decoded character can start or end one, so
// one pass from left to right gives what replacing each code in turn gives.
// In the full set the brace carriers (characters 1 and 4) become braces, and
// so do the brace codes; a brace made that way starts no further code.
QString decodeCodes(const QString& text, bool fullSet) {
    // Most values hold nothing to decode: find that out first, quickly.
    const auto needsWork = [fullSet](char16_t c) {
        return c == u'{' ||
               (fullSet && (c == CloseBraceCarrier.unicode() || c == OpenBraceCarrier.unicode()));
    };
    const QStringView view(text);
    const char16_t* chars = view.utf16();
    qsizetype i = 0;
    while (i < view.size() && !needsWork(chars[i]))
        ++i;
    if (i == view.size())
        return text;

    QString result;
    result.reserve(text.size());
    qsizetype plainFrom = 0; // the characters from here to i are copied as they are
    for (; i < view.size(); ++i) {
        const QChar c = view[i];
        char16_t decoded = 0;
        qsizetype length = 1;
        if (fullSet && c == CloseBraceCarrier) {
            decoded = u'}';
        } else if (fullSet && c == OpenBraceCarrier) {
            decoded = u'{';
        } else if (c == QLatin1Char('{') && i + 3 < view.size() &&
                   view[i + 3] == QLatin1Char('}')) {
            decoded = decodedCode(view[i + 1], view[i + 2], fullSet);
            length = 4;
        }
        if (decoded == 0)
            continue;
        result.append(view.sliced(plainFrom, i - plainFrom));
        result.append(QChar(decoded));
        i += length - 1;
        plainFrom = i + 1;
    }
    result.append(view.sliced(plainFrom));
    return result;
}

} // namespace

QString GetNextField(const QString& text, int& start, const QString& delimiter, int& foundAt,
                     bool trimResult, bool skipBlanks) {
    if (start < 1)
        start = 1;
    int begin = start;
    if (skipBlanks) {
        while (begin <= text.size() && text.at(begin - 1) == Blank)
            ++begin;
        if (begin > text.size())
            return QString();
    }
    if (delimiter.isEmpty())
        foundAt = begin <= text.size() ? begin : 0;
    else
        foundAt = findFrom(text, begin, delimiter, Qt::CaseSensitive);

    const QStringView field = foundAt > 0 ? QStringView(text).mid(begin - 1, foundAt - begin)
                                          : QStringView(text).mid(begin - 1);
    return (trimResult ? trimBlanks(field) : field).toString();
}

QString GetKeyValue(const QString& text, const QString& key, const QString& separator, bool decode,
                    const QString& delimiter) {
    QString pairs = text;
    QString wholeKey = key;
    if (!delimiter.isEmpty()) {
        if (!pairs.startsWith(delimiter, Qt::CaseInsensitive))
            pairs.prepend(delimiter);
        if (!wholeKey.startsWith(delimiter, Qt::CaseInsensitive))
            wholeKey.prepend(delimiter);
    }

    // A key written inside a quoted value is part of that value: look on.
    const QString keyAndSeparator = wholeKey + separator;
    QuotedValues quoted(pairs, separator);
    int start = findFrom(pairs, 1, keyAndSeparator, Qt::CaseInsensitive);
    while (start > 0 && !delimiter.isEmpty() && quoted.Covers(start - 1))
        start = findFrom(pairs, start + 1, keyAndSeparator, Qt::CaseInsensitive);
    if (start == 0)
        return QString();

    int separatorAt = 0;
    GetNextField(pairs, start, separator, separatorAt, true, true);
    if (separatorAt == 0) // the separator differs in letter case only
        return QString();
    return KeyValueAt(pairs, separatorAt - 1 + separator.size(), separator, delimiter, decode);
}

QString KeyValueAt(const QString& text, qsizetype valueAt, const QString& separator,
                   const QString& delimiter, bool decode) {
    Q_ASSERT(valueAt >= 0 && valueAt <= text.size());
    // GetNextField counts from 1: the value's first character is valueAt + 1.
    int start = int(valueAt) + 1;
    int foundAt = 0;
    QString value;
    if (valueAt < text.size() && text.at(valueAt) == QLatin1Char('"')) {
        ++start;
        value = GetNextField(text, start, QStringLiteral("\""), foundAt, true, true);
    } else {
        value = GetNextField(text, start, delimiter, foundAt, true, true);
        // Blanks after the separator, then a field that is itself a pair: this
        // key's value is empty, and the next pair is not taken for it.
        const bool blanksFirst = valueAt < text.size() && text.at(valueAt) == Blank;
        if (blanksFirst && !separator.isEmpty() && value.contains(separator, Qt::CaseInsensitive))
            value.clear();
    }
    return decode ? DecodeSpecialCodes(value) : value;
}

QuotedValues::QuotedValues(QStringView text, QStringView separator)
    : m_text(text), m_separator(separator) {}

bool QuotedValues::Covers(qsizetype at) {
    if (m_separator.isEmpty())
        return false;
    // Walk the separators up to at; each one followed by a quote starts a
    // quoted value, and the walk goes on after its closing quote.
    while (at >= m_end) {
        const qsizetype separatorAt = m_text.indexOf(m_separator, m_searchFrom);
        if (separatorAt < 0)
            return false;
        const qsizetype quoteAt = separatorAt + m_separator.size();
        if (quoteAt > at)
            return false;
        if (quoteAt < m_text.size() && m_text.at(quoteAt) == QLatin1Char('"')) {
            const qsizetype closingAt = m_text.indexOf(QLatin1Char('"'), quoteAt + 1);
            m_begin = quoteAt;
            m_end = closingAt < 0 ? m_text.size() : closingAt + 1;
            m_searchFrom = m_end;
        } else {
            m_searchFrom = separatorAt + 1;
        }
    }
    return at >= m_begin;
}

QString EncodeControlCodes(const QString& text) {
    return replaceAll(text, {{ch(13), QStringLiteral("{0D}")},
                             {ch(10), QStringLiteral("{0A}")},
                             {ch(34), QStringLiteral("{22}")},
                             {ch(9), QStringLiteral("{09}")}});
}

QString DecodeControlCodes(const QString& text) {
    return decodeCodes(text, false);
}

QString EncodeSpecialCodes(const QString& text) {
    return replaceAll(text, {{QStringLiteral("}"), CloseBraceCarrier},
                             {QStringLiteral("{"), OpenBraceCarrier},
                             {CloseBraceCarrier, QStringLiteral("{7D}")},
                             {OpenBraceCarrier, QStringLiteral("{7B}")},
                             {QStringLiteral(","), QStringLiteral("{2C}")},
                             {ch(13), QStringLiteral("{0D}")},
                             {ch(10), QStringLiteral("{0A}")},
                             {ch(34), QStringLiteral("{22}")},
                             {ch(9), QStringLiteral("{09}")},
                             {QStringLiteral("|"), QStringLiteral("{7C}")},
                             {QStringLiteral("&"), QStringLiteral("{26}")}});
}

QString DecodeSpecialCodes(const QString& text) {
    return decodeCodes(text, true);
}

QString DecodeHexCodes(const QString& text) {
    QString result = text;
    qsizetype from = 0;
    // Every pass either removes characters or moves past a decoded one, so
    // the loop ends on any input.
    while (true) {
        const qsizetype at = result.indexOf(QLatin1Char('{'), from);
        if (at < 0)
            break;
        const QString group = result.mid(at, 4);
        if (group.size() == 4 && isUpperHexDigit(group.at(1)) && group.at(3) == QLatin1Char('}')) {
            const double code = LeadingNumber(QStringLiteral("&H") + group.mid(1, 2));
            result.replace(at, 4, Cp1252::toUnicode(uchar(code)));
            from = at + 1;
        } else {
            result.remove(at, 4);
            from = at;
        }
    }
    return result;
}

bool ValidateCharacters(const QString& text, int mode) {
    for (QChar c : text) {
        if (!inClass(c, mode))
            return false;
    }
    return true;
}

qint16 FilterKeyPress(qint16 keyCode, int mode) {
    switch (keyCode) {
    case 46: // "."
    case 8:  // backspace
    case 9:  // tab
    case 27: // escape
    case 13: // enter
        return keyCode;
    default:
        break;
    }
    // Codes of the single-byte code page are classified as that character;
    // anything else is no ASCII character and passes only where all do.
    const QChar typed = keyCode >= 0 && keyCode <= 255 ? Cp1252::toUnicode(uchar(keyCode))
                                                       : QChar(char16_t(keyCode));
    return ValidateCharacters(QString(typed), mode) ? keyCode : qint16(0);
}

QString HexDigits(qint32 value, int digits) {
    QString hex = QString::number(quint32(value), 16).toUpper();
    if (hex.size() < digits)
        hex = hex.rightJustified(digits, QLatin1Char('0'));
    return hex;
}

QString PadRight(const QString& text, qint16 length, const QString& padChar) {
    if (length <= 0)
        return QString();
    QString padded = text;
    if (!padChar.isEmpty() && padded.size() < length)
        padded = padded.leftJustified(length, padChar.at(0));
    return padded.left(length);
}

QString PadLeft(QString& text, qint16 length, const QString& padChar) {
    if (length <= 0) {
        text = QString();
        return text;
    }
    if (!padChar.isEmpty() && text.size() < length)
        text = text.rightJustified(length, padChar.at(0));
    text = text.left(length);
    return text;
}

qint32 MinLong(qint32 a, qint32 b) {
    return a < b ? a : b;
}

qint32 MaxLong(qint32 a, qint32 b) {
    return a > b ? a : b;
}

qint32 ClampLong(qint32 value, qint32 lowest, qint32 highest) {
    return MinLong(MaxLong(value, lowest), highest);
}

QByteArray StringToByteArray(const QString& text) {
    return Cp1252::encode(text);
}

bool IsTrueValue(qint32 value) {
    return value == -1;
}

QString ToProperCase(const QString& text) {
    if (text.isEmpty())
        return QString();
    QStringList words = text.split(Blank);
    for (QString& word : words) {
        for (qsizetype i = 0; i < word.size(); ++i)
            word[i] = i == 0 ? word.at(i).toUpper() : word.at(i).toLower();
    }
    return words.join(Blank);
}
