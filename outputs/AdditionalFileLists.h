#pragma once

#include <QString>
#include <QStringList>

// True when two file names match: as whole paths with checkPath, else by
// their file-name parts; letter case is ignored.
bool SameFileName(const QString& a, const QString& b, bool checkPath);
// True when a non-empty entry of the list matches the name.
bool NameListHolds(const QStringList& list, const QString& name, bool checkPath);

// Why the local file may not be copied or uploaded as an additional file;
// empty when it may. Items name these files and a controller may name any
// path, so only pictures go: a regular file (links followed) whose name, and
// whose target's name, ends in .jpg, .jpeg, .png, .gif or .bmp (any letter
// case), outside the installation root. A missing file is not refused: its
// copy fails and the output's status says so.
QString AdditionalFileRefusal(const QString& localPath);

// The additional files (pictures and the like) that the pages of a file or
// web output name: those of the current run, and the deletion candidates,
// the previous run's files that no page of this run has named again. An
// entry set to "" counts as removed.
class AdditionalFileLists {
public:
    // The start of a run: every file of the previous run becomes a deletion
    // candidate, and the run's list empties.
    void StartRun();

    // Adds a file of this run, once, and takes it off the deletion candidates.
    void AddToUploadFilesList(const QString& Filename, bool CheckPath);
    void RemoveFromUploadFilesList(const QString& Filename, bool CheckPath);
    void AddToDeleteFilesList(const QString& Filename, bool CheckPath);
    void RemoveFromDeleteFilesList(const QString& Filename, bool CheckPath);

    const QStringList& UploadFiles() const { return m_uploadFiles; }
    const QStringList& DeleteFiles() const { return m_deleteFiles; }
    QStringList& DeleteFiles() { return m_deleteFiles; }

private:
    QStringList m_uploadFiles;
    QStringList m_deleteFiles;
};
