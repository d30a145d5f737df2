/*
 * Splits, joins and compares key paths as plain text, without touching the store. levels and
 * lastLevel expect a path that has been through normalize, since they do not skip empty parts.
 */
#include "platform/SettingsKeyPath.h"

#include "platform/SettingsStore.h"

namespace SettingsKeyPath {

QString normalize(const QString& key) {
    // Dropping empty parts cleans both ends and doubled separators: "\a\\b\" gives "a\b".
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

QString fold(const QString& text) {
    return text.toLower();
}

QStringList levels(const QString& normalizedKey) {
    QStringList result;
    if (normalizedKey.isEmpty())
        return result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype separator = normalizedKey.indexOf(QLatin1Char('\\'), from);
        if (separator < 0)
            break;
        result.append(normalizedKey.left(separator));
        from = separator + 1;
    }
    result.append(normalizedKey);
    return result;
}

QString lastLevel(const QString& normalizedKey) {
    // Without a separator the index is -1, so mid starts at 0 and returns the whole text.
    return normalizedKey.mid(normalizedKey.lastIndexOf(QLatin1Char('\\')) + 1);
}

bool isValidRoot(qint32 root) {
    return !rootName(root).isEmpty();
}

QString rootName(qint32 root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    default:
        // isValidRoot relies on this empty text to reject a root.
        return QString();
    }
}

} // namespace SettingsKeyPath
