/*
 * Converts between seconds and time texts, steered in both directions by the digits of a format
 * code. Reading cuts the fields out by position and weights them by the layout digit. Writing
 * rounds the value for layouts without hundredths, splits it into four fields padded to two
 * characters, then joins the fields that the layout shows. Nothing is kept between calls.
 */
#include "TimeText.h"

#include "LeadingNumber.h"

#include <cmath>

namespace {

struct TimeFields {
    QString hours;
    QString minutes;
    QString seconds;
    QString hundredths;
};

// Runs before the value is split into fields, so a rounded-up second carries into minutes and
// hours: with code 22, 59.2 becomes 60 and is written 00:01:00.
double roundedForLayout(double seconds, int formatCode) {
    switch ((formatCode % 100) / 10) {
    case 0:
        return std::nearbyint(seconds); // halves to the even neighbour
    case 2:
        return std::ceil(seconds);
    default:
        return seconds;
    }
}

QString twoDigits(long long value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Plain digits, with nothing at all for 0.
QString plainDigits(long long value) {
    return value == 0 ? QString() : QString::number(value);
}

QString padToTwo(const QString& text) {
    return text.size() < 2 ? text.rightJustified(2, QLatin1Char(' ')) : text;
}

TimeFields fieldsOf(double seconds, int formatCode) {
    const long long hundredths = static_cast<long long>(std::nearbyint(seconds * 100)) % 100;
    const long long whole = static_cast<long long>(std::floor(seconds));
    const long long secs = whole % 60;
    const long long minutes = static_cast<long long>(std::floor(seconds / 60)) % 60;
    const long long hours = static_cast<long long>(std::floor(seconds / 3600));

    TimeFields f;
    if (formatCode < 100) {
        f = {twoDigits(hours), twoDigits(minutes), twoDigits(secs), twoDigits(hundredths)};
    } else {
        f.hours = plainDigits(hours);
        // A zero stays visible once a larger unit is present: with code 101, 3605 gives "
        // 1:00:05.00", while 5 leaves hours and minutes blank.
        f.minutes = seconds >= 3600 ? twoDigits(minutes) : plainDigits(minutes);
        f.seconds = seconds >= 60 ? twoDigits(secs) : plainDigits(secs);
        f.hundredths = seconds >= 1 ? twoDigits(hundredths) : plainDigits(hundredths);
    }
    f.hours = padToTwo(f.hours);
    f.minutes = padToTwo(f.minutes);
    f.seconds = padToTwo(f.seconds);
    f.hundredths = padToTwo(f.hundredths);
    return f;
}

bool allBlanks(const QString& text) {
    for (QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

float ParseTimeText(const QString& text, int formatCode) {
    QString trimmed = text;
    while (trimmed.startsWith(QLatin1Char(' ')))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(QLatin1Char(' ')))
        trimmed.chop(1);

    // Takes two characters per field and skips the one between, so the separators themselves are
    // not checked.
    const double a = LeadingNumber(trimmed.mid(0, 2));
    const double b = LeadingNumber(trimmed.mid(3, 2));
    const double c = LeadingNumber(trimmed.mid(6, 2));
    const double d = LeadingNumber(trimmed.mid(9, 2));

    double result = 0;
    // With layout 0, 01:30.50 gives 1 * 60 + 30 + 50 / 100 = 90.5.
    switch (formatCode % 10) {
    case 0:
        result = a * 60 + b + c / 100;
        break;
    case 1:
        result = a * 3600 + b * 60 + c + d / 100;
        break;
    case 2:
        result = a * 3600 + b * 60 + c;
        break;
    case 3:
        result = a * 60 + b;
        break;
    case 4:
        result = a * 3600 + b * 60;
        break;
    default:
        break;
    }
    return static_cast<float>(result);
}

QString FormatTimeText(double seconds, int formatCode) {
    const int layout = formatCode % 10;
    TimeFields f;
    // NaN needs its own test because it compares false with both limits, and converting it to an
    // integer in fieldsOf would be undefined.
    if (std::isnan(seconds) || seconds < 0 || seconds > 86400) {
        const QString none = QStringLiteral("--");
        f = {none, none, none, none};
    } else {
        if (layout >= 2)
            seconds = roundedForLayout(seconds, formatCode);
        f = fieldsOf(seconds, formatCode);
    }

    QString result;
    if (layout == 1 || layout == 2 || layout == 4) {
        // Code 201 writes 65 as " 1:05.00": the blank hours go together with their colon.
        if (formatCode < 200 || !allBlanks(f.hours))
            result += f.hours + QLatin1Char(':');
    }
    result += f.minutes;
    if (layout != 4) {
        if (formatCode < 200 || !allBlanks(f.seconds))
            result += QLatin1Char(':') + f.seconds;
    }
    if (layout < 2)
        result += QLatin1Char('.') + f.hundredths;
    return result;
}
