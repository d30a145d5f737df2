/*
 * Uploads, deletes and renames files on an FTP server through an FtpSession. An upload on an open
 * session first clears the destination, which means renaming the old file to a free temporary name
 * and deleting it there, and then streams the new file. Deleting and renaming call each other: a
 * delete renames first, and a rename clears its target when the server will not replace it. Each
 * step waits for the server, so the session is checked again on entry to the next one.
 */
#include "outputs/FtpTransfer.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/TextHelpers.h"
#include "platform/RegularFile.h"
#include "platform/ftp/FtpSession.h"

#include <QFile>
#include <QRandomGenerator>

#include <memory>

namespace {

// Characters of the buffer a server reply is read into, its end mark included.
constexpr qsizetype kServerResponseBufferChars = 1024;
constexpr quint16 kDefaultFtpPort = 21;

bool IsOpen(const FtpSession* connection) {
    return connection != nullptr && connection->IsOpen();
}

// The settings of the routine's own connection for a "server/name" path.
FtpSessionSettings OwnConnectionSettings(const QString& server, const QString& userName,
                                         const QString& password) {
    FtpSessionSettings settings;
    settings.server = server;
    settings.port = kDefaultFtpPort;
    // No user name: the client layer logs in anonymously.
    settings.userName = userName;
    settings.password = password;
    // In passive mode the client opens the data connection too, so the server need not reach back
    // through a firewall.
    settings.passive = true;
    settings.agentName = QString::fromLatin1(kFtpAgentName);
    return settings;
}

// The division is done in double, as whole numbers would give 0 until the end. 2048 of 6000 bytes
// gives 34.13, so 34; the cap holds if more is sent than was measured.
qint32 Percentage(qint64 sent, qint64 length) {
    return MinLong(RoundToLong(double(sent) / double(length) * 100.0), 100);
}

} // namespace

// The texts are taken by value because the coroutine's frame must own them while it is suspended;
// a reference could outlive the caller's string.
QCoro::Task<qint32> FtpUploadFile(QString localFile, QString remotePath, qint32 transferTag,
                                  QString userName, QString password, FtpSession* connection,
                                  TransferProgressHook progress) {
    QString remoteName = remotePath;
    // Owns the session opened here, so it is destroyed on every way out, while a session passed in
    // stays the caller's.
    std::unique_ptr<FtpSession> own;
    if (connection == nullptr) {
        const qsizetype slash = remotePath.indexOf(QLatin1Char('/'));
        // Catches both a path without a slash (-1) and one that begins with it (0).
        // "server/dir/a.htm" splits into the server "server" and the remote name "dir/a.htm".
        if (slash <= 0)
            co_return FtpUploadConnectionFailed; // no server name
        own = std::make_unique<FtpSession>();
        const bool opened =
            co_await own->Open(OwnConnectionSettings(remotePath.left(slash), userName, password));
        if (!opened)
            co_return FtpUploadConnectionFailed;
        connection = own.get();
        remoteName = remotePath.mid(slash + 1);
    }

    // The local file is checked before the server is asked to create the
    // remote one, so a missing file leaves nothing behind on the server.
    const double measured = GetFileLength(localFile);
    if (measured < 0)
        co_return FtpUploadLocalFileFailed;
    const auto length = qint64(measured);
    QFile file(localFile);
    if (OpenRegularFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered) !=
        RegularFileOpen::Opened)
        co_return FtpUploadLocalFileFailed;

    // Called during the upload, while this frame waits for it.
    bool cancel = false;
    // The hook gets fresh copies of percentage and tag for each block, so its changes to them go
    // nowhere. Only the cancel flag is read back, and a false result ends the upload.
    auto afterBlock = [&](qint64 sent) {
        double percentage = Percentage(sent, length);
        qint32 tag = transferTag;
        if (progress)
            progress(percentage, tag, cancel);
        return !cancel;
    };
    const FtpSession::UploadResult result =
        co_await connection->Upload(remoteName, file, length, afterBlock, kFtpBlockSize);
    file.close();

    switch (result) {
    case FtpSession::UploadResult::Done:
        co_return FtpUploadDone;
    case FtpSession::UploadResult::Cancelled:
        // Removes the partly sent file. The code stays "cancelled" whether or not this delete
        // succeeds.
        co_await connection->Delete(remoteName);
        co_return FtpUploadCancelled;
    case FtpSession::UploadResult::LocalReadFailed:
    case FtpSession::UploadResult::LocalDataEnded:
        co_return FtpUploadLocalFileFailed;
    case FtpSession::UploadResult::NotOpen:
    case FtpSession::UploadResult::TransferFailed:
        break;
    }
    co_return FtpUploadRemoteFailed;
}

namespace FtpTransfer {

QCoro::Task<bool> UploadFile(FtpSession* connection, QString localPath, QString remoteName) {
    if (!IsOpen(connection))
        co_return false;
    if (localPath.isEmpty() || remoteName.isEmpty())
        co_return false;
    // From here on the old remote file is gone, even if the upload that follows fails.
    const bool cleared = co_await DeleteDestinationFile(connection, remoteName);
    if (!cleared)
        co_return false;
    // The empty user name and password are never looked at, because a connection is passed.
    const qint32 result =
        co_await FtpUploadFile(localPath, remoteName, 0, QString(), QString(), connection);
    co_return result == FtpUploadDone;
}

QCoro::Task<bool> DeleteDestinationFile(FtpSession* connection, QString remoteName) {
    if (!IsOpen(connection) || remoteName.isEmpty())
        co_return false;
    const bool exists = co_await DestinationFileExists(connection, remoteName);
    if (!exists)
        co_return true;

    QRandomGenerator random(QRandomGenerator::system()->generate());
    QString temporaryName;
    bool free = false;
    // A closed session also makes DestinationFileExists answer false, which would look like a free
    // name. That is why the session is tested before each try and once more after the loop.
    for (int tries = 0; tries < kMaxTemporaryNameTries && IsOpen(connection); ++tries) {
        temporaryName = DeleteTemporaryName(remoteName, random.generateDouble());
        const bool taken = co_await DestinationFileExists(connection, temporaryName);
        if (!taken) {
            free = true;
            break;
        }
    }
    if (!free || !IsOpen(connection))
        co_return false;
    // The temporary name was just found free, so this rename should not have to clear its target
    // and come back here.
    const bool renamed = co_await RenameDestinationFile(connection, remoteName, temporaryName);
    if (!renamed)
        co_return false;
    // If this fails, the destination name is already free, but the old content remains under the
    // temporary name and the result is false.
    co_return co_await connection->Delete(temporaryName);
}

// False means either no such file or no open session; a caller that must tell them apart checks
// the session itself.
QCoro::Task<bool> DestinationFileExists(FtpSession* connection, QString Filename) {
    if (!IsOpen(connection))
        co_return false;
    co_return co_await connection->Exists(Filename);
}

QCoro::Task<bool> RenameDestinationFile(FtpSession* connection, QString oldName, QString newName) {
    if (!IsOpen(connection) || oldName.isEmpty() || newName.isEmpty())
        co_return false;
    const FtpSession::RenameResult over = co_await connection->TryRename(oldName, newName);
    // Only a refused target leads on to clearing it. Any other failure returns false here, before
    // the file under the new name is touched.
    if (over != FtpSession::RenameResult::TargetRefused)
        co_return over == FtpSession::RenameResult::Renamed;
    const bool cleared = co_await DeleteDestinationFile(connection, newName);
    if (!cleared)
        co_return false;
    // Between the clearing and this rename the server has no file under the new name, and a
    // failure here leaves it so.
    co_return co_await connection->Rename(oldName, newName);
}

QString GetLastServerResponse(const FtpSession* connection) {
    if (connection == nullptr)
        return QString();
    const QString response = connection->LastResponse();
    // The limit counts the end mark, so a reply of 1023 characters is returned and one of 1024
    // gives an empty text.
    return response.size() < kServerResponseBufferChars ? response : QString();
}

QString DeleteTemporaryName(const QString& remoteName, double u) {
    // A draw of 0 gives 1, written 00001, and 0.25 gives 25000.75, rounded to 25001. Draws just
    // below 1 round to 100000, which has six digits because 5 is only the minimum width.
    const qint32 number = RoundToLong(u * 99999.0 + 1.0);
    const QString digits = QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
    const QString folder = GetFolderPart(remoteName, false);
    const QString name = QStringLiteral("ZNT") + digits + QStringLiteral(".TMP");
    // Keeping the folder makes the rename stay within one directory: "pages/a.htm" with 25001
    // becomes "pages/ZNT25001.TMP".
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

} // namespace FtpTransfer
