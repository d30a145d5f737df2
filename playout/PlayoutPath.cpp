/*
 * Turns playout paths and INI names into local paths, matching existing folders without regard to
 * letter case. Both public functions end in the same recursive search.
 */
#include "playout/PlayoutPath.h"

#include "platform/IniFile.h"
#include "platform/PathMap.h"

#include <QFileInfo>

namespace {

QString FindExisting(const QString& localPath) {
    const QString found = PathMap::findExistingCaseInsensitive(localPath);
    if (QFileInfo::exists(found))
        return found;
    const qsizetype slash = localPath.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return localPath;
    // With "/data/users" present, "/data/Users/NEW/a.txt" becomes "/data/users/NEW/a.txt": missing
    // levels keep their given spelling.
    return FindExisting(localPath.left(slash)) + localPath.mid(slash);
}

} // namespace

QString PlayoutLocalPath(const QString& playoutPath) {
    if (playoutPath.isEmpty())
        return QString();
    return FindExisting(PathMap().toLocal(playoutPath));
}

QString PlayoutIniPath(const QString& name) {
    const bool bare =
        !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) && !name.isEmpty();
    if (bare)
        return FindExisting(IniFile::resolvePath(name));
    return PlayoutLocalPath(name);
}
