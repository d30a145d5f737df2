/*
 * Builds and writes the send-log lines of serial and DAB outputs. Both Append overloads meet in
 * the one taking a start time, which derives the folder from the Place, has it created, then
 * appends the mark and the text. The text must arrive already escaped, since nothing here calls
 * LineSafe on it.
 */
#include "outputs/SendLog.h"

#include "core/FileHelpers.h"
#include "core/ProgramLog.h"
#include "core/Service.h"
#include "platform/Clock.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"

namespace SendLog {

QString MarkOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::NotSent:
        return QStringLiteral("{NOT SENT} ");
    case Outcome::PartlySent:
        return QStringLiteral("{PARTLY SENT} ");
    case Outcome::Sent:
        break;
    }
    return QString();
}

QString FolderOf(const QString& loggingPath, qint32 serviceNumber) {
    // Pads without cutting: service 7 gives "Service 07", 123 stays "Service 123".
    return loggingPath + QStringLiteral("\\Service ") +
           QString::number(serviceNumber).rightJustified(2, QLatin1Char('0'));
}

QString Today() {
    return Clock::current().now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString LineSafe(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // A closing brace passes unchanged because only "{" opens an escape: "a{b}" followed by a
        // CR becomes "a{7B}b}{0D}".
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('{'))
            result += QStringLiteral("{%1}").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            result += c;
    }
    return result;
}

Place PlaceOf(const clsZNTService& service) {
    return {service.LoggingPath, service.ServiceNumber()};
}

void Append(const Place& place, const QString& fileName, const QString& escaped, Outcome outcome,
            const void* output) {
    // The stamp is the time of this call, so a caller logging after a long send passes its own
    // start time instead.
    Append(place, fileName, Clock::current().now(), escaped, outcome, output);
}

void Append(const Place& place, const QString& fileName, const QDateTime& began,
            const QString& escaped, Outcome outcome, const void* output) {
    // An empty path would otherwise yield a folder starting at "\Service".
    if (place.loggingPath.isEmpty())
        return;
    WriteLogEx(QStringLiteral("Adding to Log File"), 5, LogIndentNone);
    const QString folder = FolderOf(place.loggingPath, place.serviceNumber);
    // Inside a send: a folder that cannot be made is shown without holding
    // the send, which goes on (the line is then lost).
    CreateDirectoryPathInSend(folder, NoticeKey(output, "send-log folder"));
    AppendToTextFile(PathMap().toLocal(folder + QLatin1Char('\\') + fileName), began,
                     MarkOf(outcome) + escaped);
}

} // namespace SendLog
