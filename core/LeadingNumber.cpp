/*
 * Turns the start of a text into a finite double and rounds doubles into the integer ranges of the
 * record fields. LeadingNumber strips the blanks, then picks the hexadecimal or the decimal
 * reader. The decimal reader gathers only characters that form a valid number and leaves the
 * conversion to Qt. RoundToInteger builds on RoundToLong, so both round alike.
 */
#include "LeadingNumber.h"

#include "platform/HexDigit.h"

#include <QByteArray>

#include <cmath>
#include <limits>

namespace {

bool isIgnored(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n';
}

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The text without the characters the rule ignores.
QString withoutBlanks(const QString& text) {
    QString packed;
    packed.reserve(text.size());
    for (QChar c : text) {
        if (!isIgnored(c))
            packed.append(c);
    }
    return packed;
}

// "&H1F" runs 0, 1, then 1 * 16 + 15 = 31. The value grows as a double and does not wrap to a
// negative number: "&HFFFF" is 65535.
double readHex(const QString& s, qsizetype from) {
    double value = 0;
    for (qsizetype i = from; i < s.size(); ++i) {
        const int digit = HexDigitValue(s.at(i));
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return std::isfinite(value) ? value : 0;
}

// Appends the run of digits starting at i to out; returns the position after it.
qsizetype takeDigits(const QString& s, qsizetype i, QByteArray& out) {
    while (i < s.size() && isDigit(s.at(i))) {
        out.append(char(s.at(i).unicode()));
        ++i;
    }
    return i;
}

double readDecimal(const QString& s) {
    QByteArray number;
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        number.append(char(s.at(i).unicode()));
        ++i;
    }
    // The sign is left out of the mantissa check below, so that a lone "-" or "-." counts as no
    // number and gives 0.
    const qsizetype mantissaStart = number.size();
    i = takeDigits(s, i, number);
    if (i < s.size() && s.at(i) == u'.') {
        number.append('.');
        i = takeDigits(s, i + 1, number);
    }
    const QByteArray mantissa = number.mid(mantissaStart);
    if (mantissa.isEmpty() || mantissa == ".")
        return 0;
    if (i < s.size() && (s.at(i) == u'E' || s.at(i) == u'e')) {
        QByteArray exponent("e");
        qsizetype j = i + 1;
        if (j < s.size() && (s.at(j) == u'+' || s.at(j) == u'-')) {
            exponent.append(char(s.at(j).unicode()));
            ++j;
        }
        const qsizetype digitsStart = exponent.size();
        takeDigits(s, j, exponent);
        if (exponent.size() > digitsStart)
            number.append(exponent);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace

double LeadingNumber(const QString& text) {
    // Blanks go first, so they may stand even inside a number or the prefix: "1 234" reads as
    // 1234.
    const QString s = withoutBlanks(text);
    if (s.size() >= 2 && s.at(0) == u'&' && (s.at(1) == u'H' || s.at(1) == u'h'))
        return readHex(s, 2);
    return readDecimal(s);
}

qint32 RoundToLong(double value) {
    // NaN fails both range comparisons below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(value))
        return 0;
    // 2.5 becomes 2 and 3.5 becomes 4. Clamping comes before the cast, as converting an
    // out-of-range double is undefined; infinities end at the limits too.
    const double rounded = std::nearbyint(value); // default mode: halves to even
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(rounded);
}

qint16 RoundToInteger(double value) {
    // Rounding happens once, here; the rest only clamps, so 40000 gives 32767.
    const qint32 rounded = RoundToLong(value);
    if (rounded < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    if (rounded > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    return qint16(rounded);
}

double LeadingWholeNumber(const QString& text) {
    // Stays a double so that a number beyond 32 bits keeps its size for the caller's range check:
    // "3000000000" is not clamped.
    return std::nearbyint(LeadingNumber(text)); // default mode: halves to even
}
