#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Random-access files of 300-byte cart list records, known by number like
// the playout system's own list files. Every call gives 0 on success or an
// error number.
namespace CartListFiles {

// Error number of a read beyond the last record.
constexpr qint32 ErrInputPastEnd = 62;

// Opens the file for reading (creating it when missing) under fileNumber; a
// fileNumber of 0 receives a number never handed out before. Open files are
// read unbuffered and never written: writes open the file for writing on
// their own.
qint32 open(const QString& localPath, qint32& fileNumber);
void close(qint32 fileNumber);
void closeAll();
bool isOpen(qint32 fileNumber);
// Length in bytes of an open file; -1 when not open.
qint64 length(qint32 fileNumber);
// Records count from 1.
qint32 readRecord(qint32 fileNumber, qint64 record, QByteArray& bytes);

// One-off access to a file's record (individual and transport list files).
qint32 readRecordOf(const QString& localPath, qint64 record, QByteArray& bytes);
qint32 writeRecordOf(const QString& localPath, qint64 record, const QByteArray& bytes);
// Writes bytes into every record from first to last (filling up a list file).
qint32 fillRecordsOf(const QString& localPath, qint64 first, qint64 last, const QByteArray& bytes);

} // namespace CartListFiles
