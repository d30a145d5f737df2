/*
 * Turns a moment into text by a pattern of letter codes, with names, separators and long forms
 * taken from a locale. An empty pattern gives the general date and time; otherwise a PatternWriter
 * walks the pattern once from left to right. At each position it tries an escape, then a 12-hour
 * marker, then a separator, then a letter code, and copies what is left over as it stands. Two
 * things depend on context: a marker anywhere changes how hours are written, and an hour changes
 * what a following m means.
 */
#include "core/DatePattern.h"

namespace {

// A 12-hour clock marker at the head of `rest`, matched without regard to case.
struct Marker {
    qsizetype length = 0;  // 0: none
    bool longForm = false; // AM/PM rather than A/P
};

Marker MarkerAt(QStringView rest) {
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive))
        return {5, true};
    if (rest.startsWith(u"a/p", Qt::CaseInsensitive))
        return {3, false};
    return {};
}

// Looks through the whole pattern before anything is written, because the hour usually stands
// before its marker, as in "h:nn am/pm". A character after a backslash is literal and cannot begin
// a marker.
bool HasMarker(const QString& pattern) {
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == u'\\') {
            ++i;
            continue;
        }
        if (MarkerAt(QStringView(pattern).mid(i)).length > 0)
            return true;
    }
    return false;
}

QString MarkerText(const QTime& time, QStringView written, const Marker& marker) {
    const bool pm = time.hour() >= 12;
    QString text = marker.longForm ? (pm ? QStringLiteral("PM") : QStringLiteral("AM"))
                                   : (pm ? QStringLiteral("P") : QStringLiteral("A"));
    // The first letter alone sets the case: at 15:00 "am/pm" gives "pm", while "Am/pm" gives "PM".
    return written.front().isLower() ? text.toLower() : text;
}

// The first separator character in a Qt format of the locale.
QChar SeparatorOf(const QString& qtFormat, QChar fallback) {
    // Passes over letters, spaces and quotes, so "dd.MM.yy" gives the full stop.
    for (const QChar c : qtFormat) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'')
            return c;
    }
    return fallback;
}

// The locale's long time form without the time zone that Qt adds to it.
QString LongTimeText(const QTime& time, const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        // In a Qt time format an unquoted t stands for the time zone; a quoted one is plain text
        // and stays. Dropping it can leave a space at the end, hence the trim below.
        if (quoted || c != u't')
            kept += c;
    }
    return locale.toString(time, kept.trimmed());
}

QString Padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Day of the week with Sunday as 1.
int WeekdayFromSunday(const QDate& date) {
    // Qt counts Monday as 1 to Sunday as 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 + 1 = 7.
    return date.dayOfWeek() % 7 + 1;
}

// Weeks begin on Sunday, and week 1 is the one holding 1 January, however short. 2024 began on a
// Monday (weekday 2): 6 January gives (5 + 1) / 7 + 1 = 1, and 7 January gives (6 + 1) / 7 + 1 =
// 2.
int WeekOfYear(const QDate& date) {
    const int firstWeekday = WeekdayFromSunday(QDate(date.year(), 1, 1));
    return (date.dayOfYear() - 1 + firstWeekday - 1) / 7 + 1;
}

class PatternWriter {
public:
    PatternWriter(const QDateTime& moment, const QString& pattern, const QLocale& locale)
        : m_date(moment.date()), m_time(moment.time()), m_pattern(pattern), m_locale(locale),
          m_twelveHour(HasMarker(pattern)) {}

    QString Write() {
        while (m_at < m_pattern.size())
            WriteNext();
        return m_out;
    }

private:
    void WriteNext() {
        const QChar c = m_pattern.at(m_at);
        if (c == u'\\') {
            // A lone backslash at the end writes nothing; the position then lies one past the end,
            // which the loop in Write accepts.
            if (m_at + 1 < m_pattern.size())
                m_out += m_pattern.at(m_at + 1);
            m_at += 2;
            return;
        }
        const QStringView rest = QStringView(m_pattern).mid(m_at);
        // Must come before separators and codes, or the slash in "am/pm" would become the date
        // separator and its m's a month.
        const Marker marker = MarkerAt(rest);
        if (marker.length > 0) {
            m_out += MarkerText(m_time, rest, marker);
            m_at += marker.length;
            return;
        }
        if (c == u':' || c == u'/') {
            m_out += c == u':' ? SeparatorOf(m_locale.timeFormat(QLocale::ShortFormat), u':')
                               : SeparatorOf(m_locale.dateFormat(QLocale::ShortFormat), u'/');
            ++m_at;
            return;
        }
        // Runs are counted regardless of case, but a character that is no code is copied in its
        // own case.
        if (!WriteCode(c.toLower(), RunLength(c.toLower()))) {
            m_out += c;
            ++m_at;
        }
    }

    qsizetype RunLength(QChar lower) const {
        qsizetype n = 0;
        while (m_at + n < m_pattern.size() && m_pattern.at(m_at + n).toLower() == lower)
            ++n;
        return n;
    }

    // Writes the code at the head of the rest; false when the letter is no code.
    bool WriteCode(QChar code, qsizetype run) {
        // Kept from the last code written. Separators, markers and literal text leave it alone, so
        // in "hh:mm" the m's still follow an hour.
        const bool afterHour = m_lastWasHour;
        qsizetype used = 0;
        switch (code.unicode()) {
        case 'c':
            used = 1;
            m_out += GeneralDateText(QDateTime(m_date, m_time), m_locale);
            break;
        case 'd':
            // A longer run is split: seven d's give the long date and then the day number.
            used = qMin<qsizetype>(run, 6);
            WriteDay(used);
            break;
        case 'm':
            used = qMin<qsizetype>(run, 4);
            // Only one or two m's after an hour are minutes; "h:mmm" still gives a month name, and
            // in "h:n:m" the n between makes m a month.
            if (afterHour && used <= 2)
                m_out += used == 1 ? QString::number(m_time.minute()) : Padded(m_time.minute(), 2);
            else
                WriteMonth(used);
            break;
        case 'y':
            // Three y's are taken as two and then one: the two-digit year followed by the day of
            // the year.
            used = run >= 4 ? 4 : (run >= 2 ? 2 : 1);
            m_out += used == 4   ? Padded(m_date.year(), 4)
                     : used == 2 ? Padded(m_date.year() % 100, 2)
                                 : QString::number(m_date.dayOfYear());
            break;
        case 'w':
            used = qMin<qsizetype>(run, 2);
            m_out += QString::number(used == 1 ? WeekdayFromSunday(m_date) : WeekOfYear(m_date));
            break;
        case 'q':
            used = 1;
            // May gives (5 - 1) / 3 + 1 = 2, the second quarter.
            m_out += QString::number((m_date.month() - 1) / 3 + 1);
            break;
        case 'h':
            used = qMin<qsizetype>(run, 2);
            WriteHour(used);
            break;
        case 'n':
            used = qMin<qsizetype>(run, 2);
            m_out += used == 1 ? QString::number(m_time.minute()) : Padded(m_time.minute(), 2);
            break;
        case 's':
            used = qMin<qsizetype>(run, 2);
            m_out += used == 1 ? QString::number(m_time.second()) : Padded(m_time.second(), 2);
            break;
        case 't':
            // Fewer than five t's are no code and are copied one at a time.
            if (run < 5)
                return false;
            used = 5;
            m_out += LongTimeText(m_time, m_locale);
            break;
        default:
            return false;
        }
        m_at += used;
        m_lastWasHour = code == u'h';
        return true;
    }

    void WriteDay(qsizetype length) {
        switch (length) {
        case 1:
            m_out += QString::number(m_date.day());
            break;
        case 2:
            m_out += Padded(m_date.day(), 2);
            break;
        case 3:
            m_out += m_locale.dayName(m_date.dayOfWeek(), QLocale::ShortFormat);
            break;
        case 4:
            m_out += m_locale.dayName(m_date.dayOfWeek(), QLocale::LongFormat);
            break;
        case 5:
            m_out += m_locale.toString(m_date, QLocale::ShortFormat);
            break;
        default:
            m_out += m_locale.toString(m_date, QLocale::LongFormat);
            break;
        }
    }

    void WriteMonth(qsizetype length) {
        switch (length) {
        case 1:
            m_out += QString::number(m_date.month());
            break;
        case 2:
            m_out += Padded(m_date.month(), 2);
            break;
        case 3:
            m_out += m_locale.monthName(m_date.month(), QLocale::ShortFormat);
            break;
        default:
            m_out += m_locale.monthName(m_date.month(), QLocale::LongFormat);
            break;
        }
    }

    void WriteHour(qsizetype length) {
        int hour = m_time.hour();
        if (m_twelveHour) {
            // Hour 0 and hour 12 both become 12, and 13 becomes 1.
            hour %= 12;
            if (hour == 0)
                hour = 12;
        }
        m_out += length == 1 ? QString::number(hour) : Padded(hour, 2);
    }

    QDate m_date;
    QTime m_time;
    // Pattern and locale are held by reference, so both must outlive the writer.
    const QString& m_pattern;
    const QLocale& m_locale;
    bool m_twelveHour;
    bool m_lastWasHour = false;
    qsizetype m_at = 0;
    QString m_out;
};

} // namespace

QString FormatDatePattern(const QDateTime& moment, const QString& pattern, const QLocale& locale) {
    if (pattern.isEmpty())
        return GeneralDateText(moment, locale);
    return PatternWriter(moment, pattern, locale).Write();
}

QString GeneralDateText(const QDateTime& moment, const QLocale& locale) {
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           LongTimeText(moment.time(), locale);
}
