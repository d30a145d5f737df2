#pragma once

#include "sources/ItemSourceHooks.h"

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>

class FtpSession;

// The FTP transfer routines of the web output: one upload routine, and the
// members the web output runs on its open FTP session (its "connection").
// A null or closed session counts as no open connection. None of these writes
// a log line or shows a message; callers log, quoting GetLastServerResponse.
//
// The routines that talk to the server are coroutines: they return to the
// event loop while they wait, and the session's time limits bound every
// wait. The connection handed to them must outlive the call.

// The name the program gives itself towards the FTP client layer (proxies).
inline constexpr char kFtpAgentName[] = "ZNT";
// Bytes read from the local file and sent per block.
inline constexpr qint64 kFtpBlockSize = 2048;

// Result codes of FtpUploadFile.
enum FtpUploadResultCode : qint32 {
    FtpUploadDone = 0,
    FtpUploadSessionFailed = 1,    // (no separate session step here; unused)
    FtpUploadConnectionFailed = 2, // its own connection could not be opened
    FtpUploadRemoteFailed = 3,     // the server refused the file, or a write failed
    FtpUploadLocalFileFailed = 4,  // local file missing, unreadable, or shrank
    FtpUploadCancelled = 5,        // the progress hook cancelled; remote file deleted
};

// Called after every block with the percentage sent (rounded, at most 100),
// the caller's transfer tag and a cancel flag the hook may set.
using TransferProgressHook =
    std::function<void(double& percentage, qint32& transferTag, bool& cancel)>;

// Streams a local file to a file on the server in blocks of kFtpBlockSize
// bytes, calling `progress` after each block (by default the item sources'
// ReportTransferProgress, which never cancels).
//
// With a `connection`, `remotePath` is the server-side name on it and the
// user name and password are not used. Without one, the routine opens its own
// connection (passive, port 21) to the server named before the first "/" of
// `remotePath`, stores the file under the rest, and closes it again; an empty
// user name or password logs in anonymously.
//
// A missing local file fails with code 4 before anything reaches the server.
// An empty file is uploaded as an empty remote file. A file that yields no
// more bytes before its measured length is reached (it shrank) fails with
// code 4; what was sent stays on the server, as after a failed write.
QCoro::Task<qint32> FtpUploadFile(QString localFile, QString remotePath, qint32 transferTag,
                                  QString userName, QString password, FtpSession* connection,
                                  TransferProgressHook progress = ReportTransferProgress);

namespace FtpTransfer {

// How often DeleteDestinationFile draws a temporary name that the server
// already knows before it gives up.
inline constexpr int kMaxTemporaryNameTries = 100;

// Clears the destination, then uploads the file. False with no open
// connection, an empty name, a destination that cannot be cleared, or any
// failed transfer.
QCoro::Task<bool> UploadFile(FtpSession* connection, QString localPath, QString remoteName);

// Deletes a remote file by renaming it to a free temporary name beside it and
// deleting that name. True also when the file does not exist.
QCoro::Task<bool> DeleteDestinationFile(FtpSession* connection, QString remoteName);

// True when the server knows a file of that name.
QCoro::Task<bool> DestinationFileExists(FtpSession* connection, QString Filename);

// Renames the old name to the new one. The rename is made over a file of the
// new name, so that the file stays on the server under that name throughout;
// only where the server refuses to rename over an existing file is the new
// name cleared first (DeleteDestinationFile) and the rename made again.
QCoro::Task<bool> RenameDestinationFile(FtpSession* connection, QString oldName, QString newName);

// The server's last reply; "" without a session or when the reply is longer
// than the 1024 characters a reply may have here.
QString GetLastServerResponse(const FtpSession* connection);

// The temporary name DeleteDestinationFile uses for a draw u (0 <= u < 1):
// the folder part of `remoteName`, "/ZNT", a number from 1 to 100000 written
// with at least five digits, and ".TMP" ("ZNT" and so on without a folder).
QString DeleteTemporaryName(const QString& remoteName, double u);

} // namespace FtpTransfer
