/*
 * Splits protocol lines into a command word, delimited fields and whole numbers. Only the space
 * character counts as a blank, so tabs stay part of a field. The functions keep no state; a caller
 * walks through a line by passing the delimiter position from one extractField call, plus one, as
 * the start of the next.
 */
#include "LineFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace steerlink {
namespace {

constexpr QChar kBlank(32);

} // namespace

QString trimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == kBlank)
        ++first;
    while (last > first && text.at(last - 1) == kBlank)
        --last;
    return text.mid(first, last - first);
}

namespace {

bool isDigit(QChar ch) {
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

} // namespace

QString commandWord(const QString& line) {
    const qsizetype blank = line.indexOf(kBlank);
    return blank < 0 ? line : line.left(blank);
}

QString parameters(const QString& line) {
    const qsizetype blank = line.indexOf(kBlank);
    return blank < 0 ? QString() : line.mid(blank + 1);
}

QString extractField(const QString& text, qsizetype start, const QString& delimiter,
                     qsizetype* delimiterPos, bool trim) {
    // Turns the 1-based start into a 0-based index; 0 and negative starts become index 0.
    qsizetype from = std::max<qsizetype>(start, 1) - 1;
    while (from < text.size() && text.at(from) == kBlank)
        ++from;
    if (from >= text.size())
        return QString();
    // For "Bob 1" with a blank as delimiter, found is 3 and the reported position 4, so 0 stays
    // free to mean none.
    const qsizetype found = text.indexOf(delimiter, from);
    *delimiterPos = found < 0 ? 0 : found + 1;
    const QString field = found < 0 ? text.mid(from) : text.mid(from, found - from);
    return trim ? trimBlanks(field) : field;
}

qint32 leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == kBlank)
        ++i;
    const qsizetype begin = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype digitsBegin = i;
    while (i < text.size() && isDigit(text.at(i)))
        ++i;
    bool hasDigits = i > digitsBegin;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text.at(i))) {
            ++i;
            hasDigits = true;
        }
    }
    if (!hasDigits)
        return 0;
    bool ok = false;
    // Only the scanned part is converted, so "1,0" gives 1 and " -2.5x" gives -2.
    const double value = text.mid(begin, i - begin).toDouble(&ok);
    if (!ok)
        return 0;
    const double rounded = std::nearbyint(value); // halves go to the even neighbour
    // The range is tested before the cast, because converting an out-of-range double to an integer
    // is undefined in C++.
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(rounded);
}

} // namespace steerlink
