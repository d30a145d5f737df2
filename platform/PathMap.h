#pragma once

#include <QMap>
#include <QString>

class SettingsStore;

// Maps Windows paths found in playout files and settings (drive letters,
// "\\server\share" prefixes) to local folders. The mappings are the values of
// HKEY_LOCAL_MACHINE "Software\Tolvane\PathMap": value name the Windows
// prefix ("C:", "\\server\share", or any longer folder path), value the local
// folder, kept as typed. They are read again on every call.
class PathMap {
public:
    // The store holding the mappings; SettingsStore::instance() when none.
    explicit PathMap(SettingsStore* store = nullptr);

    // The local path of a Windows path: the longest mapped prefix (letter
    // case ignored, "\" and "/" both separators, matching whole levels) is
    // replaced by its local folder and the rest joined with "/". A path that
    // no mapping matches comes back with every "\" turned into "/".
    QString toLocal(const QString& windowsPath) const;
    // toLocal, then findExistingCaseInsensitive.
    QString toExistingLocal(const QString& windowsPath) const;

    // False when the prefix is empty or the folder cannot be stored (it must
    // be representable in windows-1252).
    bool setMapping(const QString& windowsPrefix, const QString& localFolder);
    bool removeMapping(const QString& windowsPrefix);
    // Prefix (as stored) to local folder.
    QMap<QString, QString> mappings() const;

    // The prefix as stored: separators made "\", none at the end.
    static QString normalizePrefix(const QString& windowsPrefix);
    // For each level of the path that does not exist as spelled, the entry of
    // its parent folder whose name matches ignoring letter case. The existing
    // path, or the path unchanged when some level has no match.
    static QString findExistingCaseInsensitive(const QString& localPath);

    static QString settingsKey();

private:
    SettingsStore& store() const;

    SettingsStore* m_store;
};
