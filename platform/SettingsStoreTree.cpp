/*
 * Runs the key and value operations of the settings tree as SQL on two tables, one row per key and
 * one per value. Reads check the root and that the store is open, then query directly; a failed
 * read gives the same empty result as a missing entry. Changes pass through beginWrite, do their
 * statements and hand the combined outcome to endWrite, so a failure part way marks the whole
 * batch as failed. Both sides turn the caller's key into a folded path first, which is what makes
 * lookups ignore letter case.
 */
#include "platform/SettingsStore.h"

#include "platform/Cp1252.h"
#include "platform/SettingsKeyPath.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>
#include <QtEndian>

// Keys and values of the settings store. Every key is a row of its own (so
// empty keys exist); lookups use the lower-cased path and name columns, the
// name columns keep the spelling the key or value was created with.

namespace {

using namespace SettingsKeyPath;

// A null text would be bound as SQL NULL; the empty name (a key's default
// value) and the empty path (the root) are texts like any other.
QVariant bindable(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

// Values are bound by position, so their order and number must match the question marks in the
// statement. A failed prepare or exec is logged here, which lets callers simply pass the false on.
bool run(QSqlQuery& query, const char* sql, const QVariantList& values) {
    query.setForwardOnly(true);
    if (query.prepare(QString::fromLatin1(sql))) {
        for (const QVariant& value : values)
            query.addBindValue(bindable(value));
        if (query.exec())
            return true;
    }
    qWarning() << "settings store:" << sql << "failed:" << query.lastError().text();
    return false;
}

// The lower-cased key path and the bounds of its subtree: every path that
// starts with "<key>\" lies in [<key>\, <key>]) because "]" follows "\".
struct KeyAddress {
    // For "Software\App" the folded path is "software\app" and the range runs from "software\app\"
    // up to "software\app]". That takes in "software\app\x" but not the sibling "software\app2",
    // which a plain prefix match would catch.
    explicit KeyAddress(const QString& key) : folded(fold(normalize(key))) {}
    QString subtreeFrom() const { return folded + QLatin1Char('\\'); }
    QString subtreeTo() const { return folded + QLatin1Char(']'); }
    QString folded;
};

bool keyRowExists(QSqlDatabase db, qint32 root, const QString& folded) {
    QSqlQuery query(db);
    return run(query, "SELECT 1 FROM settings_keys WHERE root = ? AND path_lower = ?",
               {root, folded}) &&
           query.next();
}

// INSERT OR IGNORE skips a level that already exists, so its row keeps the spelling it has. A
// failure stops at that level; the rows added before it are left for the surrounding batch to
// undo.
bool createLevels(QSqlDatabase db, qint32 root, const QString& key) {
    for (const QString& level : levels(normalize(key))) {
        QSqlQuery query(db);
        if (!run(query,
                 "INSERT OR IGNORE INTO settings_keys (root, path_lower, name) VALUES (?, ?, ?)",
                 {root, fold(level), lastLevel(level)}))
            return false;
    }
    return true;
}

// The range covers only what lies below the key, so the key itself needs the equality test. Both
// statements take the same bounds, and matching no row counts as success.
bool deleteSubtree(QSqlDatabase db, qint32 root, const KeyAddress& key) {
    const QVariantList bounds = {root, key.folded, key.subtreeFrom(), key.subtreeTo()};
    QSqlQuery values(db);
    QSqlQuery keys(db);
    return run(values,
               "DELETE FROM settings_values WHERE root = ?"
               " AND (key_lower = ? OR (key_lower >= ? AND key_lower < ?))",
               bounds) &&
           run(keys,
               "DELETE FROM settings_keys WHERE root = ?"
               " AND (path_lower = ? OR (path_lower >= ? AND path_lower < ?))",
               bounds);
}

// An existing value gets a new type and new data, but its name column is left out of the update
// and so keeps its first spelling. No key row is added here: the caller has to create the levels
// first, or the value would belong to a key that keyExists does not find.
bool upsertValue(QSqlDatabase db, qint32 root, const QString& key, const QString& name,
                 const SettingsValue& value) {
    QSqlQuery query(db);
    return run(query,
               "INSERT INTO settings_values (root, key_lower, name_lower, name, type, data)"
               " VALUES (?, ?, ?, ?, ?, ?)"
               " ON CONFLICT (root, key_lower, name_lower)"
               " DO UPDATE SET type = excluded.type, data = excluded.data",
               {root, KeyAddress(key).folded, fold(name), name, int(value.type), value.data});
}

} // namespace

bool SettingsStore::keyExists(qint32 root, const QString& key) const {
    if (!isValidRoot(root) || !isOpen())
        return false;
    // The empty path is the root itself, which counts as existing without a row being looked up.
    const KeyAddress address(key);
    return address.folded.isEmpty() || keyRowExists(database(), root, address.folded);
}

bool SettingsStore::createKey(qint32 root, const QString& key) {
    if (!isValidRoot(root) || !beginWrite())
        return false;
    // Once beginWrite has returned true, endWrite must follow on every path, with false as well as
    // true, or the batch stays open. This is why the arguments are checked before beginWrite.
    return endWrite(createLevels(database(), root, key));
}

bool SettingsStore::deleteKeyTree(qint32 root, const QString& key) {
    const KeyAddress address(key);
    // The root itself is never deleted as a whole.
    if (!isValidRoot(root) || address.folded.isEmpty() || !beginWrite())
        return false;
    return endWrite(deleteSubtree(database(), root, address));
}

QStringList SettingsStore::subKeyNames(qint32 root, const QString& key) const {
    QStringList names;
    if (!isValidRoot(root) || !isOpen())
        return names;
    const KeyAddress address(key);
    // The length of this prefix is cut off each path before looking for a further backslash. With
    // key "A" the prefix is "a\": "a\b" leaves "b" and is listed, "a\b\c" leaves "b\c" and is not.
    // At the root the prefix is empty, so the whole path is looked at.
    const QString from = address.folded.isEmpty() ? QString() : address.subtreeFrom();
    QSqlQuery query(database());
    const bool ok = address.folded.isEmpty()
                        ? run(query,
                              "SELECT path_lower, name FROM settings_keys WHERE root = ?"
                              " ORDER BY path_lower",
                              {root})
                        : run(query,
                              "SELECT path_lower, name FROM settings_keys WHERE root = ?"
                              " AND path_lower >= ? AND path_lower < ? ORDER BY path_lower",
                              {root, from, address.subtreeTo()});
    while (ok && query.next()) {
        // Direct subkeys only: nothing further below.
        if (!query.value(0).toString().mid(from.size()).contains(QLatin1Char('\\')))
            names.append(query.value(1).toString());
    }
    return names;
}

QStringList SettingsStore::valueNames(qint32 root, const QString& key) const {
    QStringList names;
    if (!isValidRoot(root) || !isOpen())
        return names;
    QSqlQuery query(database());
    // Ordering by rowid lists values in the order they were added; overwriting a value updates its
    // row in place, so it does not move to the end.
    const bool ok = run(query,
                        "SELECT name FROM settings_values WHERE root = ? AND key_lower = ?"
                        " ORDER BY rowid",
                        {root, KeyAddress(key).folded});
    while (ok && query.next())
        names.append(query.value(0).toString());
    return names;
}

std::optional<SettingsValue> SettingsStore::readValue(qint32 root, const QString& key,
                                                      const QString& name) const {
    if (!isValidRoot(root) || !isOpen())
        return std::nullopt;
    QSqlQuery query(database());
    if (!run(query,
             "SELECT type, data FROM settings_values"
             " WHERE root = ? AND key_lower = ? AND name_lower = ?",
             {root, KeyAddress(key).folded, fold(name)}) ||
        !query.next())
        return std::nullopt;
    SettingsValue value;
    value.type = SettingsValueType(query.value(0).toInt());
    value.data = query.value(1).toByteArray();
    return value;
}

bool SettingsStore::writeValue(qint32 root, const QString& key, const QString& name,
                               const SettingsValue& value) {
    if (!isValidRoot(root) || !beginWrite())
        return false;
    QSqlDatabase db = database();
    // The levels come first, and if they fail the value is not tried. Both steps belong to one
    // batch, so a value never lands without its key.
    return endWrite(createLevels(db, root, key) && upsertValue(db, root, key, name, value));
}

bool SettingsStore::writeString(qint32 root, const QString& key, const QString& name,
                                const QString& text) {
    return writeValue(root, key, name, {SettingsValueType::String, Cp1252::encode(text)});
}

bool SettingsStore::writeDWord(qint32 root, const QString& key, const QString& name,
                               qint32 number) {
    QByteArray bytes(4, '\0');
    // The byte order is fixed whatever the machine: 258 is stored as 02 01 00 00, and -1 as four
    // FF bytes.
    qToLittleEndian(number, bytes.data());
    return writeValue(root, key, name, {SettingsValueType::DWord, bytes});
}

bool SettingsStore::deleteValue(qint32 root, const QString& key, const QString& name) {
    if (!isValidRoot(root) || !beginWrite())
        return false;
    QSqlQuery query(database());
    // Deleting the last value leaves the key's own row in place, so the key goes on existing
    // without values.
    return endWrite(run(query,
                        "DELETE FROM settings_values"
                        " WHERE root = ? AND key_lower = ? AND name_lower = ?",
                        {root, KeyAddress(key).folded, fold(name)}));
}
