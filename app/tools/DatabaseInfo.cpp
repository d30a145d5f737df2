/*
 * Reads the one-row description of a SQLite database file and can rewrite such a file as a
 * compacted copy. A read opens the file read-only on a connection that lasts for the call, finds
 * the table, takes the row, and fills in the path fields last. If the file is not recognised and
 * no connect string was given, the read tries one compaction and then opens the file again on a
 * second connection. Compaction writes its copy beside the file and then swaps the two by
 * renaming. Steps hand each other a number with a text, where number 0 means success.
 */
#include "app/tools/DatabaseInfo.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The error that stopped a step: its number and the driver's words.
struct DbError {
    // Zero stands for success, so returning {} from a step means that it went through.
    qint32 number = 0;
    QString text;
    explicit operator bool() const { return number != 0; }
};

// One database connection for the life of a call, removed afterwards.
class DbConnection {
public:
    // Each object takes its own name from a process-wide counter, because ReadDatabaseDescription
    // can hold one connection while the compaction it starts opens another. With a shared name,
    // the second would replace the first in Qt's list.
    DbConnection() {
        static QAtomicInt counter;
        m_name = QStringLiteral("znt-dbinfo-%1").arg(counter.fetchAndAddRelaxed(1));
    }
    ~DbConnection() {
        {
            // The handle lives in an inner block because Qt wants no QSqlDatabase copy left when a
            // name is removed. Queries made on db() must be gone by then too. If open() stopped
            // before adding the name, the handle is invalid and the removal does nothing.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would carry the same name, and the first destructor to run would remove the
    // connection under the other.
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens an existing database (never creates one) and checks that it is
    // one: a file of another kind gives the unrecognised-format error.
    DbError open(const QString& path, bool readOnly) {
        // SQLite may create a missing file when it opens for writing, so this test has to come
        // first. A folder fails it as well.
        if (!QFileInfo(path).isFile())
            return {DbErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path)};
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // Connect options count only if they are set before open().
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return {DbErrUnrecognisedFormat, db.lastError().text()};
        // SQLite reads the file lazily, so open() can succeed on a file of any content. Asking for
        // the schema version forces the header to be read, and a foreign file fails here. A file
        // of zero length passes, since SQLite takes it for an empty database.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("PRAGMA schema_version")) || !probe.next())
            return {DbErrUnrecognisedFormat,
                    QStringLiteral("Unrecognized database format '%1'.").arg(path)};
        return {};
    }
    // Passing false fetches the handle as it stands instead of opening it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// The report of a database error, shown unless quiet, in the form the
// program's other error reports take.
void ReportDatabaseError(const QString& context, const DbError& error, bool quiet) {
    // With error number 3078 the report ends in the quoted text followed by (3078).
    const QString report = QStringLiteral("There was a problem ") + context.trimmed() +
                           QStringLiteral(" and the error's description was reported as : \n\n\"") +
                           error.text.trimmed() + QStringLiteral("\" (") +
                           QString::number(error.number) + QLatin1Char(')');
    if (!quiet)
        Prompter::current().message(report, PromptIcon::Exclamation, PromptButtons::Ok,
                                    AppInfo::Title);
}

// Hourglass pointer for the life of the guard (only with a GUI).
class BusyPointer {
public:
    // Override cursors need a QApplication, so under a plain QCoreApplication, or with none, the
    // guard does nothing. They also stack, and m_set makes sure that the destructor takes off just
    // what this constructor put on.
    BusyPointer() : m_set(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_set)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer() {
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool m_set;
};

// Covers both a column that is absent, which gives an invalid variant, and a column that holds SQL
// NULL. In either case the caller leaves the field at its default.
bool IsNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

// Reads the first row's fields; the four after "Type" are optional.
DbError ReadDescriptionRow(const QSqlQuery& query, DatabaseDescription& record) {
    // The query must already stand on a row. The two required columns are checked before a value
    // is taken, so a table lacking either one leaves the fields below unfilled.
    const QSqlRecord row = query.record();
    for (const char* name : {"description", "Type"}) {
        if (row.indexOf(QLatin1String(name)) < 0)
            return {DbErrItemNotFound, QStringLiteral("Item not found in this collection.")};
    }
    // Field names compare without regard to letter case in the database, but
    // the description field is asked for exactly as named.
    const QVariant description = query.value(QStringLiteral("description"));
    if (!IsNull(description))
        record.Description = description.toString();
    const QVariant type = query.value(QStringLiteral("Type"));
    if (!IsNull(type))
        record.DatabaseType = type.toInt();
    // Gives an invalid variant for an absent column, so the IsNull test treats a missing column
    // and a NULL alike.
    auto optional = [&](const char* name) {
        return row.indexOf(QLatin1String(name)) < 0 ? QVariant() : query.value(QLatin1String(name));
    };
    if (const QVariant v = optional("Version"); !IsNull(v))
        record.Version = v.toFloat();
    if (const QVariant v = optional("LastAccessed"); !IsNull(v)) {
        // SQLite has no date type of its own, so the value may be text that does not convert. Such
        // a value leaves LastAccessed unset.
        const QDateTime when = v.toDateTime();
        if (when.isValid())
            record.LastAccessed = when;
    }
    if (const QVariant v = optional("LastAccessedSoftware"); !IsNull(v))
        record.LastAccessedSoftware = v.toString();
    if (const QVariant v = optional("LastBackup"); !IsNull(v))
        record.LastBackup = v.toString();
    return {};
}

// Taking the handle by value is cheap, as copies of a QSqlDatabase share one connection. The copy
// and the queries end with this call, before the caller's DbConnection is destroyed.
DbError ReadDescriptionTable(QSqlDatabase db, DatabaseDescription& record, bool showMessages) {
    if (!db.tables().contains(QStringLiteral("Description"), Qt::CaseInsensitive)) {
        const DbError error{DbErrTableNotFound,
                            QStringLiteral("Could not find the input table 'Description'.")};
        ReportDatabaseError(QStringLiteral("opening the description information in the database"),
                            error, !showMessages);
        return error;
    }
    // This is the version of the SQLite library in use, not something stored in the file. If the
    // query fails, the field stays empty and the read goes on.
    QSqlQuery version(db);
    if (version.exec(QStringLiteral("SELECT sqlite_version()")) && version.next())
        record.EngineVersion = version.value(0).toString();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM \"Description\" LIMIT 1"))) {
        const DbError error{DbErrTableNotFound, query.lastError().text()};
        ReportDatabaseError(QStringLiteral("opening the description information in the database"),
                            error, !showMessages);
        return error;
    }
    // A table without rows is not an error: the user is told if messages are on, and the record
    // keeps its defaults apart from EngineVersion.
    if (!query.next()) {
        if (showMessages)
            Prompter::current().message(
                QStringLiteral("There was no Description information in the database.\n"
                               "Please contact Tolvane Ltd."),
                PromptIcon::Critical, PromptButtons::Ok, AppInfo::Title);
        return {};
    }
    return ReadDescriptionRow(query, record);
}

} // namespace

// Counts up from 1 until a name is free: n = 12 gives "-0012.BAK", and n = 10000 simply grows to
// five digits. The name is not reserved, so ask for it right before using it.
QString NextDatabaseBackupName(const QString& path) {
    const QString stem = RemoveFileExtension(path);
    for (qint64 n = 1;; ++n) {
        const QString name = stem + QLatin1Char('-') +
                             QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) +
                             QStringLiteral(".BAK");
        if (!QFileInfo::exists(name))
            return name;
    }
}

qint16 ReadDatabaseDescription(const QString& path, DatabaseDescription& record, bool showMessages,
                               const QString& connect) {
    // Both skips return before the record is reset, which is what leaves it untouched. Without a
    // connect string, a file titled HOURS in any letter case is skipped; with one, a file whose
    // length is not above 0 is. The -1 cannot be mistaken for an error number, as those are
    // positive.
    if (connect.isEmpty()) {
        if (GetFileTitle(path).toUpper() == QStringLiteral("HOURS"))
            return -1;
    } else if (!(GetFileLength(path) > 0)) {
        return -1;
    }
    DbConnection connection;
    DbError error = connection.open(path, true);
    // A missing file carries 3024 rather than 3343, so it is not sent to compaction. An empty path
    // also ends as 3024, which is why the call below can do without a chooser.
    if (error.number == DbErrUnrecognisedFormat && connect.isEmpty()) {
        if (CompactRepairDatabase(path, {}, QString(), !showMessages)) {
            DbConnection second;
            record = DatabaseDescription();
            error = second.open(path, true);
            if (!error)
                error = ReadDescriptionTable(second.db(), record, showMessages);
            else
                ReportDatabaseError(QStringLiteral("opening the database to read it's information"),
                                    error, !showMessages);
            if (error)
                return static_cast<qint16>(error.number);
            record.FullPath = path;
            record.FileName = GetFileNamePart(path);
            record.Folder = GetFolderPart(path, false);
            return 0;
        }
    }
    // Also reached when compaction was declined or failed. The error still holds the result of the
    // first open and is reported here. The reset matters because NULL columns are passed over, and
    // values from an earlier read would otherwise remain.
    record = DatabaseDescription();
    if (error) {
        ReportDatabaseError(QStringLiteral("opening the database to read it's information"), error,
                            !showMessages);
        return static_cast<qint16>(error.number);
    }
    error = ReadDescriptionTable(connection.db(), record, showMessages);
    if (error)
        return static_cast<qint16>(error.number);
    record.FullPath = path;
    record.FileName = GetFileNamePart(path);
    record.Folder = GetFolderPart(path, false);
    return 0;
}

bool CompactRepairDatabase(const QString& givenPath, const DatabaseFileChooser& chooser,
                           const QString& initialFolder, bool quiet) {
    QString path = givenPath;
    if (path.isEmpty()) {
        if (!chooser)
            return false;
        const std::optional<QString> chosen =
            chooser(QStringLiteral("Select Database to Compact"),
                    QStringLiteral("Databases (*.MDB *.mdb)"), initialFolder + QLatin1Char('/'));
        // A cancelled choice and an empty file end the same way, without a message.
        if (!chosen || !(GetFileLength(*chosen) > 0))
            return false;
        path = *chosen;
    }
    if (!quiet) {
        const QString question =
            QStringLiteral("Warning : The database must be closed on all computers before you can "
                           "Compact/Repair it!\nYou should ensure that you have a backup of the "
                           "database before proceeding\n\nAre you sure you want to continue "
                           "compacting/repairing:\n\n\t") +
            path;
        if (Prompter::current().message(question, PromptIcon::Question, PromptButtons::YesNo,
                                        QStringLiteral("Compact/Repair Database"),
                                        PromptAnswer::No) != PromptAnswer::Yes)
            return false;
    }
    // The copy goes into the database's own folder so that the later rename stays on one volume.
    // An empty result is taken below as no free name.
    const QString destination = MakeTempFileName(GetFolderPart(path, false), QStringLiteral("MDB"));
    const QString context = QStringLiteral("Compacting/Repairing the database: ") + path.trimmed();
    DbError error;
    {
        // This block ends before the messages and the renames: the pointer is back to normal when
        // a prompt appears, and the connection is closed, since Windows can refuse to rename an
        // open file.
        BusyPointer busy;
        DbConnection connection;
        error = connection.open(path, false);
        if (!error && destination.isEmpty())
            error = {DbErrCompactFailed, QStringLiteral("No free file name for the copy.")};
        if (!error) {
            // Declared after the connection, so it is destroyed before it, as removing the
            // connection requires.
            QSqlQuery vacuum(connection.db());
            // VACUUM INTO writes the content to a new file and leaves the source as it is, so a
            // failure here does not alter the database. Binding the name spares escaping quotes in
            // the path.
            vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
            vacuum.addBindValue(destination);
            if (!vacuum.exec())
                error = {DbErrCompactFailed, vacuum.lastError().text()};
        }
    }
    if (error) {
        ReportDatabaseError(context, error, quiet);
        return false;
    }
    // The copy takes the database's place only when the old file has been
    // kept; a failed step puts things back and is reported, never passed off
    // as done.
    const QString backup = NextDatabaseBackupName(path);
    // QFile::rename does not overwrite, so if the backup name was taken in the meantime this step
    // fails and the database keeps its place.
    if (!QFile::rename(path, backup)) {
        ReportDatabaseError(context,
                            {DbErrRenameFailed, QStringLiteral("Could not keep the old "
                                                               "database as ") +
                                                    backup},
                            quiet);
        return false;
    }
    // The path is vacant now that the old file has moved. If the copy cannot take it, the old file
    // is renamed back so that the database can be found under its usual name.
    if (!QFile::rename(destination, path)) {
        QFile::rename(backup, path);
        ReportDatabaseError(context,
                            {DbErrRenameFailed, QStringLiteral("Could not put the compacted "
                                                               "database in place.")},
                            quiet);
        return false;
    }
    if (!quiet)
        Prompter::current().message(
            QStringLiteral("Your Database has been successfully Compacted/Repaired and the old "
                           "version saved in a new file with a '.BAK' extension"),
            PromptIcon::Information, PromptButtons::Ok, AppInfo::Title);
    return true;
}
