/*
 * Tracks which extra files a run names, works out where each one goes, and decides which files of
 * earlier runs may be deleted. StartRun turns the last run's entries into deletion candidates, the
 * Add methods take re-named files off them, and FilesToPlace yields the copies to make. NotePlaced
 * then records the destinations the output filled itself. TakeFilesToDelete comes last, since it
 * compares the candidates with everything the run has named, and NoteDeleted takes the result of
 * each deletion. Upload, kept and delete entries are source names, while m_placedFiles holds
 * destinations.
 */
#include "outputs/AdditionalFileLists.h"

#include "core/FileHelpers.h"
#include "outputs/TemplateFileList.h"
#include "platform/TolvaneHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// Matches are blanked, not taken out, so the other entries keep their positions. Code that walks
// these lists therefore has to skip empty entries.
void ClearMatching(QStringList& list, const QString& name, bool checkPath) {
    for (QString& entry : list) {
        if (!entry.isEmpty() && SameFileName(entry, name, checkPath))
            entry.clear();
    }
}

bool HasPictureExtension(const QString& name) {
    static const QStringList pictures = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                         QStringLiteral(".png"), QStringLiteral(".gif"),
                                         QStringLiteral(".bmp")};
    return std::any_of(pictures.begin(), pictures.end(), [&](const QString& extension) {
        return name.endsWith(extension, Qt::CaseInsensitive);
    });
}

// canonicalFilePath gives an empty string for a path that does not exist; the cleaned absolute
// path then stands in, so the comparison still has a folder to work with.
QString CanonicalOrClean(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// The added slash keeps sibling folders apart: /srv/app2/x.png starts with /srv/app but not with
// /srv/app/, so it does not lie under /srv/app.
bool LiesUnder(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

// The tests run on the link's target as well as on the given name. A link logo.png that leads to
// notes.txt passes the first extension test and fails the second. A link whose target is gone
// counts as missing, because exists() follows links.
AdditionalFileCheck CheckAdditionalFile(const QString& localPath) {
    const QFileInfo named(localPath);
    if (!named.exists())
        return {QStringLiteral("does not exist"), true};
    const QString target = named.canonicalFilePath();
    if (!QFileInfo(target).isFile())
        return {QStringLiteral("not a regular file")};
    if (!HasPictureExtension(named.fileName()) || !HasPictureExtension(target))
        return {QStringLiteral("not a picture (.jpg, .jpeg, .png, .gif, .bmp)")};
    if (LiesUnder(target, CanonicalOrClean(TolvaneHome::root())))
        return {QStringLiteral("inside the installation root")};
    return {};
}

bool IsSameLocalFile(const QString& a, const QString& b) {
    std::error_code error;
    // The overload with an error code does not throw for a missing file; the error is turned into
    // false.
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                       QFile::encodeName(b).toStdString(), error) &&
           !error;
}

bool SameFileName(const QString& a, const QString& b, bool checkPath) {
    if (checkPath)
        return a == b;
    return GetFileNamePart(a) == GetFileNamePart(b);
}

bool NameListHolds(const QStringList& list, const QString& name, bool checkPath) {
    return std::any_of(list.begin(), list.end(), [&](const QString& entry) {
        return !entry.isEmpty() && SameFileName(entry, name, checkPath);
    });
}

// Call this before the first file of a run is added, because it empties the run's lists. Whole
// paths are compared, so a/logo.png and b/logo.png become two candidates.
void AdditionalFileLists::StartRun() {
    for (const QStringList* run : {&m_uploadFiles, &m_keptFiles}) {
        for (const QString& entry : *run) {
            if (!entry.isEmpty())
                AddToDeleteFilesList(entry, true);
        }
    }
    m_uploadFiles.clear();
    m_keptFiles.clear();
}

void AdditionalFileLists::AddToUploadFilesList(const QString& Filename, bool CheckPath) {
    // The whole path is compared here even when CheckPath is false. A candidate of the same name
    // from another folder stays listed, and TakeFilesToDelete sorts it out by destination.
    RemoveFromDeleteFilesList(Filename, true);
    if (!NameListHolds(m_uploadFiles, Filename, CheckPath))
        m_uploadFiles.append(Filename);
}

void AdditionalFileLists::RemoveFromUploadFilesList(const QString& Filename, bool CheckPath) {
    ClearMatching(m_uploadFiles, Filename, CheckPath);
}

void AdditionalFileLists::AddToDeleteFilesList(const QString& Filename, bool CheckPath) {
    if (!NameListHolds(m_deleteFiles, Filename, CheckPath))
        m_deleteFiles.append(Filename);
}

void AdditionalFileLists::RemoveFromDeleteFilesList(const QString& Filename, bool CheckPath) {
    ClearMatching(m_deleteFiles, Filename, CheckPath);
}

void AdditionalFileLists::AddToKeptFilesList(const QString& Filename) {
    RemoveFromDeleteFilesList(Filename, true);
    if (!NameListHolds(m_keptFiles, Filename, true))
        m_keptFiles.append(Filename);
}

QList<AdditionalFilePlacement>
AdditionalFileLists::FilesToPlace(const TemplateFileList& files) const {
    QList<AdditionalFilePlacement> placements;
    for (const QString& entry : m_uploadFiles) {
        if (entry.isEmpty())
            continue;
        // Two entries can share a destination: a/logo.png and b/logo.png both map to logo.png in
        // the output folder. The first in list order wins and the second is left out.
        const QString destination = files.AdditionalFileDestination(entry);
        const bool taken =
            std::any_of(placements.begin(), placements.end(), [&](const auto& placement) {
                return placement.Destination == destination;
            });
        if (!taken)
            placements.append({entry, destination});
    }
    return placements;
}

bool AdditionalFileLists::IsPlaced(const QString& destination) const {
    return NameListHolds(m_placedFiles, destination, true);
}

void AdditionalFileLists::NotePlaced(const AdditionalFilePlacement& placed) {
    if (!placed.HeldOthersFile && !IsPlaced(placed.Destination))
        m_placedFiles.append(placed.Destination);
}

QList<AdditionalFilePlacement>
AdditionalFileLists::TakeFilesToDelete(const TemplateFileList& files) {
    QList<AdditionalFilePlacement> doomed;
    if (files.LacksDestination()) {
        // The refused run named nothing: the previous run's files stay, and
        // the next run decides about them.
        const QStringList candidates = std::exchange(m_deleteFiles, {});
        // The candidates are moved out first because AddToKeptFilesList edits m_deleteFiles, which
        // must not change under this loop. In the kept list they become candidates again at the
        // next StartRun.
        for (const QString& entry : candidates) {
            if (!entry.isEmpty())
                AddToKeptFilesList(entry);
        }
        return doomed;
    }
    if (!files.IsEmpty()) {
        // Every destination a page of this run names, whether its file goes
        // there or was refused.
        QStringList named;
        // Kept files count as well as uploads: a refused picture is not copied, yet the page still
        // refers to its earlier copy.
        for (const QStringList* run : {&m_uploadFiles, &m_keptFiles}) {
            for (const QString& entry : *run) {
                if (!entry.isEmpty())
                    named << files.AdditionalFileDestination(entry);
            }
        }
        for (const QString& entry : std::as_const(m_deleteFiles)) {
            if (entry.isEmpty())
                continue;
            const QString destination = files.AdditionalFileDestination(entry);
            // A file of the same name from another folder lands there in this
            // run, or the page names the name: it stays the output's own.
            if (NameListHolds(named, destination, true))
                continue;
            const bool listed = std::any_of(doomed.begin(), doomed.end(), [&](const auto& file) {
                return file.Destination == destination;
            });
            if (listed)
                continue;
            // A destination goes only if the output placed it and it is not one of its own pages.
            // Otherwise its record is dropped, so a picture name that has since become a page is
            // no longer treated as a placed picture.
            if (IsPlaced(destination) && !files.IsOwnPage(destination))
                doomed.append({entry, destination});
            else
                m_placedFiles.removeAll(destination);
        }
    }
    m_deleteFiles.clear();
    return doomed;
}

// After a failed deletion the destination stays in m_placedFiles and the entry joins the kept
// list. Both are needed for a retry: StartRun makes the entry a candidate, and IsPlaced lets it be
// deleted.
void AdditionalFileLists::NoteDeleted(const AdditionalFilePlacement& file, bool deleted) {
    if (deleted)
        m_placedFiles.removeAll(file.Destination);
    else
        AddToKeptFilesList(file.Entry);
}
