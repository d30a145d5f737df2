#pragma once

#include <QDateTime>
#include <QString>

class clsZNTService;

// The per-day send logs of the serial and DAB outputs: one file per day and
// transport in the service's folder under its LoggingPath, one line per text
// the output was asked to send.
namespace SendLog {

// What became of a text.
enum class Outcome {
    Sent,       // went out whole
    NotSent,    // nothing of it went out
    PartlySent, // its first part went out, the rest was dropped
};

// The marks put in front of a text that did not go out whole. The logged
// text is escaped, so a brace in it never reads as one of these.
QString MarkOf(Outcome outcome);

// The folder of a service's send logs: LoggingPath, "\Service " and the
// service number with at least two digits.
QString FolderOf(const QString& loggingPath, qint32 serviceNumber);

// Today's date as the send-log file names begin with it ("2026-03-14").
QString Today();

// The text with only what would break a log line escaped: control characters
// as "{hh}" and "{" as "{7B}", so an escape read back is never ambiguous.
// Everything else stays as sent.
QString LineSafe(const QString& text);

// Where a service's send-log lines go, as the service stands when a send
// begins: a send that outlives a reload or the service itself logs there.
struct Place {
    QString loggingPath;
    qint32 serviceNumber = 0;
};
Place PlaceOf(const clsZNTService& service);

// Appends one time-stamped line to the file `fileName` in the service's
// send-log folder (created first): the outcome's mark and `escaped`, the text
// already escaped by the caller (at least as far as LineSafe does). Nothing
// when the service has no LoggingPath. Write errors are ignored; a folder
// that cannot be made is shown in a box that holds nobody, one at a time for
// each `output` (the one that sends), and the send goes on.
void Append(const Place& place, const QString& fileName, const QString& escaped, Outcome outcome,
            const void* output);
// The same with the time stamp `began`: the line of a send written once its
// outcome is known carries the time the send began.
void Append(const Place& place, const QString& fileName, const QDateTime& began,
            const QString& escaped, Outcome outcome, const void* output);
inline void Append(const clsZNTService& service, const QString& fileName, const QString& escaped,
                   Outcome outcome, const void* output) {
    Append(PlaceOf(service), fileName, escaped, outcome, output);
}

} // namespace SendLog
