#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TemplateFileList;

// True when two file names match: as whole paths with checkPath, else by
// their file-name parts. Letter case counts: local folders and FTP servers
// hold Logo.JPG and logo.jpg as two files.
bool SameFileName(const QString& a, const QString& b, bool checkPath);
// True when a non-empty entry of the list matches the name.
bool NameListHolds(const QStringList& list, const QString& name, bool checkPath);

// Whether a local file may be copied or uploaded as an additional file.
// Items name these files and a controller may name any path, so only
// pictures go: a regular file (links followed) whose name, and whose
// target's name, ends in .jpg, .jpeg, .png, .gif or .bmp (any letter case),
// outside the installation root. A missing file is refused too, and marked:
// the page still names it, so its published copy stays.
struct AdditionalFileCheck {
    QString Refusal;      // why the file may not go; empty when it may
    bool Missing = false; // there is no such file
};
AdditionalFileCheck CheckAdditionalFile(const QString& localPath);

// True when two local paths lead to one file (links and hard links
// followed); false when either does not exist.
bool IsSameLocalFile(const QString& a, const QString& b);

// One file of this run to put in place.
struct AdditionalFilePlacement {
    QString Entry;       // as the page named it
    QString Destination; // the folder of template file 1 + its file-name part
    // The destination held a file that the output had not put there: it may
    // be replaced, but it stays the site's own and is never deleted.
    bool HeldOthersFile = false;
};

// The additional files (pictures and the like) that the pages of a file or
// web output name: those of the current run, and the deletion candidates,
// the previous run's files that no page of this run has named again. An
// entry set to "" counts as removed.
//
// The destination folder may hold files of the same names that others put
// there, and a controller may name any file: so the lists also keep the
// destinations that the output copied or uploaded itself, under the exact
// names it gave them, and only those are ever deleted. A destination that
// a page of the run names is never deleted, whatever became of the file it
// came from.
//
// An output is replaced by a new object when the user edits it; when the
// new one publishes to the same place, it holds the same lists as the old
// one (the outputs hold them shared), so that what the old one placed, also
// in a run still going, stays the new one's to delete.
class AdditionalFileLists {
public:
    // The start of a run: every file of the previous run becomes a deletion
    // candidate, and the run's lists empty.
    void StartRun();

    // Adds a file of this run, once, and takes it off the deletion candidates.
    void AddToUploadFilesList(const QString& Filename, bool CheckPath);
    void RemoveFromUploadFilesList(const QString& Filename, bool CheckPath);
    void AddToDeleteFilesList(const QString& Filename, bool CheckPath);
    void RemoveFromDeleteFilesList(const QString& Filename, bool CheckPath);
    // Adds a file that a page of this run names but that may not go (it was
    // refused): nothing is put at its destination, and what the output put
    // there earlier stays its own and stays in place while a page names it.
    void AddToKeptFilesList(const QString& Filename);

    // This run's files with their destinations, one per destination: files
    // of one name from several folders land at the same place, and the first
    // of them goes there.
    QList<AdditionalFilePlacement> FilesToPlace(const TemplateFileList& files) const;
    // True when the output put a file in place at the destination itself.
    bool IsPlaced(const QString& destination) const;
    // Notes a file put in place; one that replaced a file of others is not
    // counted as the output's own.
    void NotePlaced(const AdditionalFilePlacement& placed);
    // The end of a run: the deletion candidates (with their destinations in
    // `files`' folder) that the output put in place itself, that no file of
    // this run lands at and that are none of its pages, to be deleted, each
    // destination once; each result goes to NoteDeleted. The candidates
    // empty. A run refused for a template file without a destination name
    // deletes nothing and keeps the previous run's files for the next one.
    QList<AdditionalFilePlacement> TakeFilesToDelete(const TemplateFileList& files);
    // A file of TakeFilesToDelete was deleted, and the output forgets it; or
    // it was not (the server could not be reached, the delete failed), and
    // it stays the output's own and a candidate of the next run.
    void NoteDeleted(const AdditionalFilePlacement& file, bool deleted);

    const QStringList& UploadFiles() const { return m_uploadFiles; }
    const QStringList& DeleteFiles() const { return m_deleteFiles; }
    QStringList& DeleteFiles() { return m_deleteFiles; }
    // The destinations the output put in place itself; for inspection.
    const QStringList& PlacedFiles() const { return m_placedFiles; }

private:
    QStringList m_uploadFiles;
    QStringList m_keptFiles;
    QStringList m_deleteFiles;
    QStringList m_placedFiles;
};
