/*
 * Turns numbers and date-time values into display text. Decimal point, dates and times follow the
 * default locale, while whole numbers stay plain digits. DefaultDateText combines the date and
 * time helpers, choosing by the day number and time of day that the TimeStamp functions split out.
 */
#include "ValueText.h"

#include "TimeStamp.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// The locale's time format with seconds, without any time-zone part.
QString userTimeFormat() {
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // A QTime carries no zone, so that field is cut; the blank put in its place keeps the
    // neighbouring parts apart.
    static const QRegularExpression timeZone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(timeZone, QStringLiteral(" "));
    return format.trimmed();
}

QString userTimeText(double dateTimeValue) {
    return QLocale().toString(TimeOfDateTimeValue(dateTimeValue), userTimeFormat());
}

} // namespace

QString WholeNumberText(qint64 value) {
    return QString::number(value);
}

QString ShortNumberText(float value) {
    if (!std::isfinite(value))
        return QString();
    // Seven significant digits, then written out in full.
    const QString scientific = QString::number(double(value), 'e', 6);
    const double rounded = scientific.toDouble();
    if (rounded == 0)
        return QStringLiteral("0");
    const int exponent = scientific.mid(scientific.indexOf(QLatin1Char('e')) + 1).toInt();
    // 1234.5 has exponent 3, so three decimals give 1234.500, trimmed below to 1234.5. From
    // exponent 6 on no decimals remain.
    QString text = QString::number(rounded, 'f', qMax(0, 6 - exponent));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString ShortDateText(double dateTimeValue) {
    const QDate date = DateFromDayNumber(DayOfDateTimeValue(dateTimeValue));
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString DefaultDateText(double dateTimeValue) {
    // Day 0 stands for a bare time: 0.5 is written as noon, without a date.
    if (DayOfDateTimeValue(dateTimeValue) == 0)
        return userTimeText(dateTimeValue);
    QString text = ShortDateText(dateTimeValue);
    if (HasTimeOfDay(dateTimeValue))
        text += QLatin1Char(' ') + userTimeText(dateTimeValue);
    return text;
}
