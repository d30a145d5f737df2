/*
 * Keeps the template pages of an output in order under numbers from 1, and answers where they and
 * their additional files are published. Add and Set turn null entries away, and the lookups by
 * name or folder count on that, dereferencing entries unchecked. The first entry has a special
 * role: its folder takes the additional files.
 */
#include "outputs/TemplateFileList.h"

#include "core/FileHelpers.h"
#include "platform/PathMap.h"

#include <algorithm>

// The pointer is borrowed from the list and stays valid only while something still holds that
// entry.
const clsFileParameters* FirstWithoutDestination(const FileParametersList& files) {
    const auto unnamed =
        std::find_if(files.begin(), files.end(), [](const FileParametersPtr& file) {
            return file->DestinationFileName().isEmpty();
        });
    return unnamed == files.end() ? nullptr : unnamed->get();
}

qint32 TemplateFileList::Add(FileParametersPtr file) {
    if (file)
        m_files.push_back(std::move(file));
    return Count();
}

void TemplateFileList::Remove(qint32 number) {
    if (number >= 1 && number <= Count())
        m_files.erase(m_files.begin() + (number - 1));
}

FileParametersPtr TemplateFileList::At(qint32 number) const {
    if (number < 1 || number > Count())
        return nullptr;
    return m_files[size_t(number - 1)];
}

void TemplateFileList::Set(qint32 number, FileParametersPtr file) {
    if (!file)
        return;
    // Count() is one lower after the removal. With 3 entries, Set(2) inserts at index 1 again,
    // while Set(3) finds 3 > 2 and appends, which is the same place.
    Remove(number);
    if (number >= 1 && number <= Count())
        m_files.insert(m_files.begin() + (number - 1), std::move(file));
    else
        m_files.push_back(std::move(file));
}

QString TemplateFileList::InformationString() const {
    const qint32 count = Count();
    if (count == 0)
        return QStringLiteral("No files to update");
    return QStringLiteral("Update ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString TemplateFileList::AdditionalFileDestination(const QString& entry) const {
    // Folder and name are joined without a separator, so DestinationPath has to bring its own.
    const QString folder = m_files.empty() ? QString() : m_files.front()->DestinationPath;
    return folder + GetFileNamePart(entry);
}

bool TemplateFileList::SharesAdditionalFileFolder(const TemplateFileList& other) const {
    return !IsEmpty() && !other.IsEmpty() &&
           m_files.front()->DestinationPath == other.m_files.front()->DestinationPath;
}

bool TemplateFileList::IsOwnPage(const QString& path) const {
    const PathMap paths;
    const QString local = paths.toLocal(path);
    for (const FileParametersPtr& file : m_files) {
        for (const QString& page : {file->DestinationFileName(), file->FinalDestinationFileName}) {
            // Empty names are skipped, or an empty path could match a page that has no name.
            if (!page.isEmpty() && paths.toLocal(page) == local)
                return true;
        }
    }
    return false;
}

void TemplateFileList::Store(const QString& key, qint16 outputNumber) const {
    StoreTemplateFiles(key, outputNumber, m_files);
}

void TemplateFileList::Read(const QString& key, qint16 outputNumber) {
    m_files = ReadTemplateFiles(key, outputNumber);
}
