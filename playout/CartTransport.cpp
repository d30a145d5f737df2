/*
 * Packs one cart into a zip archive. The cart's record is read first, then the files in its part
 * folder that carry its number are gathered into one string of quoted paths, along with the linked
 * audio file where there is a link. The record itself goes in as a one-record list file written to
 * a temporary folder. The zip component that runs over that string is either the caller's or one
 * made for this call.
 */
#include "playout/CartTransport.h"

#include "core/FileHelpers.h"
#include "platform/TolvaneHome.h"
#include "playout/CartChunk.h"
#include "playout/CartListFiles.h"
#include "playout/CartStore.h"
#include "playout/PlayoutPath.h"
#include "playout/ZipComponent.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

QString Quoted(const QString& path) {
    // The leading blank separates the entries once they are strung together; the trim before the
    // zip run removes the first one.
    return QStringLiteral(" \"") + path + QLatin1Char('"');
}

QString PaddedCartNumber(qint32 n) {
    return QString::number(n).rightJustified(5, QLatin1Char('0'));
}

// Whether a file of the part folder belongs to the cart whose base file name
// is `base`: the name goes on with an extension or a picture index, so the
// files of carts with longer numbers (CST100000 beside CST10000) stay out.
bool BelongsToCart(const QString& fileName, const QString& base) {
    if (!fileName.startsWith(base, Qt::CaseInsensitive))
        return false;
    if (fileName.size() == base.size())
        return true;
    const QChar next = fileName.at(base.size());
    return next == QLatin1Char('.') || next == QLatin1Char('-');
}

// What the folder scan finds. WaveName stays out of List until the scan is over, since HasLink
// decides whether it is added.
struct CartFileList {
    QString List;
    QString WaveName;
    bool HasLink = false;
};

CartFileList ListCartFiles(qint32 n) {
    CartFileList files;
    const QString partDirectory = GetCartPartDirectory(n);
    const QString base = GetFileNamePart(GetCartBaseFileName(n));
    const QDir folder(PlayoutLocalPath(partDirectory));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!BelongsToCart(name, base))
            continue;
        const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
        if (extension == QLatin1String("FLK")) {
            // With linking switched off or an empty link file this is the cart's own .WAV path, so
            // adding WaveName as well would list that file twice.
            files.List += Quoted(GetCartAudioFileName(n, false, false));
            files.List += Quoted(partDirectory + QLatin1Char('\\') + name);
            files.HasLink = true;
        } else if (extension == QLatin1String("WAV")) {
            files.WaveName = name;
        } else {
            files.List += Quoted(partDirectory + QLatin1Char('\\') + name);
        }
    }
    return files;
}

// The result is false in every case, so a caller can return it directly; message is set even when
// silent suppresses the report.
bool Fail(QString& message, const QString& text, qint32 error, bool silent) {
    message = text;
    if (!silent)
        ReportError(text, error, false);
    return false;
}

} // namespace

bool CreateCartTransportFile(qint32 n, const QString& zipPath, std::unique_ptr<ZipComponent>& zip,
                             const QString& extraFiles, bool silent, QString& message) {
    CartInfo info;
    // A cart without audio passes too, as GetCartInfo then gives 0 and the blank record. On
    // failure, message and zip stay untouched.
    if (GetCartInfo(info, n) != 0)
        return false;
    UpdateCartChunk(n);

    // Noted before zip is filled: only a component made here is released on the way out, a
    // caller's own stays alive.
    const bool ownComponent = !zip;
    if (ownComponent)
        zip = std::make_unique<ZipComponent>();

    CartFileList files = ListCartFiles(n);
    if (!extraFiles.trimmed().isEmpty())
        files.List += QLatin1Char(' ') + extraFiles.trimmed();

    // The list file lies in a private folder of its own, under the name the
    // archive entry must carry.
    TolvaneHome::ensure();
    // The folder is deleted with its contents when workFolder goes out of scope, so it must
    // outlive the zip run.
    QTemporaryDir workFolder(QDir(TolvaneHome::tempDir()).filePath(QStringLiteral("cart-XXXXXX")));
    const QString listFile = workFolder.isValid()
                                 ? workFolder.filePath(QStringLiteral("CST") + PaddedCartNumber(n) +
                                                       QStringLiteral(".LST"))
                                 : QString();
    const qint32 error = listFile.isEmpty()
                             ? ErrPathNotFound
                             : CartListFiles::writeRecordOf(
                                   listFile, 1, ConvertCartInfoToListRecord(info).toBytes());
    if (error != 0) {
        if (ownComponent)
            zip.reset();
        return Fail(message, QStringLiteral("Opening the temporary file ") + listFile, error,
                    silent);
    }
    files.List += Quoted(listFile);
    if (!files.WaveName.isEmpty() && !files.HasLink)
        files.List += Quoted(GetCartPartDirectory(n) + QLatin1Char('\\') + files.WaveName);

    ResetZipOptions(*zip);
    zip->ZipFile = zipPath.trimmed();
    zip->FileList = files.List.trimmed();
    zip->ReplaceArchive = true;
    zip->JunkFolderNames = true;
    zip->SkipMissingFiles = true;
    zip->Compress = true;
    const qint32 code = zip->run();
    bool made = true;
    // Zero is success; positive codes go to ShowZipError, negative ones to Fail with error number
    // 0.
    if (code > 0) {
        ShowZipError(code, message, silent);
        made = false;
    } else if (code < 0) {
        made = Fail(message, QStringLiteral("Creating the Transport File for cart %1").arg(n), 0,
                    silent);
    }
    if (ownComponent)
        zip.reset();
    return made;
}
