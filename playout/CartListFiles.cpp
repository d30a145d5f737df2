#include "playout/CartListFiles.h"

#include "core/FileHelpers.h"
#include "platform/RegularFile.h"
#include "playout/CartRecord.h"

#include <QFile>

#include <cerrno>
#include <map>
#include <memory>

namespace {

std::map<qint32, std::unique_ptr<QFile>>& Files() {
    static std::map<qint32, std::unique_ptr<QFile>> files;
    return files;
}

// A number is never handed out twice: its holder keeps it after a failed
// open or a close, and closes or reopens under it later.
qint32 NewNumber() {
    static qint32 last = 0;
    do {
        ++last;
    } while (Files().count(last));
    return last;
}

qint32 ErrorOf(const QFile& file) {
    const qint32 fromErrno = ErrorNumberFromErrno(errno);
    return fromErrno != 0 ? fromErrno : ErrorNumberFromFile(file, ErrPathFileAccess);
}

// Creates a missing file (then open as `mode` asks). What took its place
// since it was found missing is opened only when it is a regular file.
qint32 CreateFile(QFile& file, QIODevice::OpenMode mode) {
    errno = 0;
    switch (OpenRegularFile(file, mode, RegularFileCreate::WhenMissing)) {
    case RegularFileOpen::Opened:
        return 0;
    case RegularFileOpen::NotRegular:
        return ErrPathFileAccess;
    case RegularFileOpen::Missing:
    case RegularFileOpen::Failed:
        break;
    }
    return ErrorOf(file);
}

// Look-ups only read: a list file in a folder shared read-only opens too. A
// missing file is created first, which needs write access to its folder.
// Reads are unbuffered, so each one sees the file as the playout system has
// just written it.
qint32 OpenForLookups(QFile& file) {
    const QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Unbuffered;
    const qint32 error = OpenRegularFileError(file, mode);
    if (error != ErrFileNotFound)
        return error;
    // A file opened by its descriptor forgets its name: kept for the reopen.
    const QString name = file.fileName();
    if (const qint32 created = CreateFile(file, QIODevice::ReadWrite))
        return created;
    file.close();
    file.setFileName(name);
    return OpenRegularFileError(file, mode);
}

qint32 ReadAt(QFile& file, qint64 record, QByteArray& bytes) {
    if (record < 1)
        return ErrBadFileName;
    const qint64 offset = (record - 1) * CartListRecord::Size;
    if (offset + CartListRecord::Size > file.size())
        return CartListFiles::ErrInputPastEnd;
    if (!file.seek(offset))
        return ErrorNumberFromFile(file, ErrDeviceIO);
    bytes = file.read(CartListRecord::Size);
    if (bytes.size() != CartListRecord::Size)
        return ErrorNumberFromFile(file, ErrDeviceIO);
    return 0;
}

qint32 WriteAt(QFile& file, qint64 first, qint64 last, const QByteArray& bytes) {
    if (first < 1 || bytes.size() != CartListRecord::Size)
        return ErrBadFileName;
    if (!file.seek((first - 1) * CartListRecord::Size))
        return ErrorNumberFromFile(file, ErrDeviceIO);
    for (qint64 record = first; record <= last; ++record) {
        if (file.write(bytes) != bytes.size())
            return ErrorNumberFromFile(file, ErrDiskFull);
    }
    if (!file.flush())
        return ErrorNumberFromFile(file, ErrDiskFull);
    return 0;
}

qint32 WriteRecordsOf(const QString& localPath, qint64 first, qint64 last,
                      const QByteArray& bytes) {
    QFile file(localPath);
    qint32 error = OpenRegularFileError(file, QIODevice::ReadWrite);
    if (error == ErrFileNotFound)
        error = CreateFile(file, QIODevice::ReadWrite);
    return error != 0 ? error : WriteAt(file, first, last, bytes);
}

QFile* Find(qint32 fileNumber) {
    const auto it = Files().find(fileNumber);
    return it == Files().end() ? nullptr : it->second.get();
}

} // namespace

namespace CartListFiles {

qint32 open(const QString& localPath, qint32& fileNumber) {
    if (fileNumber <= 0)
        fileNumber = NewNumber();
    close(fileNumber);
    auto file = std::make_unique<QFile>(localPath);
    const qint32 error = OpenForLookups(*file);
    if (error != 0)
        return error;
    Files()[fileNumber] = std::move(file);
    return 0;
}

void close(qint32 fileNumber) {
    Files().erase(fileNumber);
}

void closeAll() {
    Files().clear();
}

bool isOpen(qint32 fileNumber) {
    return Find(fileNumber) != nullptr;
}

qint64 length(qint32 fileNumber) {
    QFile* file = Find(fileNumber);
    return file ? file->size() : -1;
}

qint32 readRecord(qint32 fileNumber, qint64 record, QByteArray& bytes) {
    QFile* file = Find(fileNumber);
    return file ? ReadAt(*file, record, bytes) : ErrBadFileName;
}

qint32 readRecordOf(const QString& localPath, qint64 record, QByteArray& bytes) {
    QFile file(localPath);
    const qint32 error = OpenRegularFileError(file, QIODevice::ReadOnly);
    return error != 0 ? error : ReadAt(file, record, bytes);
}

qint32 writeRecordOf(const QString& localPath, qint64 record, const QByteArray& bytes) {
    return WriteRecordsOf(localPath, record, record, bytes);
}

qint32 fillRecordsOf(const QString& localPath, qint64 first, qint64 last, const QByteArray& bytes) {
    return WriteRecordsOf(localPath, first, last, bytes);
}

} // namespace CartListFiles
