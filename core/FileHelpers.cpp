#include "core/FileHelpers.h"

#include "core/AppInfo.h"
#include "core/NormalPointer.h"
#include "core/ProgramLog.h"
#include "platform/Cp1252.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/TolvaneHome.h"
#include "platform/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QVersionNumber>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <system_error>

OSVersionInfo OSVersion;

namespace {

bool IsSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

qsizetype LastSeparator(const QString& path) {
    return qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

// Windows file times count 100-nanosecond steps from 1601-01-01 UTC.
qint64 ToFileTime(const QDateTime& time) {
    if (!time.isValid())
        return 0;
    constexpr qint64 kEpochDifferenceMs = 11644473600000LL;
    return (time.toMSecsSinceEpoch() + kEpochDifferenceMs) * 10000;
}

// What a folder holds, every kind of entry: pipes, devices, sockets and
// broken links too, so that a copy sees them.
QFileInfoList FolderEntries(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                      QDir::NoDotAndDotDot);
}

// The files a copy of `source` makes (1 for a file); nullopt when the source,
// or anything in the folder, is neither a folder nor a regular file (a named
// pipe would hold the copy, a device give a read without end).
std::optional<qint64> FilesToCopy(const QString& source) {
    if (!QFileInfo(source).isDir())
        return IsRegularFile(source) ? std::optional<qint64>(1) : std::nullopt;
    qint64 count = 0;
    for (const QFileInfo& entry : FolderEntries(source)) {
        const std::optional<qint64> files = FilesToCopy(entry.filePath());
        if (!files)
            return std::nullopt;
        count += *files;
    }
    return count;
}

// Copies the regular file `source` into a new or emptied `destination`,
// both through the regular-file opener; 0, or the error number of the
// failure. Nothing is made when the source cannot be opened.
qint32 CopyRegularFile(const QString& source, const QString& destination) {
    QFile in(source);
    if (const qint32 error = OpenRegularFileError(in, QIODevice::ReadOnly))
        return error;
    QFile out(destination);
    if (const qint32 error = OpenRegularFileError(
            out, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
            RegularFileCreate::WhenMissing))
        return error;

    constexpr qint64 kBlockSize = 32000;
    while (!in.atEnd()) {
        const QByteArray block = in.read(kBlockSize);
        if (in.error() != QFileDevice::NoError)
            return ErrorNumberFromFile(in);
        errno = 0;
        if (out.write(block) != block.size()) {
            // A short write without an error number means the disk is full.
            return errno != 0 ? ErrorNumberFromErrno(errno) : ErrDiskFull;
        }
    }
    out.close();
    return out.error() != QFileDevice::NoError ? ErrorNumberFromFile(out) : 0;
}

// Copies a file, or a folder with everything in it; `copied` is called after
// each file. 0, or the error number of the first failure.
qint32 CopyRecursively(const QString& source, const QString& target,
                       const std::function<void()>& copied) {
    if (!QFileInfo(source).isDir()) {
        if (const qint32 error = CopyRegularFile(source, target)) {
            // No half copy stays behind (a full disk): the target was new or
            // already removed, so what stands there now is ours.
            if (QFileInfo(target).isFile())
                QFile::remove(target);
            return error;
        }
        copied();
        return 0;
    }
    if (!QDir().mkpath(target))
        return ErrPathFileAccess;
    for (const QFileInfo& entry : FolderEntries(source)) {
        if (const qint32 error =
                CopyRecursively(entry.filePath(), QDir(target).filePath(entry.fileName()), copied))
            return error;
    }
    return 0;
}

// Makes the missing folder a copy or move goes into: asked first with
// confirm, silently without. False when it is not there afterwards.
bool MakeTargetFolder(const QString& folder, const QString& progressTitle, bool confirm) {
    if (QFileInfo(folder).isDir())
        return true;
    if (confirm && Prompter::current().message(
                       QStringLiteral("The folder '") + folder +
                           QStringLiteral("' does not exist.\n\nDo you want it to be created?"),
                       PromptIcon::Question, PromptButtons::YesNo, progressTitle,
                       PromptAnswer::Yes) != PromptAnswer::Yes)
        return false;
    return QDir().mkpath(folder);
}

} // namespace

double GetFileLength(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return -1;
    return static_cast<double>(info.size());
}

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool FolderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool DirectoryExists(const QString& path) {
    WriteLogEx(QStringLiteral("Start DirectoryExists"), 5, LogIndentDeeper);
    bool exists = false;
    if (!path.isEmpty()) {
        WriteLog(QStringLiteral("Listing folder ") + path, -1);
        exists = FolderExists(path);
    }
    WriteLogEx(QStringLiteral("End DirectoryExists (") +
                   (exists ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char(')'),
               5, LogIndentBack);
    return exists;
}

QString GetFileNamePart(const QString& path) {
    return path.mid(LastSeparator(path) + 1);
}

QString GetFileTitle(const QString& path) {
    return RemoveFileExtension(GetFileNamePart(path));
}

QString RemoveFileExtension(const QString& name) {
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (IsSeparator(name.at(i)))
            return name;
        if (name.at(i) == QLatin1Char('.'))
            return name.left(i);
    }
    return name;
}

QString GetFolderPart(const QString& path, bool addSlash) {
    if (path.isEmpty())
        return QString();
    const qsizetype at = LastSeparator(path);
    const QString folder = at < 0 ? QString() : path.left(at);
    return addSlash ? folder + QLatin1Char('\\') : folder;
}

QString GetFileExtension(const QString& path) {
    const QString name = GetFileNamePart(path);
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

QString QuotePathIfNeeded(QString& path) {
    path = path.trimmed();
    if (path.contains(QLatin1Char(' ')) && !path.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + path + QLatin1Char('"');
    return path;
}

QString GetShortPath(const QString& path) {
    return QFileInfo::exists(path) ? path : QString();
}

QString MapDriveToUNC(const QString& path) {
    return path;
}

namespace {

// The critical box of a system without a temporary folder; "" to return.
QString NoTempFolder(int error) {
    Prompter::current().message(QStringLiteral("Error getting a temporary file name :") +
                                    QString::number(ErrorNumberFromErrno(error)),
                                PromptIcon::Critical, PromptButtons::Ok, AppInfo::Title);
    return QString();
}

} // namespace

QString MakeTempFileName(const QString& folder, const QString& extension) {
    QString dir = folder.trimmed();
    if (dir.isEmpty()) {
        if (!TolvaneHome::ensure())
            return NoTempFolder(errno);
        dir = TolvaneHome::tempDir();
    }
    // A folder the caller names that cannot be used fails quietly.
    if (!QFileInfo(dir).isDir())
        return QString();

    const QString prefix = AppInfo::Title.toUpper().remove(QLatin1Char(' ')).left(3);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name =
            QDir(dir).filePath(prefix +
                               QString::number(QRandomGenerator::global()->bounded(0x10000), 16)
                                   .toUpper()
                                   .rightJustified(4, QLatin1Char('0')) +
                               QLatin1Char('.') + extension);
        if (!QFileInfo::exists(name))
            return name;
    }
    return QString();
}

namespace {

// The box of a folder that could not be made.
struct FolderFailure {
    QString text;
    PromptIcon icon = PromptIcon::None;
};

// Makes the folder path; the box its failure shows, nullopt once it exists.
std::optional<FolderFailure> MakeFolderPath(const QString& path) {
    if (path.startsWith(QStringLiteral("\\\\"))) {
        // A network path: only its last level is made.
        const QString local = PathMap().toLocal(path);
        if (QFileInfo(local).isDir() || QDir().mkdir(local))
            return std::nullopt;
        return FolderFailure{QStringLiteral("You must manually create the path : ") + path,
                             PromptIcon::Information};
    }

    const QString local = PathMap().toLocal(path);
    if (QFileInfo(local).isDir())
        return std::nullopt;
    errno = 0;
    if (QDir().mkpath(local) && QFileInfo(local).isDir())
        return std::nullopt;
    const qint32 error = errno != 0 ? ErrorNumberFromErrno(errno) : ErrPathNotFound;
    return FolderFailure{
        ReportError(QStringLiteral("While Attempting to Create Directories on Destination Drive."),
                    error, true),
        PromptIcon::Exclamation};
}

} // namespace

bool CreateDirectoryPath(const QString& path, bool silent) {
    const std::optional<FolderFailure> failure = MakeFolderPath(path);
    if (failure && !silent)
        Prompter::current().message(failure->text, failure->icon, PromptButtons::Ok,
                                    AppInfo::Title);
    return !failure;
}

bool CreateDirectoryPathInSend(const QString& path, const QString& noticeKey) {
    const std::optional<FolderFailure> failure = MakeFolderPath(path);
    if (failure)
        Prompter::current().notify(failure->text, failure->icon, AppInfo::Title, noticeKey);
    return !failure;
}

FileTimes GetFileTimes(const QString& path) {
    FileTimes times;
    if (GetFileLength(path) <= 0)
        return times;
    const QFileInfo info(path);
    times.Creation = ToFileTime(info.fileTime(QFileDevice::FileBirthTime));
    times.LastWrite = ToFileTime(info.fileTime(QFileDevice::FileModificationTime));
    times.LastAccess = ToFileTime(info.fileTime(QFileDevice::FileAccessTime));
    return times;
}

QString ReadWholeFile(const QString& path) {
    // Only a regular file, and none larger than any text file read whole
    // (a schedule file) would be: a pipe or device there gives no end.
    constexpr qint64 kLimit = 16 * 1024 * 1024;
    QByteArray bytes;
    if (path.isEmpty() || ReadRegularFile(path, kLimit, bytes) != RegularFileRead::Read)
        return QString();
    const QString text = Cp1252::decode(bytes);
    if (text.count(QLatin1Char(' ')) == text.size())
        return QString();
    return text;
}

QString ReadLineLF(QIODevice* file) {
    if (!file || !file->isReadable() || file->atEnd())
        return QString();
    QByteArray line;
    char c = 0;
    while (file->getChar(&c)) {
        if (c == '\n')
            break;
        if (c != '\r')
            line.append(c);
    }
    return Cp1252::decode(line);
}

qint32 OpenRegularFileError(QFile& file, QIODevice::OpenMode mode, RegularFileCreate create) {
    errno = 0;
    switch (OpenRegularFile(file, mode, create)) {
    case RegularFileOpen::Opened:
        return 0;
    case RegularFileOpen::Missing:
        return ErrFileNotFound;
    case RegularFileOpen::NotRegular:
        return ErrPathFileAccess;
    case RegularFileOpen::Failed:
        break;
    }
    const qint32 fromErrno = ErrorNumberFromErrno(errno);
    return fromErrno != 0 ? fromErrno : ErrorNumberFromFile(file);
}

qint32 CopyFileContents(const QString& source, const QString& destination) {
    if (GetFileLength(source) <= 0)
        return 0;
    return CopyRegularFile(source, destination);
}

qint32 ShellFileOperation(const QString& source, const QString& target,
                          const QString& progressTitle, bool move, bool confirm) {
    const QFileInfo from(source);
    if (!from.exists())
        return ErrFileNotFound;
    // Regular files only, checked before anything is made or replaced.
    const std::optional<qint64> files = FilesToCopy(source);
    if (!files)
        return ErrPathFileAccess;
    // A target folder receives the source under its own name.
    QString to = target;
    if (QFileInfo(target).isDir() && !from.isDir())
        to = QDir(target).filePath(from.fileName());
    // Onto itself (another spelling, a link, its own folder): removing the
    // target first would remove the source.
    std::error_code sameError;
    if (std::filesystem::equivalent(QFile::encodeName(source).toStdString(),
                                    QFile::encodeName(to).toStdString(), sameError)) {
        Prompter::current().message(
            (move ? QStringLiteral("Cannot move '") : QStringLiteral("Cannot copy '")) +
                from.fileName() + QStringLiteral("' onto itself."),
            PromptIcon::Exclamation, PromptButtons::Ok, progressTitle);
        return ErrPathFileAccess;
    }
    if (!MakeTargetFolder(QFileInfo(to).absolutePath(), progressTitle, confirm))
        return ErrPathNotFound;
    if (QFileInfo::exists(to)) {
        if (confirm &&
            Prompter::current().message(QStringLiteral("Replace '") + to + QStringLiteral("'?"),
                                        PromptIcon::Question, PromptButtons::YesNo,
                                        progressTitle) != PromptAnswer::Yes)
            return ErrFileExists;
        if (QFileInfo(to).isDir() ? !QDir(to).removeRecursively() : !QFile::remove(to))
            return ErrPermissionDenied;
    }
    // One progress window under the title for the whole operation.
    const std::unique_ptr<ProgressWindow> progress = Prompter::current().progress(progressTitle);
    const qint64 total = *files;
    qint64 done = 0;
    progress->setProgress(done, total);
    if (move && QFile::rename(source, to)) {
        progress->setProgress(total, total);
        return 0;
    }
    if (const qint32 error =
            CopyRecursively(source, to, [&] { progress->setProgress(++done, total); }))
        return error;
    if (move && !(from.isDir() ? QDir(source).removeRecursively() : QFile::remove(source)))
        return ErrPermissionDenied;
    return 0;
}

QString GetWindowsFolder() {
    return TolvaneHome::windowsDir();
}

QString GetSystemFolder() {
    return QDir(TolvaneHome::windowsDir()).filePath(QStringLiteral("system"));
}

QString ErrorDescription(qint32 errorNumber) {
    switch (errorNumber) {
    case ErrBadFileName:
        return QStringLiteral("Bad file name or number");
    case ErrFileNotFound:
        return QStringLiteral("File not found");
    case ErrDeviceIO:
        return QStringLiteral("Device I/O error");
    case ErrFileExists:
        return QStringLiteral("File already exists");
    case ErrDiskFull:
        return QStringLiteral("Disk full");
    case ErrPermissionDenied:
        return QStringLiteral("Permission denied");
    case ErrPathFileAccess:
        return QStringLiteral("Path/File access error");
    case ErrPathNotFound:
        return QStringLiteral("Path not found");
    default:
        return QString();
    }
}

qint32 ErrorNumberFromFile(const QFileDevice& file, qint32 fallback) {
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return ErrPermissionDenied;
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
        return ErrDiskFull;
    case QFileDevice::ReadError:
        return ErrDeviceIO;
    default:
        return fallback;
    }
}

qint32 ErrorNumberFromErrno(int err) {
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
        return ErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrPermissionDenied;
    case EEXIST:
        return ErrFileExists;
    case ENOSPC:
    case EDQUOT:
        return ErrDiskFull;
    case EIO:
        return ErrDeviceIO;
    case ENAMETOOLONG:
    case EINVAL:
        return ErrBadFileName;
    default:
        return ErrPathFileAccess;
    }
}

void ReadOSVersion() {
    OSVersion = OSVersionInfo();
    const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
    OSVersion.MajorVersion = kernel.majorVersion();
    OSVersion.MinorVersion = kernel.minorVersion();
    OSVersion.BuildNumber = kernel.microVersion();
    OSVersion.PlatformId = OSPlatformLinux;
    OSVersion.ServicePack = QSysInfo::prettyProductName().left(127);
}

bool CheckForIE(bool /*showMessage*/) {
    return true;
}

QString ReportError(const QString& context, qint32 errorNumber, bool quiet) {
    // The box comes up with the normal pointer, whatever pointer the caller
    // set for its work; that pointer is back once the box has gone.
    const NormalPointer normal;
    QString report;
    if (errorNumber == 0) {
        report = QStringLiteral("There was a problem ") + context.trimmed();
    } else {
        report = QStringLiteral("There was a problem ") + context.trimmed() +
                 QStringLiteral(" and the error's description was reported as : \n\n\"") +
                 ErrorDescription(errorNumber).trimmed() + QStringLiteral("\" (") +
                 QString::number(errorNumber) + QLatin1Char(')');
    }
    if (!quiet)
        Prompter::current().message(report, PromptIcon::Exclamation, PromptButtons::Ok,
                                    AppInfo::Title);
    return report;
}

QCoro::Task<> WaitSeconds(double seconds, const CancelFlag& cancel) {
    co_await PauseFor(seconds, &cancel);
}

bool PointInRectangle(float x, float y, float centreX, float centreY, float halfSize) {
    const float left = centreX - halfSize;
    const float right = centreX + halfSize;
    const float top = centreY - halfSize;
    const float bottom = centreY + halfSize;
    return x >= left && x <= right && y >= top && y <= bottom;
}

qint64 AddressOfValue(qint64 value) {
    return value;
}

QString ScramblePassword(const QString& text, bool keepCase) {
    // Each byte's bits are exchanged in pairs (0 with 3, 1 with 2, 4 with 7,
    // 5 with 6): a permutation that is its own inverse, which leaves 0 as 0.
    QByteArray bytes = Cp1252::encode(keepCase ? text : text.toUpper());
    for (char& c : bytes) {
        const auto b = static_cast<quint8>(c);
        quint8 out = 0;
        static constexpr int kSwap[8] = {3, 2, 1, 0, 7, 6, 5, 4};
        for (int bit = 0; bit < 8; ++bit) {
            if (b & (1u << bit))
                out |= static_cast<quint8>(1u << kSwap[bit]);
        }
        c = static_cast<char>(out);
    }
    return Cp1252::decode(bytes);
}
