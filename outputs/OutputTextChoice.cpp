/*
 * Picks one text at random for an output from its simple format and its alternates.
 * ChooseOutputText expands the simple format, then may add alternates, which are written in place
 * or read from a schedule file whose lines apply on certain days and hours. Texts that expand to
 * nothing are left out, so they never win the draw. The chosen text is shortened to make room for
 * the appended characters. One reading of the clock serves the schedule tests and the random seed.
 */
#include "outputs/OutputTextChoice.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/ProgramLog.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/PathMap.h"
#include "platform/TolvaneHome.h"
#include "sources/TemplateEngine.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString kSchedulePrefix = QStringLiteral("FILE:");

QString Expand(const QString& format, const clsZNTService& service, const QString& simpleText) {
    QStringList unused;
    return ExpandTemplate(format, service, simpleText, unused, false);
}

// The weekday's first two letters, in English and as the locale spells it.
bool DaysFieldMatches(const QString& days, const QDate& date) {
    // Two letters are searched for anywhere in the field, so MoTuWe and Mo,We both cover Monday.
    // An empty local name must be excluded because contains() finds an empty string everywhere.
    const QString english = QLocale::c().dayName(date.dayOfWeek(), QLocale::ShortFormat).left(2);
    const QString local = QLocale().dayName(date.dayOfWeek(), QLocale::ShortFormat).left(2);
    return days.contains(english, Qt::CaseInsensitive) ||
           (!local.isEmpty() && days.contains(local, Qt::CaseInsensitive));
}

bool HoursFieldMatches(const QString& hours, int hour) {
    const qsizetype dash = hours.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return LeadingNumber(hours) == hour;
    // Both ends count: 9-17 holds from 9:00 through 17:59. The first hour must not be above the
    // second.
    return LeadingNumber(hours.left(dash)) <= hour && hour <= LeadingNumber(hours.mid(dash + 1));
}

// A schedule file named without a folder lies in the installation root.
QString ScheduleFilePath(const QString& name) {
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        return PathMap().toLocal(name);
    return TolvaneHome::root() + QLatin1Char('/') + name;
}

void AddScheduledCandidates(const QString& path, const OutputTextSettings& settings,
                            const clsZNTService& service, const QDateTime& now,
                            QStringList& candidates) {
    QString content = ReadWholeFile(path);
    if (content.isEmpty())
        return;
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : content.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString text;
        if (!ScheduleLineApplies(line, now, text))
            continue;
        const QString expanded = Expand(text, service, settings.SimpleTextFormat);
        if (!expanded.isEmpty())
            candidates << expanded;
    }
}

void AddAlternateCandidates(const OutputTextSettings& settings, const clsZNTService& service,
                            const QDateTime& now, QStringList& candidates) {
    if (settings.AlternateStrings.isEmpty())
        return;
    for (const QString& entry : settings.AlternateStrings.split(QLatin1Char('|'))) {
        if (entry.left(kSchedulePrefix.size()).compare(kSchedulePrefix, Qt::CaseInsensitive) == 0) {
            AddScheduledCandidates(ScheduleFilePath(entry.mid(kSchedulePrefix.size())), settings,
                                   service, now, candidates);
            continue;
        }
        const QString expanded = Expand(entry, service, settings.SimpleTextFormat);
        if (!expanded.isEmpty())
            candidates << expanded;
    }
}

// A number in [0, 1) from a generator seeded with the time of day.
double TimeSeededRandom(const QDateTime& now) {
    // Calls within the same millisecond of the day get the same number.
    QRandomGenerator generator(quint32(now.time().msecsSinceStartOfDay()));
    return generator.generateDouble();
}

} // namespace

bool ScheduleLineApplies(const QString& line, const QDateTime& now, QString& text) {
    // The fields are days, hours and text: Mo|9-17|Hello applies on a Monday at 10 and gives
    // Hello. A fourth field is ignored, so the text cannot hold a bar itself.
    const QStringList fields = line.split(QLatin1Char('|'));
    if (fields.size() < 3)
        return false;
    if (!DaysFieldMatches(fields[0], now.date()) ||
        !HoursFieldMatches(fields[1], now.time().hour()))
        return false;
    text = fields[2].trimmed();
    return true;
}

QString ChooseOutputText(const OutputTextSettings& settings, const clsZNTService& ParentService,
                         bool stripLineBreaks, const OutputTextSources& sources) {
    const QDateTime now = (sources.clock ? *sources.clock : Clock::current()).now();

    QString simple = Expand(settings.SimpleTextFormat, ParentService, QString());
    if (stripLineBreaks)
        simple.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QStringList candidates;
    if (!simple.isEmpty())
        candidates << simple;
    // With AlternateStringsWhenEmpty set, the alternates stand in for an empty simple text;
    // without it they compete with the simple text on equal terms.
    if (simple.isEmpty() || !settings.AlternateStringsWhenEmpty)
        AddAlternateCandidates(settings, ParentService, now, candidates);
    if (candidates.isEmpty()) {
        // Steps the log indent back, so the caller is expected to have opened a level.
        WriteLogEx(QStringLiteral("Exit as no strings to choose from"), 5, LogIndentBack);
        return QString();
    }

    const double r = sources.random ? sources.random() : TimeSeededRandom(now);
    // Three candidates and r = 0.5 give 1.5, cut to index 1. The bound matters for a supplied
    // source that returns 1.0, which would give index 3.
    const qsizetype pick =
        qBound<qsizetype>(0, qsizetype(double(candidates.size()) * r), candidates.size() - 1);
    QString chosen = candidates.at(pick);

    const QString appended = settings.AppendCharsFormat.isEmpty()
                                 ? QString()
                                 : DecodeSpecialCodes(settings.AppendCharsFormat);
    // The appended text is kept whole: with a limit of 10 and 2 appended characters, 8 of the
    // chosen text remain. Zero or less means no limit.
    if (settings.MaxNumberChars > 0)
        chosen.truncate(qMax<qsizetype>(0, settings.MaxNumberChars - appended.size()));
    return chosen + appended;
}
