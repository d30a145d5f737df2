#include "outputs/FtpTransfer.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/TextHelpers.h"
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

// Opens the routine's own connection for a "server/name" path.
std::unique_ptr<FtpSession> OpenOwnConnection(const QString& server, const QString& userName,
                                              const QString& password) {
    FtpSessionSettings settings;
    settings.server = server;
    settings.port = kDefaultFtpPort;
    // No user name: the client layer logs in anonymously.
    settings.userName = userName;
    settings.password = password;
    settings.passive = true;
    settings.agentName = QString::fromLatin1(kFtpAgentName);
    auto session = std::make_unique<FtpSession>();
    if (!session->Open(settings))
        return nullptr;
    return session;
}

qint32 Percentage(qint64 sent, qint64 length) {
    return MinLong(RoundToLong(double(sent) / double(length) * 100.0), 100);
}

} // namespace

qint32 FtpUploadFile(const QString& localFile, const QString& remotePath, qint32 transferTag,
                     const QString& userName, const QString& password, FtpSession* connection,
                     const TransferProgressHook& progress) {
    QString remoteName = remotePath;
    std::unique_ptr<FtpSession> own;
    if (connection == nullptr) {
        const qsizetype slash = remotePath.indexOf(QLatin1Char('/'));
        if (slash <= 0)
            return FtpUploadConnectionFailed; // no server name
        own = OpenOwnConnection(remotePath.left(slash), userName, password);
        if (!own)
            return FtpUploadConnectionFailed;
        connection = own.get();
        remoteName = remotePath.mid(slash + 1);
    }

    // The local file is checked before the server is asked to create the
    // remote one, so a missing file leaves nothing behind on the server.
    const double measured = GetFileLength(localFile);
    if (measured < 0)
        return FtpUploadLocalFileFailed;
    const auto length = qint64(measured);
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return FtpUploadLocalFileFailed;

    bool cancel = false;
    auto afterBlock = [&](qint64 sent) {
        double percentage = Percentage(sent, length);
        qint32 tag = transferTag;
        if (progress)
            progress(percentage, tag, cancel);
        return !cancel;
    };
    const FtpSession::UploadResult result =
        connection->Upload(remoteName, file, length, afterBlock, kFtpBlockSize);
    file.close();

    switch (result) {
    case FtpSession::UploadResult::Done:
        return FtpUploadDone;
    case FtpSession::UploadResult::Cancelled:
        connection->Delete(remoteName);
        return FtpUploadCancelled;
    case FtpSession::UploadResult::LocalReadFailed:
    case FtpSession::UploadResult::LocalDataEnded:
        return FtpUploadLocalFileFailed;
    case FtpSession::UploadResult::NotOpen:
    case FtpSession::UploadResult::TransferFailed:
        break;
    }
    return FtpUploadRemoteFailed;
}

namespace FtpTransfer {

bool UploadFile(FtpSession* connection, const QString& localPath, const QString& remoteName) {
    if (!IsOpen(connection))
        return false;
    if (localPath.isEmpty() || remoteName.isEmpty())
        return false;
    if (!DeleteDestinationFile(connection, remoteName))
        return false;
    return FtpUploadFile(localPath, remoteName, 0, QString(), QString(), connection) ==
           FtpUploadDone;
}

bool DeleteDestinationFile(FtpSession* connection, const QString& remoteName) {
    if (!IsOpen(connection) || remoteName.isEmpty())
        return false;
    if (!DestinationFileExists(connection, remoteName))
        return true;

    QRandomGenerator random(QRandomGenerator::system()->generate());
    QString temporaryName;
    bool free = false;
    for (int tries = 0; tries < kMaxTemporaryNameTries && IsOpen(connection); ++tries) {
        temporaryName = DeleteTemporaryName(remoteName, random.generateDouble());
        if (!DestinationFileExists(connection, temporaryName)) {
            free = true;
            break;
        }
    }
    if (!free || !IsOpen(connection))
        return false;
    if (!RenameDestinationFile(connection, remoteName, temporaryName))
        return false;
    return connection->Delete(temporaryName);
}

bool DestinationFileExists(FtpSession* connection, const QString& Filename) {
    return IsOpen(connection) && connection->Exists(Filename);
}

bool RenameDestinationFile(FtpSession* connection, const QString& oldName, const QString& newName) {
    if (!IsOpen(connection) || oldName.isEmpty() || newName.isEmpty())
        return false;
    const FtpSession::RenameResult over = connection->TryRename(oldName, newName);
    if (over != FtpSession::RenameResult::TargetRefused)
        return over == FtpSession::RenameResult::Renamed;
    if (!DeleteDestinationFile(connection, newName))
        return false;
    return connection->Rename(oldName, newName);
}

QString GetLastServerResponse(const FtpSession* connection) {
    if (connection == nullptr)
        return QString();
    const QString response = connection->LastResponse();
    return response.size() < kServerResponseBufferChars ? response : QString();
}

QString DeleteTemporaryName(const QString& remoteName, double u) {
    const qint32 number = RoundToLong(u * 99999.0 + 1.0);
    const QString digits = QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
    const QString folder = GetFolderPart(remoteName, false);
    const QString name = QStringLiteral("ZNT") + digits + QStringLiteral(".TMP");
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

} // namespace FtpTransfer
