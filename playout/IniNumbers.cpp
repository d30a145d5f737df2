/*
 * Reads whole numbers from INI values in two widths that share one template. The value's text is
 * first turned into a 64-bit number and then checked against the limits of the requested type, so
 * a number that is too large gives the default instead of wrapping.
 */
#include "playout/IniNumbers.h"

#include "core/ProgramLog.h"
#include "platform/IniFile.h"

#include <limits>
#include <optional>

namespace {

// The leading decimal number of a value, saturated far outside 32 bits.
std::optional<qint64> LeadingDecimal(const QString& text) {
    // "  -12ab" gives -12, while "abc", "-" and the empty text have no digit and give nothing.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    const qsizetype firstDigit = i;
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        // Once the value reaches 2^40 further digits are passed over without being added, so a
        // long digit string cannot overflow 64 bits yet still fails the range check.
        if (value < (qint64(1) << 40))
            value = value * 10 + (text.at(i).unicode() - '0');
    }
    if (i == firstDigit)
        return std::nullopt;
    return negative ? -value : value;
}

template <typename T>
T ReadNumber(const IniFile& ini, const QString& section, const QString& key, T defaultValue) {
    const std::optional<qint64> value = LeadingDecimal(ini.readString(section, key, QString()));
    if (!value)
        return defaultValue;
    // "40000" is beyond the 32767 of a qint16 and gives the default there, but is returned as it
    // is for a qint32.
    if (*value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
        WriteLog(QStringLiteral("Setting [") + section + QStringLiteral("] ") + key +
                     QStringLiteral(" of ") + ini.path() + QStringLiteral(" is out of range (") +
                     QString::number(*value) + QStringLiteral("), using ") +
                     QString::number(defaultValue),
                 -1);
        return defaultValue;
    }
    return T(*value);
}

} // namespace

qint16 ReadIniInteger(const IniFile& ini, const QString& section, const QString& key,
                      qint16 defaultValue) {
    return ReadNumber<qint16>(ini, section, key, defaultValue);
}

qint32 ReadIniLong(const IniFile& ini, const QString& section, const QString& key,
                   qint32 defaultValue) {
    return ReadNumber<qint32>(ini, section, key, defaultValue);
}
