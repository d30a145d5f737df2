/*
 * Derives the program's folders from the environment and creates them on request. The paths are
 * worked out afresh at each call and all hang off root(), so a change of TOLVANE_HOME moves them
 * together.
 */
#include "platform/TolvaneHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString dataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // Relative XDG base directories are ignored, as the XDG rules say.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString below(const QString& name) {
    return TolvaneHome::root() + QLatin1Char('/') + name;
}

bool makeFolder(const QString& path) {
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

} // namespace

namespace TolvaneHome {

// Cleaning drops a trailing slash, so "/srv/tolvane/" gives "/srv/tolvane/log" and not a doubled
// slash. Unlike XDG_DATA_HOME, a relative TOLVANE_HOME is accepted.
QString root() {
    const QString fromEnvironment = qEnvironmentVariable("TOLVANE_HOME");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QDir::cleanPath(dataHome() + QStringLiteral("/tolvane"));
}

QString settingsPath() {
    return below(QStringLiteral("settings.db"));
}
QString logDir() {
    return below(QStringLiteral("log"));
}
QString windowsDir() {
    return below(QStringLiteral("windows"));
}
QString tempDir() {
    return below(QStringLiteral("tmp"));
}

bool ensure() {
    // The folder call stands before "&& ok" in each step, so the remaining folders are still tried
    // after one has failed.
    bool ok = makeFolder(root());
    ok = makeFolder(logDir()) && ok;
    ok = makeFolder(windowsDir()) && ok;
    const QString temp = tempDir();
    // The private folder is made private even when it was already there.
    ok = makeFolder(temp) &&
         QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && ok;
    return ok;
}

} // namespace TolvaneHome
