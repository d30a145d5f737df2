#pragma once

#include <QDateTime>
#include <QString>

// The program log: one file per day in the log folder of the installation
// root, named after the program's file ("znt.20240131.log"). Lines are
// filtered by LogLevel and indented by the nesting depth.

// 0 writes nothing (the default), -1 writes every line, n writes lines of
// level n or lower (a line level of -1 counts as 5).
extern qint32 LogLevel;
// The current nesting depth; four blanks per step in front of each line.
extern qint32 LogIndentDepth;

// Indent modes of WriteLogEx.
enum LogIndentMode : qint32 {
    LogIndentNone = 0,   // leave the depth
    LogIndentDeeper = 1, // write, then one step deeper
    LogIndentBack = 2,   // one step back (not below 0), then write
    LogIndentReset = 3,  // back to depth 0, then write
};

void WriteLog(const QString& text, qint32 level);
void WriteLogEx(const QString& text, qint32 level, qint32 indentMode);
void WriteLogLine(const QString& text, qint32 level, qint32 indentMode);
// Writes a line whatever the log level (even 0): for faults the station must
// be able to find without having started the program with "/DEBUG".
void WriteLogAlways(const QString& text);

// The path of today's log file.
QString LogFilePath();

// Appends one line (optionally after the local date and time) to a text
// file; an empty name or any failure writes nothing and reports nothing.
void AppendToTextFile(const QString& fileName, bool addTimeStamp, const QString& text);
// The same, after the local date and time `stamp` (a line written some time
// after what it tells of).
void AppendToTextFile(const QString& fileName, const QDateTime& stamp, const QString& text);
