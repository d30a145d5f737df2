#pragma once

#include <QString>
#include <QStringList>

// Key paths and names of the settings store: how they are written down and
// how they are compared.
namespace SettingsKeyPath {

// The path with "\" at either end removed and runs of "\" made single.
QString normalize(const QString& key);
// The form used for comparing: Unicode lower case.
QString fold(const QString& text);
// Every level of a normalised path from the top: "a\b\c" gives
// "a", "a\b", "a\b\c". The empty path has no levels.
QStringList levels(const QString& normalizedKey);
// The last level's name: "a\b\c" gives "c".
QString lastLevel(const QString& normalizedKey);

bool isValidRoot(qint32 root);
// "HKEY_LOCAL_MACHINE" and so on; the empty text for an unknown root.
QString rootName(qint32 root);

} // namespace SettingsKeyPath
