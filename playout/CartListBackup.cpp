// Dated backup copies of the audio wall's list files.
#include "playout/CartStore.h"

#include "core/FileHelpers.h"
#include "core/ProgramLog.h"
#include "platform/Clock.h"
#include "playout/PlayoutPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool EnsureFolder(const QString& localFolder) {
    return QFileInfo(localFolder).isDir() || QDir().mkpath(localFolder);
}

// Backs up part p's list file; false when the run must stop.
bool BackupPart(int p, bool force) {
    const QString directory = CartPart[p].Directory;
    const QString listFile = PlayoutLocalPath(directory + QStringLiteral("\\Carts%1.LST").arg(p));
    // No list to copy; nor one that is no regular file (the copy of a named
    // pipe would block until someone writes to it).
    if (!QFileInfo(listFile).isFile())
        return true;
    const QString backups = PlayoutLocalPath(directory + QStringLiteral("\\Backups"));
    const QString dated =
        PlayoutLocalPath(directory + QStringLiteral("\\Backups\\") +
                         Clock::current().now().toString(QStringLiteral("yyyy-MM-dd")));
    if (!EnsureFolder(backups) || !EnsureFolder(dated)) {
        WriteLog(QStringLiteral("BackupCartLists: cannot create ") + dated, -1);
        return false;
    }
    const QString marker =
        PlayoutLocalPath(directory + QStringLiteral("\\Backups\\Carts%1.LST").arg(p));
    if (FileExists(marker) && !force)
        return true;
    const qint32 error = ShellFileOperation(
        listFile, dated, QStringLiteral("Backing up Audio Wall lists - Part %1").arg(p), false,
        false);
    if (error != 0) {
        WriteLog(QStringLiteral("BackupCartLists: copying ") + listFile +
                     QStringLiteral(" failed, error ") + QString::number(error),
                 -1);
        return false;
    }
    return true;
}

} // namespace

bool BackupCartLists(bool force) {
    for (int p = 1; p <= CartPartCount; ++p) {
        if (CartPart[p].Directory.isEmpty())
            continue;
        if (!BackupPart(p, force))
            return false;
    }
    return true;
}
