#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// The description record of a scheduling database: its one-row
// "Description" table and where the file lies.
struct DatabaseDescription {
    QString FullPath;
    QString FileName;
    QString Description;
    float Version = 0;
    QString EngineVersion;
    QString Folder;
    qint32 DatabaseType = 0;
    QDateTime LastAccessed;
    QString LastAccessedSoftware;
    QString LastBackup;
};

// Database error numbers these routines report.
enum DatabaseErrorNumber : qint32 {
    DbErrFileNotFound = 3024,
    DbErrTableNotFound = 3078,
    DbErrItemNotFound = 3265,
    DbErrUnrecognisedFormat = 3343,
    DbErrCompactFailed = 3049,
    DbErrRenameFailed = 3051,
};

// Asks the user for a database file: title, filter, initial folder; nullopt
// when cancelled.
using DatabaseFileChooser = std::function<std::optional<QString>(
    const QString& title, const QString& filter, const QString& initialFolder)>;

// Reads the database's description into record. 0 when read; -1 when the
// database was skipped (record untouched); else the error number that stopped
// the reading (reported when showMessages). An unrecognised file is compacted
// once and opened again.
qint16 ReadDatabaseDescription(const QString& path, DatabaseDescription& record, bool showMessages,
                               const QString& connect);

// Compacts the database into a fresh copy beside it, keeps the old file as
// "<name>-0001.BAK" (the first free number) and puts the copy in its place.
// An empty path asks through chooser (absent: false). False when cancelled,
// declined or failed; the database is then left as it was.
bool CompactRepairDatabase(const QString& path, const DatabaseFileChooser& chooser,
                           const QString& initialFolder, bool quiet);

// The first free backup name for a database path: "<path without
// extension>-<n, four digits at least>.BAK".
QString NextDatabaseBackupName(const QString& path);
