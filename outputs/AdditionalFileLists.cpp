#include "outputs/AdditionalFileLists.h"

#include "core/FileHelpers.h"

#include <algorithm>

namespace {

void ClearMatching(QStringList& list, const QString& name, bool checkPath) {
    for (QString& entry : list) {
        if (!entry.isEmpty() && SameFileName(entry, name, checkPath))
            entry.clear();
    }
}

} // namespace

bool SameFileName(const QString& a, const QString& b, bool checkPath) {
    if (checkPath)
        return a.toLower() == b.toLower();
    return GetFileNamePart(a).toLower() == GetFileNamePart(b).toLower();
}

bool NameListHolds(const QStringList& list, const QString& name, bool checkPath) {
    return std::any_of(list.begin(), list.end(), [&](const QString& entry) {
        return !entry.isEmpty() && SameFileName(entry, name, checkPath);
    });
}

void AdditionalFileLists::StartRun() {
    for (const QString& entry : std::as_const(m_uploadFiles)) {
        if (!entry.isEmpty())
            AddToDeleteFilesList(entry, true);
    }
    m_uploadFiles.clear();
}

void AdditionalFileLists::AddToUploadFilesList(const QString& Filename, bool CheckPath) {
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
