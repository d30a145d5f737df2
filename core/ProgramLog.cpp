#include "core/ProgramLog.h"

#include "core/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/RegularFile.h"
#include "platform/TolvaneHome.h"

#include <QDir>
#include <QLocale>

qint32 LogLevel = 0;
qint32 LogIndentDepth = 0;

namespace {

// Opens, appends one CR LF-ended line to and closes the file; every failure
// loses the line silently. Only a regular file is written: a named pipe or a
// device at the name would hold the program, and loses the line too.
void AppendLine(const QString& fileName, const QString& line) {
    AppendToRegularFile(fileName, Cp1252::encode(line + QStringLiteral("\r\n")));
}

bool LineIsWanted(qint32 level) {
    if (LogLevel == 0)
        return false;
    if (LogLevel == -1)
        return true;
    const qint32 effective = level == -1 ? 5 : level;
    return effective <= LogLevel;
}

// Writes one line at the current depth, moving the depth as the mode says.
void WriteLineAt(const QString& text, qint32 indentMode) {
    if (indentMode == LogIndentBack)
        LogIndentDepth = qMax(0, LogIndentDepth - 1);
    else if (indentMode == LogIndentReset)
        LogIndentDepth = 0;

    const QDateTime now = Clock::current().now();
    const QString line = now.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') +
                         QString(LogIndentDepth * 4, QLatin1Char(' ')) + text;
    if (TolvaneHome::ensure())
        AppendLine(LogFilePath(), line);

    if (indentMode == LogIndentDeeper)
        ++LogIndentDepth;
}

} // namespace

QString LogFilePath() {
    const QDate today = Clock::current().now().date();
    return QDir(TolvaneHome::logDir())
        .filePath(AppInfo::FileName + QLatin1Char('.') +
                  today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
}

void WriteLog(const QString& text, qint32 level) {
    WriteLogEx(text, level, LogIndentNone);
}

void WriteLogEx(const QString& text, qint32 level, qint32 indentMode) {
    WriteLogLine(text, level, indentMode);
}

void WriteLogLine(const QString& text, qint32 level, qint32 indentMode) {
    if (!LineIsWanted(level))
        return;
    WriteLineAt(text, indentMode);
}

void WriteLogAlways(const QString& text) {
    WriteLineAt(text, LogIndentNone);
}

void AppendToTextFile(const QString& fileName, bool addTimeStamp, const QString& text) {
    if (fileName.isEmpty())
        return;
    if (addTimeStamp) {
        AppendToTextFile(fileName, Clock::current().now(), text);
        return;
    }
    AppendLine(fileName, text);
}

void AppendToTextFile(const QString& fileName, const QDateTime& stamp, const QString& text) {
    if (fileName.isEmpty())
        return;
    AppendLine(fileName, QLocale().toString(stamp.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             stamp.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') +
                             text);
}
