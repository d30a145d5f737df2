#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;

// A libzip source of the regular file at `localPath`, opened without waiting
// when the archive is written (libzip's own open by name would wait on a
// pipe put there); nullptr when no regular file is there now.
zip_source_t* ZipSourceOfRegularFile(zip_t* archive, const QString& localPath);

// The program's zip archive maker over libzip. Callers set its options, then
// run it; ResultCode tells how it went: 0 success, above 0 one of the zip
// result codes that ShowZipError knows, below 0 a failure without a code.
struct ZipComponent {
    // Zip result codes the maker gives.
    enum Code : qint32 {
        Ok = 0,
        Corrupt = 2,
        OutOfMemory = 4,
        InternalError = 5,
        TempFileError = 10,
        CannotRead = 11,
        NoFilesToZip = 12,
        ArchiveMissing = 13,
        CannotWrite = 14,
    };

    QString ZipFile;  // the archive's path, kept as given
    QString FileList; // the files to add: each a blank and a path, in double quotes when it holds
                      // blanks
    QString Comment;  // the archive's comment
    bool ReplaceArchive = false;   // start a new archive instead of adding to an existing one
    bool JunkFolderNames = false;  // store file names only
    bool SkipMissingFiles = false; // leave out listed files that do not exist (logged)
    bool Compress = false;         // deflate instead of storing
    qint32 CompressionLevel = 0;   // 1 fastest .. 9 smallest; 0 libzip's default

    qint32 ResultCode = 0; // of the last run; never reset

    // Adds the listed files to the archive (paths go through the playout path
    // map) and sets ResultCode.
    qint32 run();

    // The paths of a file list: double-quoted paths or blank-separated words.
    static QStringList parseFileList(const QString& list);
};

// Puts every option of the component back to its default.
void ResetZipOptions(ZipComponent& zip);

// The text of a zip result code into message (codes 2 to 21 that have one),
// shown in an exclamation box unless silent.
void ShowZipError(qint32 code, QString& message, bool silent);
