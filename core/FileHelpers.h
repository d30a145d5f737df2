#pragma once

#include "platform/RegularFile.h"

#include <QCoroTask>

#include <QString>
#include <QtGlobal>

class CancelFlag;
class QFileDevice;
class QIODevice;

// File, path and system helpers. None raises an error to its caller; each
// reports its outcome through its result.

// Length in bytes; -1 when missing or unreadable.
double GetFileLength(const QString& path);
// True for an existing file (a folder gives false).
bool FileExists(const QString& path);
bool FolderExists(const QString& path);
// Folder test with log lines; true for folders only.
bool DirectoryExists(const QString& path);

QString GetFileNamePart(const QString& path);
QString GetFileTitle(const QString& path);
QString RemoveFileExtension(const QString& name);
QString GetFolderPart(const QString& path, bool addSlash);
QString GetFileExtension(const QString& path);
// Trims the caller's text; the result is quoted when it holds a blank.
QString QuotePathIfNeeded(QString& path);
// There are no short names here: the path itself when it exists, else empty.
QString GetShortPath(const QString& path);
// There are no network drive letters here: the path comes back unchanged.
QString MapDriveToUNC(const QString& path);

// A new temporary file name (no file of that name exists) with the given
// extension; with an empty folder it lies in the private temporary folder.
// The empty text on failure, with a critical box only when the private
// temporary folder cannot be had.
QString MakeTempFileName(const QString& folder, const QString& extension);
// Creates every missing level of a local folder path, or the last level of a
// network path ("\\server\share\folder", through the path map).
bool CreateDirectoryPath(const QString& path, bool silent);
// The same inside a send: a failure shows its box as a notice under
// `noticeKey` (Prompter::notify), which holds nobody; the send goes on as
// after the box's OK.
bool CreateDirectoryPathInSend(const QString& path, const QString& noticeKey);

// Creation, last-write and last-access times in 100-nanosecond units since
// 1601-01-01 UTC; all 0 for a missing or empty file.
struct FileTimes {
    qint64 Creation = 0;
    qint64 LastWrite = 0;
    qint64 LastAccess = 0;
    bool operator==(const FileTimes&) const = default;
};
FileTimes GetFileTimes(const QString& path);

// The content of an existing, non-empty regular file in windows-1252; empty
// when missing, empty, unreadable, no regular file (a pipe, a device), larger
// than 16 MiB or nothing but blanks.
QString ReadWholeFile(const QString& path);
// The next line of an open file: up to a line feed, carriage returns dropped.
QString ReadLineLF(QIODevice* file);
// Copies a non-empty source into a new or emptied destination; 0 on success
// (also when the source is missing or empty), else an error number.
qint32 CopyFileContents(const QString& source, const QString& destination);
// Copies or moves a file or folder under a progress window with the title;
// 0 on success, else an error number. A missing folder for the target is
// made; with confirm, making it and replacing an existing target are asked
// first. Only regular files (also behind a link) and folders of them are
// taken, each file opened without waiting: anything else at the source or
// in its folder (a named pipe, a device, a socket) fails the operation with
// ErrPathFileAccess before anything is made or replaced, as a missing
// source fails it with ErrFileNotFound.
qint32 ShellFileOperation(const QString& source, const QString& target,
                          const QString& progressTitle, bool move, bool confirm);

QString GetWindowsFolder();
QString GetSystemFolder();

// Run-time error numbers that the file routines report.
enum FileErrorNumber : qint32 {
    ErrBadFileName = 52,
    ErrFileNotFound = 53,
    ErrDeviceIO = 57,
    ErrFileExists = 58,
    ErrDiskFull = 61,
    ErrPermissionDenied = 70,
    ErrPathFileAccess = 75,
    ErrPathNotFound = 76,
};
// The standard message of an error number (empty when unknown).
QString ErrorDescription(qint32 errorNumber);
// The error number for the C library's errno value.
qint32 ErrorNumberFromErrno(int err);
// The error number for a failed call on a file, by the file's last error: a
// permission, write (disk full) or read (device I/O) failure; any other
// error, or none recorded, gives the fallback.
qint32 ErrorNumberFromFile(const QFileDevice& file, qint32 fallback = ErrPathFileAccess);
// Opens `file` as OpenRegularFile does; 0, or the error number of the
// failure: ErrFileNotFound when nothing is there, ErrPathFileAccess when what
// stands there is no regular file (a pipe or device would hold the caller).
qint32 OpenRegularFileError(QFile& file, QIODevice::OpenMode mode,
                            RegularFileCreate create = RegularFileCreate::Never);

// Platform identifiers of the version record: 1 and 2 are the two Windows
// families that stored settings and files may name; this system runs on Linux.
enum OSPlatformId : qint32 {
    OSPlatformWindows9x = 1,
    OSPlatformWindowsNT = 2,
    OSPlatformLinux = 3,
};

// The operating-system version record; on Linux the numbers are the kernel's.
struct OSVersionInfo {
    qint32 StructureSize = 148;
    qint32 MajorVersion = 0;
    qint32 MinorVersion = 0;
    qint32 BuildNumber = 0;
    qint32 PlatformId = 0;
    QString ServicePack;
};
extern OSVersionInfo OSVersion;
void ReadOSVersion();

// Nothing to check here: the path functions are part of the program.
bool CheckForIE(bool showMessage);

// Builds the error report and shows it unless quiet, with the normal pointer
// whatever pointer the caller set; returns the report.
QString ReportError(const QString& context, qint32 errorNumber, bool quiet);
// A coroutine's wait until the time has passed or cancel is set (the flag
// must outlive the wait).
QCoro::Task<> WaitSeconds(double seconds, const CancelFlag& cancel);
bool PointInRectangle(float x, float y, float centreX, float centreY, float halfSize);
qint64 AddressOfValue(qint64 value);
// Reversible scramble of stored passwords; applying it twice gives the text back.
QString ScramblePassword(const QString& text, bool keepCase);
