#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// Root keys of the settings tree. The numbers are our own; callers pass them
// around as 32-bit key handles.
enum RegistryRoot : qint32 {
    HKEY_CLASSES_ROOT = 1,
    HKEY_CURRENT_USER = 2,
    HKEY_LOCAL_MACHINE = 3,
    HKEY_USERS = 4,
};

// Type of a stored value. Values keep their type and their bytes as written.
enum class SettingsValueType : int {
    String = 1,       // text in windows-1252, stored without a terminating NUL
    ExpandString = 2, // as String, a different type
    Binary = 3,
    DWord = 4, // four bytes, little-endian
};

struct SettingsValue {
    SettingsValueType type = SettingsValueType::String;
    QByteArray data;
};

// A tree of keys holding typed values, kept in one SQLite database file.
// Key paths use "\" between levels; root, key paths and value names compare
// without regard to letter case, and keep the letters they were created with.
// The file is readable by its owner only; several processes may open it.
class SettingsStore {
public:
    // Opens (creating when missing) the database at `path`.
    explicit SettingsStore(const QString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The program-wide store at TolvaneHome::settingsPath(), opened on first use.
    static SettingsStore& instance();
    // Replaces the program-wide store (tests); nullptr goes back to the
    // default one. The caller keeps ownership.
    static void setInstance(SettingsStore* store);

    bool isOpen() const;
    QString path() const;
    // Why the database could not be opened, as SQLite says it ("file is not
    // a database", "database is locked"); empty when it is open.
    QString openError() const { return m_openError; }

    bool keyExists(qint32 root, const QString& key) const;
    // Creates the key and every missing level above it.
    bool createKey(qint32 root, const QString& key);
    // Deletes the key, its subkeys and all their values; a missing key is no error.
    bool deleteKeyTree(qint32 root, const QString& key);
    // Names of the direct subkeys and of the values of a key.
    QStringList subKeyNames(qint32 root, const QString& key) const;
    QStringList valueNames(qint32 root, const QString& key) const;

    std::optional<SettingsValue> readValue(qint32 root, const QString& key,
                                           const QString& name) const;
    // Writes a value, creating the key when missing.
    bool writeValue(qint32 root, const QString& key, const QString& name,
                    const SettingsValue& value);
    bool writeString(qint32 root, const QString& key, const QString& name, const QString& text);
    bool writeDWord(qint32 root, const QString& key, const QString& name, qint32 number);
    // A missing value or key is no error.
    bool deleteValue(qint32 root, const QString& key, const QString& name);

    // Batches: every write between begin and commit lands together or not at
    // all. Batches nest; only the outermost commit writes. A failed write or
    // an inner rollback fails the whole batch: later writes in it are refused
    // and the outermost commit rolls everything back and returns false.
    // beginBatch returns false (and opens nothing) when the store is closed or
    // the database stays locked by another program beyond the busy time-out.
    bool beginBatch();
    bool commitBatch();
    void rollbackBatch();

    // REGEDIT4-style text of a key tree; values whose name contains one of
    // `redactedNames` (letter case ignored) are left out.
    QString exportRegedit4(qint32 root, const QString& key,
                           const QStringList& redactedNames = {}) const;

private:
    QSqlDatabase database() const;
    // Every change runs as a batch of its own (nested in the caller's batch
    // when there is one). beginWrite refuses when the store is closed or the
    // surrounding batch has already failed; endWrite records a failure.
    bool beginWrite();
    bool endWrite(bool ok);
    bool finishOutermost(bool commit);

    QString m_path;
    QString m_connectionName;
    QString m_openError;
    int m_batchDepth = 0;
    bool m_batchFailed = false;
};

// Runs a batch for the lifetime of the guard: commit() lands it, anything
// else (an early return, a failed write) rolls it back.
class SettingsBatch {
public:
    explicit SettingsBatch(SettingsStore& store) : m_store(store), m_open(store.beginBatch()) {}
    ~SettingsBatch() {
        if (m_open)
            m_store.rollbackBatch();
    }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    bool commit() {
        if (!m_open)
            return false;
        m_open = false;
        return m_store.commitBatch();
    }

private:
    SettingsStore& m_store;
    bool m_open;
};
