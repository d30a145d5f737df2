#pragma once

#include "outputs/FileParameters.h"

#include <QString>
#include <QtGlobal>

// The first of the files that has no destination name (settings may hold
// one; the properties dialog refuses it), or nullptr.
const clsFileParameters* FirstWithoutDestination(const FileParametersList& files);

// The template files of a file or web output, numbered from 1. Numbers
// outside the list are ignored (or give nullptr); an empty entry is never
// added.
class TemplateFileList {
public:
    // Appends a file; gives the new count.
    qint32 Add(FileParametersPtr file);
    void Remove(qint32 number);
    FileParametersPtr At(qint32 number) const;
    // Replaces entry `number` in place (appends past the end).
    void Set(qint32 number, FileParametersPtr file);
    qint32 Count() const { return qint32(m_files.size()); }
    bool IsEmpty() const { return m_files.empty(); }

    // "No files to update", "Update 1 file", "Update N files".
    QString InformationString() const;
    // Where an additional file goes: the folder of template file 1 and the
    // file-name part of the entry.
    QString AdditionalFileDestination(const QString& entry) const;
    // True when both lists have template files and their additional files
    // go to the same folder.
    bool SharesAdditionalFileFolder(const TemplateFileList& other) const;
    // True when a template file has no destination name: its page and the
    // additional files would have nowhere to go.
    bool LacksDestination() const { return FirstWithoutDestination(m_files) != nullptr; }
    // True for a name one of the pages is published under: a destination
    // name or the final name of the last run (letter case counts).
    bool IsOwnPage(const QString& path) const;

    // The whole list under `key` for output M (see StoreTemplateFiles).
    void Store(const QString& key, qint16 outputNumber) const;
    void Read(const QString& key, qint16 outputNumber);

    FileParametersList& Files() { return m_files; }
    const FileParametersList& Files() const { return m_files; }

private:
    FileParametersList m_files;
};
