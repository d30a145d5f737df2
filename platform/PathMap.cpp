/*
 * Translates Windows paths to local ones through prefix and folder pairs held in the settings
 * store, and can then fit the result to the names on disk with letter case ignored. Prefixes are
 * normalized both when stored and when matched, so the two sides compare in one form. The pairs
 * are read from the store at every translation, so a changed mapping applies from the next call
 * on.
 */
#include "platform/PathMap.h"

#include "platform/Cp1252.h"
#include "platform/FolderNames.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>

namespace {

QString backslashed(const QString& path) {
    QString result = path;
    result.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return result;
}

// Length of the prefix's match at the start of the path (whole levels only),
// or -1. A drive prefix such as "C:" also matches "C:name".
qsizetype matchLength(const QString& path, const QString& prefix) {
    if (prefix.isEmpty() || !path.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    // Prefix "C:\data" matches "C:\data\x" but not "C:\database", where the next character is no
    // backslash.
    if (path.size() == prefix.size() || path.at(prefix.size()) == QLatin1Char('\\') ||
        prefix.endsWith(QLatin1Char(':')))
        return prefix.size();
    return -1;
}

QString joinLocal(const QString& folder, const QString& rest) {
    const QStringList parts = rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return folder;
    QString base = folder;
    // A folder "/" keeps its only slash, so that "/" and "a" join to "/a" and not "//a".
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + parts.join(QLatin1Char('/'));
}

} // namespace

// The store is borrowed and must outlive the map; null selects the shared instance.
PathMap::PathMap(SettingsStore* store) : m_store(store) {}

SettingsStore& PathMap::store() const {
    return m_store ? *m_store : SettingsStore::instance();
}

QString PathMap::settingsKey() {
    return QStringLiteral("Software\\Tolvane\\PathMap");
}

QString PathMap::normalizePrefix(const QString& windowsPrefix) {
    // Slashes are turned and trailing ones dropped, so "C:/data/" and "C:\data" name the same
    // mapping.
    QString prefix = backslashed(windowsPrefix.trimmed());
    // Keep the two leading backslashes of a bare "\\" if that is all there is.
    while (prefix.size() > 2 && prefix.endsWith(QLatin1Char('\\')))
        prefix.chop(1);
    return prefix;
}

QString PathMap::toLocal(const QString& windowsPath) const {
    const QString path = backslashed(windowsPath);
    const QMap<QString, QString> all = mappings();
    qsizetype bestLength = -1;
    QString bestFolder;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const qsizetype length = matchLength(path, normalizePrefix(it.key()));
        // The longest match wins: with "C:" and "C:\data" both mapped, "C:\data\x" uses the
        // second.
        if (length > bestLength) {
            bestLength = length;
            bestFolder = it.value();
        }
    }
    // An unmapped path keeps its drive and only has its separators turned: "D:\x" becomes "D:/x".
    if (bestLength < 0) {
        QString local = windowsPath;
        return local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return joinLocal(bestFolder, path.mid(bestLength));
}

QString PathMap::toExistingLocal(const QString& windowsPath) const {
    return findExistingCaseInsensitive(toLocal(windowsPath));
}

bool PathMap::setMapping(const QString& windowsPrefix, const QString& localFolder) {
    const QString prefix = normalizePrefix(windowsPrefix);
    // A character outside windows-1252 would come back from the store as '?' and name another
    // folder, so such a mapping is refused.
    if (prefix.isEmpty() || Cp1252::decode(Cp1252::encode(localFolder)) != localFolder ||
        Cp1252::decode(Cp1252::encode(prefix)) != prefix)
        return false;
    return store().writeString(HKEY_LOCAL_MACHINE, settingsKey(), prefix, localFolder);
}

bool PathMap::removeMapping(const QString& windowsPrefix) {
    return store().deleteValue(HKEY_LOCAL_MACHINE, settingsKey(), normalizePrefix(windowsPrefix));
}

QMap<QString, QString> PathMap::mappings() const {
    QMap<QString, QString> result;
    SettingsStore& settings = store();
    for (const QString& name : settings.valueNames(HKEY_LOCAL_MACHINE, settingsKey())) {
        const auto value = settings.readValue(HKEY_LOCAL_MACHINE, settingsKey(), name);
        // Empty folders are skipped because joining to one would give a path from the root, such
        // as "/x".
        if (value && value->type == SettingsValueType::String && !value->data.isEmpty())
            result.insert(name, Cp1252::decode(value->data));
    }
    return result;
}

QString PathMap::findExistingCaseInsensitive(const QString& localPath) {
    if (localPath.isEmpty() || QFileInfo::exists(localPath))
        return localPath;
    const bool absolute = localPath.startsWith(QLatin1Char('/'));
    QString found = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : localPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString spelled = found + part;
        QString entry = part;
        // A level that exists as spelled is kept, so an entry differing only in letter case cannot
        // displace it.
        if (!QFileInfo::exists(spelled)) {
            // At the first level of a relative path `found` is empty, which stands for the current
            // folder.
            entry = FolderNames::find(found, part);
            if (entry.isEmpty())
                return localPath;
        }
        found += entry + QLatin1Char('/');
    }
    // Drops the slash added after the last level.
    found.chop(1);
    return found;
}
