#pragma once

#include "core/ZNTOutput.h"
#include "outputs/AdditionalFileLists.h"
#include "outputs/FileParameters.h"
#include "outputs/PageProcessing.h"
#include "outputs/TemplateFileList.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

// The File output: regenerates a list of template pages from the service's
// items and puts them, with the additional files they name (pictures and the
// like), into folders on disk. Every page and copied file is written beside
// its destination under a ".tmp" name and renamed over the destination at the
// end of the run, so readers never see a half-written or missing file.
class clsZNTFileOutput : public ZNTOutput, private PageProcessing::Steps {
public:
    // Non-zero: the additional files the pages name are copied to the folder
    // of template file 1.
    qint16 CopyAdditionalFiles = 1;
    // Non-zero: copied in every run; 0: only when that folder has no
    // non-empty file of the name yet.
    qint16 AlwaysCopyFiles = 0;

    bool StartOutput(QObject* NewControlObject) override;
    bool StopOutput() override;
    QCoro::Task<bool> PrepareOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> UpdateOutput(clsZNTService& ParentService) override;
    QCoro::Task<bool> FinishOutput(clsZNTService& ParentService) override;

    qint32 Status() override { return m_status; }
    void SetStatus(qint32 vNewValue) override { m_status = vNewValue; }

    QString GetShortTypeDescription() override;
    QString GetStatusString(qint32& StatusColor) override;
    QString GetInformationString() override;

    // The template list, numbered from 1.
    qint32 AddUpdateFile(FileParametersPtr NewOutput) { return m_files.Add(std::move(NewOutput)); }
    void RemoveUpdateFile(qint32 UpdateFileNumber) { m_files.Remove(UpdateFileNumber); }
    FileParametersPtr UpdateFile(qint32 UpdateFileNumber) const {
        return m_files.At(UpdateFileNumber);
    }
    // Replaces entry UpdateFileNumber in place (appends past the end).
    void SetUpdateFile(qint32 UpdateFileNumber, FileParametersPtr FileParms) {
        m_files.Set(UpdateFileNumber, std::move(FileParms));
    }
    qint32 UpdateFileCount() const { return m_files.Count(); }

    void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;
    void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;

    // The additional files of the current run. With CheckPath names match
    // as whole paths, else by their file-name parts; letter case counts.
    void AddToUploadFilesList(const QString& Filename, bool CheckPath) override {
        m_additionalFiles->AddToUploadFilesList(Filename, CheckPath);
    }
    void RemoveFromUploadFilesList(const QString& Filename, bool CheckPath) {
        m_additionalFiles->RemoveFromUploadFilesList(Filename, CheckPath);
    }

    // For the output that replaces `old` after an edit: when both copy their
    // additional files to the same folder, this one holds the old one's
    // lists from now on, so that the pictures the old one copied there stay
    // this one's to delete.
    void KeepPlacedFilesOf(const clsZNTFileOutput& old);

    // The lists as they stand ("" entries count as removed), and the
    // destinations the output copied itself; for inspection.
    QStringList UploadFilesList() const { return m_additionalFiles->UploadFiles(); }
    QStringList DeleteFilesList() const { return m_additionalFiles->DeleteFiles(); }
    QStringList PlacedFilesList() const { return m_additionalFiles->PlacedFiles(); }

private:
    qint32 CopiesAdditionalFiles() const override { return CopyAdditionalFiles; }
    void AddToKeptFilesList(const QString& Filename) override {
        m_additionalFiles->AddToKeptFilesList(Filename);
    }
    void PlacePage(clsFileParameters& file, const QString& savedPage) override;

    // The end of a run: additional files, then pages, take their final names.
    void PlaceAdditionalFiles();
    void PlacePages();

    QPointer<QObject> m_pageBuffer;
    TemplateFileList m_files;
    // Shared with the output this one replaced, when that one copied to the
    // same folder.
    std::shared_ptr<AdditionalFileLists> m_additionalFiles =
        std::make_shared<AdditionalFileLists>();
    qint32 m_status = 0;
};
