/*
 * Builds or extends a zip archive through libzip from a text list of files, and turns libzip's
 * errors into the result codes that callers know. run() splits the list, maps each path, wraps the
 * file in a callback source and hands that to the archive. File data is read only when zip_close()
 * writes the archive at the end; until then a source is little more than a path. Once the archive
 * is open, each way out of run() closes or discards it.
 */
#include "playout/ZipComponent.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/ProgramLog.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "playout/PlayoutPath.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <cerrno>

#include <unistd.h>

namespace {

// Several libzip errors share one result code: ZIP_ER_NOZIP and ZIP_ER_CRC, for example, both give
// Corrupt (2).
qint32 CodeForLibzip(int error) {
    switch (error) {
    case ZIP_ER_OK:
        return ZipComponent::Ok;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZIPCLOSED:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA:
        return ZipComponent::Corrupt;
    case ZIP_ER_MEMORY:
        return ZipComponent::OutOfMemory;
    case ZIP_ER_INTERNAL:
    case ZIP_ER_INVAL:
        return ZipComponent::InternalError;
    case ZIP_ER_TMPOPEN:
        return ZipComponent::TempFileError;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return ZipComponent::CannotRead;
    case ZIP_ER_NOENT:
        return ZipComponent::ArchiveMissing;
    case ZIP_ER_OPEN:
    case ZIP_ER_WRITE:
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
    case ZIP_ER_REMOVE:
    case ZIP_ER_RDONLY:
    case ZIP_ER_EXISTS:
        return ZipComponent::CannotWrite;
    default:
        // Errors outside the groups above give -1, for which ShowZipError() has no text.
        return -1;
    }
}

// Needs a live archive handle, so callers take the code before zip_discard() frees it.
qint32 CodeOf(zip_t* archive) {
    return CodeForLibzip(zip_error_code_zip(zip_get_error(archive)));
}

// With junkFolders the name comes from the path as listed, otherwise from the mapped local path.
// Zip entry names are relative, so leading slashes go: "/audio/jingle.wav" is stored as
// "audio/jingle.wav".
QString EntryName(const QString& listed, const QString& local, bool junkFolders) {
    if (junkFolders)
        return GetFileNamePart(listed);
    QString name = local;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

// A file read for an archive: opened when libzip starts to read it, only as
// a regular file, and closed when it is done, so that an archive of many
// files holds one open at a time.
struct RegularFileSource {
    QString path;
    int fd = -1;
    zip_error_t error{};
};

// Records errno beside the libzip code, so it has to be called straight after the system call that
// failed.
zip_int64_t Fail(RegularFileSource& file, int zipError) {
    zip_error_set(&file.error, zipError, errno);
    return -1;
}

// libzip drives one file through this: open, reads until one returns 0, close, and at last free.
// `state` is the RegularFileSource made in ZipSourceOfRegularFile().
zip_int64_t RegularFileCallback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
    auto& file = *static_cast<RegularFileSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        file.fd = OpenRegularFileToRead(file.path);
        return file.fd < 0 ? Fail(file, ZIP_ER_OPEN) : 0;
    case ZIP_SOURCE_READ: {
        ssize_t got = -1;
        // A signal can interrupt a read before any data arrive; that is tried again instead of
        // failing the archive.
        do
            got = ::read(file.fd, data, length);
        while (got < 0 && errno == EINTR);
        return got < 0 ? Fail(file, ZIP_ER_READ) : zip_int64_t(got);
    }
    case ZIP_SOURCE_CLOSE:
        if (file.fd >= 0)
            ::close(file.fd);
        // Marks the file closed, so that the free command does not close the same descriptor
        // number again.
        file.fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        const QFileInfo info(file.path);
        stat->mtime = info.lastModified().toSecsSinceEpoch();
        // Only the modification time is declared valid. The size stays unknown, so the length
        // comes from what the reads deliver.
        stat->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&file.error, data, length);
    case ZIP_SOURCE_FREE:
        if (file.fd >= 0)
            ::close(file.fd);
        zip_error_fini(&file.error);
        delete &file;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Has to name each command handled above; the -1 ends the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&file.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

zip_source_t* ZipSourceOfRegularFile(zip_t* archive, const QString& localPath) {
    if (!IsRegularFile(localPath))
        return nullptr;
    // Belongs to the source once zip_source_function() succeeds, and is deleted by the
    // ZIP_SOURCE_FREE case.
    auto* file = new RegularFileSource{localPath};
    zip_error_init(&file->error);
    zip_source_t* source = zip_source_function(archive, RegularFileCallback, file);
    // Without a source no free command will come, so the state is released here.
    if (!source) {
        zip_error_fini(&file->error);
        delete file;
    }
    return source;
}

// Walks the list once, skipping blanks between items. The list "C:\My Audio\a.wav" b.wav gives the
// two paths C:\My Audio\a.wav and b.wav. A quote counts only at the start of an item; inside an
// unquoted word it is an ordinary character.
QStringList ZipComponent::parseFileList(const QString& list) {
    QStringList paths;
    for (qsizetype i = 0; i < list.size();) {
        if (list.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        qsizetype end;
        if (list.at(i) == QLatin1Char('"')) {
            end = list.indexOf(QLatin1Char('"'), i + 1);
            // A missing closing quote makes the rest of the list one path.
            if (end < 0)
                end = list.size();
            paths.append(list.mid(i + 1, end - i - 1));
            i = end + 1;
        } else {
            end = list.indexOf(QLatin1Char(' '), i);
            if (end < 0)
                end = list.size();
            paths.append(list.mid(i, end - i));
            i = end;
        }
    }
    // An empty pair of quotes leaves an empty path, which is dropped here.
    paths.removeAll(QString());
    return paths;
}

qint32 ZipComponent::run() {
    const QString archivePath = ZipFile.trimmed();
    const QStringList listed = parseFileList(FileList);
    int error = 0;
    const int flags = ZIP_CREATE | (ReplaceArchive ? ZIP_TRUNCATE : 0);
    // An archive is read (and replaced) only when it is a regular file.
    if (QFileInfo::exists(archivePath) && !IsRegularFile(archivePath))
        return ResultCode = CannotWrite;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), flags, &error);
    if (!archive)
        return ResultCode = CodeForLibzip(error);

    int added = 0;
    QSet<QString> names;
    for (const QString& path : listed) {
        const QString local = PlayoutLocalPath(path);
        // Only regular files: a pipe or a device counts as missing.
        zip_source_t* source = ZipSourceOfRegularFile(archive, local);
        // Unless missing files are skipped, one of them gives up the whole run; discarding leaves
        // an existing archive as it was.
        if (!source) {
            WriteLog(QStringLiteral("Zip: no such file ") + path, -1);
            if (SkipMissingFiles)
                continue;
            zip_discard(archive);
            return ResultCode = -1;
        }
        const QString name = EntryName(path, local, JunkFolderNames);
        // Case is ignored, so A.wav and a.wav cannot both go in, and with JunkFolderNames equal
        // names from different folders collide too. The first one listed wins. The refused source
        // was never handed to the archive, so it is freed here.
        if (names.contains(name.toLower())) {
            WriteLog(QStringLiteral("Zip: left out a second file named ") + name, -1);
            zip_source_free(source);
            continue;
        }
        // An entry of this name already in the archive is replaced. On success the archive owns
        // the source; on failure it is still ours to free.
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source,
                                               ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            const qint32 code = CodeOf(archive);
            zip_discard(archive);
            return ResultCode = code;
        }
        // qBound keeps the level within 0 to 9: 12 becomes 9 and -1 becomes 0.
        zip_set_file_compression(archive, zip_uint64_t(index),
                                 Compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 zip_uint32_t(qBound(0, CompressionLevel, 9)));
        names.insert(name.toLower());
        ++added;
    }
    // Reached when the list is empty or no listed file could be used. Discarding keeps an empty
    // archive from being written.
    if (added == 0) {
        zip_discard(archive);
        return ResultCode = NoFilesToZip;
    }
    // A zip comment's length field has 16 bits, so the limit is 65535, counted in UTF-8 bytes and
    // not in characters.
    if (!Comment.isEmpty())
        zip_set_archive_comment(archive, Comment.toUtf8().constData(),
                                zip_uint16_t(qMin<qsizetype>(Comment.toUtf8().size(), 0xFFFF)));
    // A failed close leaves the handle open, so it is discarded once its error has been read. A
    // failure that carries no error becomes CannotWrite, since Ok would look like success.
    if (zip_close(archive) != 0) {
        const qint32 code = CodeOf(archive);
        zip_discard(archive);
        return ResultCode = code == Ok ? CannotWrite : code;
    }
    return ResultCode = Ok;
}

void ResetZipOptions(ZipComponent& zip) {
    zip.ZipFile.clear();
    zip.FileList.clear();
    zip.Comment.clear();
    zip.ReplaceArchive = false;
    zip.JunkFolderNames = false;
    zip.SkipMissingFiles = false;
    zip.Compress = false;
    zip.CompressionLevel = 0;
}

// Code 11 sets message to its text, a line break and "The Error code was: 11". A code without a
// text, such as -1, leaves message as the caller passed it, and the box then shows that.
void ShowZipError(qint32 code, QString& message, bool silent) {
    QString text;
    switch (code) {
    case 2:
    case 3:
    case 8:
        text = QStringLiteral("The ZIP file is corrupt.  Try fixing it.");
        break;
    case 4:
        text = QStringLiteral("Out of Memory.  Try closing some applications and try again.");
        break;
    case 5:
    case 16:
    case 20:
        text = QStringLiteral("Interal Logic Error.  Please contact your supplier immediately");
        break;
    case 7:
        text = QStringLiteral("Invalid comment format.  Comments must be less than 64K in length.");
        break;
    case 10:
        text = QStringLiteral("Error accessing Temp file.");
        break;
    case 11:
        text = QStringLiteral("The ZIP file could not be read.");
        break;
    case 12:
        text = QStringLiteral("There were no valid files to ZIP!");
        break;
    case 13:
        text = QStringLiteral("The specified ZIP file does not exist.");
        break;
    case 14:
    case 15:
    case 18:
        text =
            QStringLiteral("Could not write to ZIP file.  It is either locked or the disk is full");
        break;
    case 19:
        text = QStringLiteral("The output media is invalid.  Try formating if it is a floppy disk "
                              "or run scandisk if it is a hard disk.");
        break;
    case 21:
        text = QStringLiteral("A Multi-volume ZIP was used a non-multi-volume zip.");
        break;
    default:
        break;
    }
    if (!text.isEmpty())
        message = text + QStringLiteral("\r\nThe Error code was: ") + QString::number(code);
    if (!silent)
        Prompter::current().message(message, PromptIcon::Exclamation, PromptButtons::Ok,
                                    AppInfo::Title);
}
