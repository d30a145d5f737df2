#pragma once

#include "core/ZNTOutput.h"
#include "outputs/AdditionalFileLists.h"
#include "outputs/FileParameters.h"
#include "outputs/PageProcessing.h"
#include "outputs/TemplateFileList.h"
#include "platform/ftp/FtpSession.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The Web output: regenerates a list of template pages from the service's
// items and publishes them, with the additional files they name (pictures
// and the like), to a web server by FTP. Every page and additional file is
// uploaded under a ".tmp" name and renamed over its final name, so visitors
// never see a half-written page. One FTP login serves a whole update run: it
// is opened in PrepareOutput and closed in FinishOutput.
//
// FTP calls are coroutines that wait on the event loop, so the service (and
// its window's page buffer) may be gone after any of them. UpdateOutput
// therefore makes every page first and uploads them afterwards, touching
// nothing but its own members once the first transfer has begun; the service
// is looked at again only through a QPointer. StopOutput ends every FTP wait
// of the output at once (without QUIT): a call stopped so finishes on what it
// owns, reports nothing (no status, no log line, no mark in the service), and
// the rest of that run does nothing. The engine keeps the output alive while
// a call runs and never calls it again before that call has ended.
//
// The server folder may hold files that others put there: the output
// deletes only additional files it uploaded itself, and never a page. A
// file it could not delete (the server could not be reached) stays its own
// and is tried again in the next run.
//
// Every step of a run is written to the program log at level -1; the
// password never is.
class clsZNTWebOutput : public ZNTOutput, private PageProcessing::Steps {
public:
    QString FTPServerName;
    qint32 FTPServerPort = 21; // 1 to 65535
    QString FTPUsername;
    QString FTPPassword;
    // Non-zero: the session goes through the HTTP proxy FTPProxyName:FTPProxyPort.
    qint16 FTPUseProxy = 0;
    QString FTPProxyName;
    qint32 FTPProxyPort = 21;
    // Non-zero: the additional files the pages name are uploaded to the
    // server folder of template file 1.
    qint16 CopyAdditionalFiles = 1;
    // Non-zero: uploaded in every run; 0: only when the server has no file
    // of the name yet.
    qint16 AlwaysCopyFiles = 0;
    // The waits of the output's FTP session. The program keeps the
    // session's own limits; tests shorten them so as not to wait them out.
    FtpTimeLimits TimeLimits;

    clsZNTWebOutput();
    ~clsZNTWebOutput() override;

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

    // True when the server, on the open connection, knows a file of that name.
    QCoro::Task<bool> DestinationFileExists(QString Filename);

    void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;
    void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) override;

    // The deletion candidates, numbered from 1 ("" entries count as removed).
    qint16 NumberDeleteFiles() const { return qint16(m_additionalFiles->DeleteFiles().size()); }
    QString DeleteFileName(qint32 Index) const;
    void SetDeleteFileName(qint32 Index, const QString& vNewValue);

    // For the output that replaces `old` after an edit: when both log on to
    // the same server as the same user and upload their additional files to
    // the same folder, this one holds the old one's lists from now on, so
    // that the pictures the old one uploaded there stay this one's to delete.
    void KeepPlacedFilesOf(const clsZNTWebOutput& old);

    // The additional files of the current run, and the server names the
    // output uploaded itself; for inspection.
    QStringList UploadFilesList() const { return m_additionalFiles->UploadFiles(); }
    QStringList PlacedFilesList() const { return m_additionalFiles->PlacedFiles(); }

    // True between a successful PrepareOutput and FinishOutput.
    bool IsConnected() const { return m_session && m_session->IsOpen(); }

private:
    // PageProcessing::Steps
    qint32 CopiesAdditionalFiles() const override { return CopyAdditionalFiles; }
    void AddToUploadFilesList(const QString& Filename, bool CheckPath) override {
        m_additionalFiles->AddToUploadFilesList(Filename, CheckPath);
    }
    void AddToKeptFilesList(const QString& Filename) override {
        m_additionalFiles->AddToKeptFilesList(Filename);
    }
    void PlacePage(clsFileParameters& file, const QString& savedPage) override;
    bool KeepsSavedPages() const override;
    void Note(PageProcessing::PageStep step, const QString& detail) override;

    // The FTP members, all on the run's open connection.
    QCoro::Task<bool> UploadFile(QString localPath, QString remoteName);
    QCoro::Task<bool> DeleteDestinationFile(QString remoteName);
    QCoro::Task<bool> RenameDestinationFile(QString oldName, QString newName);
    QString GetLastServerResponse() const;

    // ParentService is used only before the log-on's wait.
    QCoro::Task<bool> OpenConnection(clsZNTService& ParentService);
    QCoro::Task<> CloseConnection();
    FtpSessionSettings SessionSettings() const;
    // The FTP server (through its proxy, if any) as this run's silent-peer
    // marks name it.
    QString PeerName() const;
    // False, logged with the cause, when an earlier output of this run
    // already waited in vain for the same server.
    bool PeerAnsweredThisRun(const clsZNTService& ParentService);
    // Marks the server as silent for the rest of the run when a time limit
    // ended `session`; `service` may have gone during the waits, and an
    // output stopped or started again since `starts` marks nothing.
    void NoteSilentPeer(const FtpSession& session, clsZNTService* service, quint64 starts) const;

    // True when the output was stopped since this run's PrepareOutput.
    bool StoppedThisRun() const;

    // The pages made in this run go up under their temporary names. These
    // stop transferring once the output is stopped (`starts` no longer
    // m_starts).
    QCoro::Task<> UploadPages(quint64 starts);
    // The end of a run: additional files, then pages, take their final names.
    QCoro::Task<> UploadAdditionalFiles(quint64 starts);
    QCoro::Task<> RenamePages(quint64 starts);

    // Writes a line of the run at level -1, the password masked.
    void Log(const QString& text) const;

    QPointer<QObject> m_pageBuffer;
    // Counts StartOutput and StopOutput calls: a call that sees it change
    // while it waits was stopped meanwhile.
    quint64 m_starts = 0;
    // m_starts when this run's PrepareOutput began; none outside a run.
    std::optional<quint64> m_runStarts;
    TemplateFileList m_files;
    // Shared with the output this one replaced, when that one uploaded to
    // the same place.
    std::shared_ptr<AdditionalFileLists> m_additionalFiles =
        std::make_shared<AdditionalFileLists>();
    // Pages made in this run, each with a private copy of its saved page,
    // waiting for their upload.
    struct MadePage {
        clsFileParameters* file;
        QString copy;
    };
    std::vector<MadePage> m_madePages;
    // Pages of this run whose upload failed; their old versions stay.
    std::vector<const clsFileParameters*> m_failedUploads;
    std::unique_ptr<FtpSession> m_session;
    // The session a call waits on outside m_session (being opened, or
    // logging off), for StopOutput to end.
    FtpSession* m_waitingSession = nullptr;
    qint32 m_status = 0;
};
