#include "platform/SettingsStore.h"

#include "platform/RegularFile.h"
#include "platform/TolvaneHome.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// Opening, closing and batches of the settings store. Keys and values are in
// SettingsStoreTree.cpp, the text export in SettingsExport.cpp.

namespace {

// How long a statement waits for another program's write to finish.
constexpr int kBusyTimeoutMs = 5000;

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS settings_keys ("
    " root INTEGER NOT NULL, path_lower TEXT NOT NULL, name TEXT NOT NULL,"
    " PRIMARY KEY (root, path_lower))",
    "CREATE TABLE IF NOT EXISTS settings_values ("
    " root INTEGER NOT NULL, key_lower TEXT NOT NULL, name_lower TEXT NOT NULL,"
    " name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB,"
    " PRIMARY KEY (root, key_lower, name_lower))",
};

SettingsStore* g_instance = nullptr;

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("znt-settings-%1").arg(++counter);
}

// Creates a missing database file readable by its owner only, so that it is
// never readable by others, not even for a moment.
void createPrivateFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// The database and its write-ahead log files: owner only.
void restrictFileModes(const QString& path) {
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(path + suffix))
            QFile::setPermissions(path + suffix, ownerOnly);
    }
}

// SQLite's own words for an error, without Qt's addition.
QString causeOf(const QSqlError& error) {
    const QString cause = error.databaseText().trimmed();
    return cause.isEmpty() ? error.text().trimmed() : cause;
}

bool execute(QSqlDatabase& db, const QString& sql, QString* cause = nullptr) {
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qWarning() << "settings store:" << sql << "failed:" << query.lastError().text();
    if (cause)
        *cause = causeOf(query.lastError());
    return false;
}

// Sets the database up; why it failed, or nothing.
QString configure(QSqlDatabase& db) {
    // Write-ahead logging lets other programs read while one writes.
    execute(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    execute(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyTimeoutMs));
    QString cause;
    for (const char* statement : kSchema) {
        if (!execute(db, QString::fromLatin1(statement), &cause))
            return cause.isEmpty() ? QStringLiteral("unknown error") : cause;
    }
    return QString();
}

} // namespace

SettingsStore::SettingsStore(const QString& path)
    : m_path(path), m_connectionName(newConnectionName()) {
    // The connection is added first, whatever follows: the SQL module's list
    // of connections is then made before a program-wide store, so it is
    // destroyed after it, and the destructor always finds it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    createPrivateFile(path);
    // SQLite would open a pipe or a device there and wait on its first read.
    if (QFileInfo::exists(path) && !IsRegularFile(path)) {
        m_openError = QStringLiteral("it is not a regular file");
        return;
    }
    restrictFileModes(path);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open()) {
        qWarning() << "settings store: cannot open" << path << db.lastError().text();
        m_openError = causeOf(db.lastError());
        return;
    }
    m_openError = configure(db);
    if (!m_openError.isEmpty())
        db.close();
    restrictFileModes(path);
}

SettingsStore::~SettingsStore() {
    // The SQL module closes every connection as the application object goes
    // (and with them their drivers): a store that outlives it, such as the
    // program-wide one, has nothing left to close.
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    if (m_batchDepth > 0)
        finishOutermost(false);
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

SettingsStore& SettingsStore::instance() {
    if (g_instance)
        return *g_instance;
    // Made after the SQL module's own globals (its constructor adds a
    // connection), so it is destroyed before them.
    static const std::unique_ptr<SettingsStore> store = [] {
        TolvaneHome::ensure();
        return std::make_unique<SettingsStore>(TolvaneHome::settingsPath());
    }();
    return *store;
}

void SettingsStore::setInstance(SettingsStore* store) {
    g_instance = store;
}

bool SettingsStore::isOpen() const {
    return database().isOpen();
}

QString SettingsStore::path() const {
    return m_path;
}

QSqlDatabase SettingsStore::database() const {
    return QSqlDatabase::database(m_connectionName, false);
}

bool SettingsStore::beginBatch() {
    if (!isOpen())
        return false;
    if (m_batchDepth == 0) {
        // Take the write lock now: a read that later turns into a write could
        // otherwise fail at once on another program's change.
        QSqlDatabase db = database();
        if (!execute(db, QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        m_batchFailed = false;
    }
    ++m_batchDepth;
    return true;
}

bool SettingsStore::commitBatch() {
    if (m_batchDepth == 0)
        return false;
    if (m_batchDepth > 1) {
        --m_batchDepth;
        return !m_batchFailed;
    }
    return finishOutermost(!m_batchFailed);
}

void SettingsStore::rollbackBatch() {
    if (m_batchDepth == 0)
        return;
    if (m_batchDepth > 1) {
        // An inner batch cannot land on its own: the whole batch fails.
        m_batchFailed = true;
        --m_batchDepth;
        return;
    }
    finishOutermost(false);
}

bool SettingsStore::finishOutermost(bool commit) {
    QSqlDatabase db = database();
    m_batchDepth = 0;
    m_batchFailed = false;
    if (commit && execute(db, QStringLiteral("COMMIT")))
        return true;
    execute(db, QStringLiteral("ROLLBACK"));
    return false;
}

bool SettingsStore::beginWrite() {
    if (m_batchDepth > 0 && m_batchFailed)
        return false;
    return beginBatch();
}

bool SettingsStore::endWrite(bool ok) {
    if (!ok)
        m_batchFailed = true;
    return commitBatch() && ok;
}
