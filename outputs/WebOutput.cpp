#include "outputs/WebOutput.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/ProgramValues.h"
#include "core/Registry.h"
#include "outputs/FtpTransfer.h"
#include "platform/PathMap.h"

#include <algorithm>

namespace {

// Every line of a run goes to the log at this level (written as level 5).
constexpr qint32 kLogLevel = -1;
constexpr qint32 kHighestPort = 65535;
const QString kTmp = QStringLiteral(".tmp");

QString WebKey(qint16 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber) +
           QLatin1Char('\\') + OutputTypeSubkey(OutputTypeWeb);
}

bool SameName(const QString& a, const QString& b, bool checkPath) {
    if (checkPath)
        return a.toLower() == b.toLower();
    return GetFileNamePart(a).toLower() == GetFileNamePart(b).toLower();
}

bool ListHolds(const QStringList& list, const QString& name, bool checkPath) {
    return std::any_of(list.begin(), list.end(), [&](const QString& entry) {
        return !entry.isEmpty() && SameName(entry, name, checkPath);
    });
}

bool PortInRange(qint32 port) {
    return port >= 1 && port <= kHighestPort;
}

} // namespace

clsZNTWebOutput::clsZNTWebOutput() = default;

clsZNTWebOutput::~clsZNTWebOutput() = default;

bool clsZNTWebOutput::StartOutput(QObject* NewControlObject) {
    m_pageBuffer = NewControlObject;
    return true;
}

bool clsZNTWebOutput::StopOutput() {
    m_pageBuffer.clear();
    return true;
}

bool clsZNTWebOutput::PrepareOutput(clsZNTService&) {
    // The previous run's additional files become deletion candidates; this
    // run takes back every one that a page names again.
    for (const QString& entry : std::as_const(m_uploadFiles)) {
        if (!entry.isEmpty())
            AddToDeleteFilesList(entry, true);
    }
    m_uploadFiles.clear();
    CloseConnection();
    if (!OpenConnection()) {
        m_status = OutputStatusFTPProblem;
        return false;
    }
    return true;
}

bool clsZNTWebOutput::UpdateOutput(clsZNTService& ParentService) {
    if (m_files.empty()) {
        m_status = OutputStatusSourceFileProblem;
        return false;
    }
    if (!IsConnected()) {
        m_status = OutputStatusFTPProblem;
        return false;
    }
    m_failedUploads.clear();
    QStringList runFiles;
    const PageProcessing::RunResult run = PageProcessing::ProcessPages(
        m_files, ParentService, PageProcessing::PageBufferOf(m_pageBuffer), *this, runFiles);
    if (CopyAdditionalFiles != 0 && run.PageChosen)
        UploadAdditionalFiles();
    RenamePages();
    m_failedUploads.clear();
    return m_status == OutputStatusOK;
}

bool clsZNTWebOutput::FinishOutput(clsZNTService&) {
    if (!m_files.empty()) {
        for (const QString& entry : std::as_const(m_deleteFiles)) {
            if (!entry.isEmpty())
                DeleteDestinationFile(AdditionalFileDestination(entry));
        }
    }
    // A file whose delete failed is forgotten.
    m_deleteFiles.clear();
    CloseConnection();
    return true;
}

QString clsZNTWebOutput::GetShortTypeDescription() {
    return QStringLiteral("WEB");
}

QString clsZNTWebOutput::GetStatusString(qint32& StatusColor) {
    StatusColor = StatusColorWindow;
    return OutputStatusWord(StatusColumn::Web, Status(), StatusColor);
}

QString clsZNTWebOutput::GetInformationString() {
    const qint32 count = UpdateFileCount();
    if (count == 0)
        return QStringLiteral("No files to update");
    return QStringLiteral("Update ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

qint32 clsZNTWebOutput::AddUpdateFile(FileParametersPtr NewOutput) {
    if (NewOutput)
        m_files.push_back(std::move(NewOutput));
    return UpdateFileCount();
}

void clsZNTWebOutput::RemoveUpdateFile(qint32 UpdateFileNumber) {
    if (UpdateFileNumber >= 1 && UpdateFileNumber <= UpdateFileCount())
        m_files.erase(m_files.begin() + (UpdateFileNumber - 1));
}

FileParametersPtr clsZNTWebOutput::UpdateFile(qint32 UpdateFileNumber) const {
    if (UpdateFileNumber < 1 || UpdateFileNumber > UpdateFileCount())
        return nullptr;
    return m_files[size_t(UpdateFileNumber - 1)];
}

void clsZNTWebOutput::SetUpdateFile(qint32 UpdateFileNumber, FileParametersPtr FileParms) {
    if (!FileParms)
        return;
    RemoveUpdateFile(UpdateFileNumber);
    if (UpdateFileNumber >= 1 && UpdateFileNumber <= UpdateFileCount())
        m_files.insert(m_files.begin() + (UpdateFileNumber - 1), std::move(FileParms));
    else
        m_files.push_back(std::move(FileParms));
}

bool clsZNTWebOutput::DestinationFileExists(const QString& Filename) {
    return FtpTransfer::DestinationFileExists(m_session.get(), Filename);
}

void clsZNTWebOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const QString key = WebKey(ServiceNumber);
    StoreTemplateFiles(key, OutputNumber, m_files);
    const QString number = QString::number(OutputNumber);
    const auto save = [&](const char* name, const QString& value) {
        SaveRegistryString(HKEY_LOCAL_MACHINE, key, QLatin1String(name) + number, value, QString());
    };
    save("FTPServerName", FTPServerName);
    save("FTPServerPort", QString::number(FTPServerPort));
    save("FTPUsername", FTPUsername);
    save("FTPPassword", ScramblePassword(FTPPassword, true));
    save("FTPUseProxy", QString::number(FTPUseProxy));
    save("FTPProxyName", FTPProxyName);
    save("FTPProxyPort", QString::number(FTPProxyPort));
    save("CopyAdditionalFiles", QString::number(CopyAdditionalFiles));
    save("AlwaysCopyFiles", QString::number(AlwaysCopyFiles));
}

void clsZNTWebOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const QString key = WebKey(ServiceNumber);
    const QString number = QString::number(OutputNumber);
    const auto text = [&](const char* name, const char* fallback) {
        return GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, key, QLatin1String(name) + number,
                                          QLatin1String(fallback));
    };
    const auto value = [&](const char* name, const char* fallback) {
        return LeadingNumber(text(name, fallback));
    };
    m_files = ReadTemplateFiles(key, OutputNumber);
    FTPServerName = text("FTPServerName", "");
    FTPServerPort = RoundToLong(value("FTPServerPort", "21"));
    FTPUsername = text("FTPUsername", "");
    FTPPassword = ScramblePassword(text("FTPPassword", ""), true);
    FTPUseProxy = RoundToInteger(value("FTPUseProxy", "0"));
    FTPProxyName = text("FTPProxyName", "");
    FTPProxyPort = RoundToLong(value("FTPProxyPort", "21"));
    CopyAdditionalFiles = RoundToInteger(value("CopyAdditionalFiles", "0"));
    AlwaysCopyFiles = RoundToInteger(value("AlwaysCopyFiles", "0"));
    m_status = OutputStatusOK;
}

QString clsZNTWebOutput::DeleteFileName(qint32 Index) const {
    if (Index < 1 || Index > m_deleteFiles.size())
        return QString();
    return m_deleteFiles.at(Index - 1);
}

void clsZNTWebOutput::SetDeleteFileName(qint32 Index, const QString& vNewValue) {
    if (Index >= 1 && Index <= m_deleteFiles.size())
        m_deleteFiles[Index - 1] = vNewValue;
}

void clsZNTWebOutput::AddToUploadFilesList(const QString& Filename, bool CheckPath) {
    RemoveFromDeleteFilesList(Filename, true);
    if (!ListHolds(m_uploadFiles, Filename, CheckPath))
        m_uploadFiles.append(Filename);
}

void clsZNTWebOutput::AddToDeleteFilesList(const QString& Filename, bool CheckPath) {
    if (ListHolds(m_deleteFiles, Filename, CheckPath))
        return;
    m_deleteFiles.append(QString());
    SetDeleteFileName(NumberDeleteFiles(), Filename);
}

void clsZNTWebOutput::RemoveFromDeleteFilesList(const QString& Filename, bool CheckPath) {
    for (QString& entry : m_deleteFiles) {
        if (!entry.isEmpty() && SameName(entry, Filename, CheckPath))
            entry.clear();
    }
}

void clsZNTWebOutput::PlacePage(clsFileParameters& file, const QString& savedPage) {
    Log(QStringLiteral("Uploading Temp File to ") + file.TempFilename);
    if (UploadFile(savedPage, file.TempFilename))
        return;
    Log(QStringLiteral("Problem Uploading : ") + GetLastServerResponse());
    m_status = OutputStatusDestFileProblem;
    // The page already on the server stays as it is.
    m_failedUploads.push_back(&file);
}

bool clsZNTWebOutput::KeepsSavedPages() const {
    return PreserveTempFiles;
}

void clsZNTWebOutput::Note(PageProcessing::PageStep step, const QString& detail) {
    using PageProcessing::PageStep;
    switch (step) {
    case PageStep::Processing:
        Log(QStringLiteral("Processing file - ") + detail);
        break;
    case PageStep::Chosen:
        Log(QStringLiteral("Information has changed, so must process and upload"));
        break;
    case PageStep::Loading:
        Log(QStringLiteral("Loading file - ") + detail);
        break;
    case PageStep::LoadFailed:
        Log(QStringLiteral("Error loading file - ") + detail);
        break;
    case PageStep::RestoringTags:
        Log(QStringLiteral("Checking for &lt; and &gt; tags"));
        Log(QStringLiteral("Checking for %3c and %3e tags"));
        break;
    case PageStep::Stamping:
        Log(QStringLiteral("Inserting Meta Tags if nescessary"));
        break;
    case PageStep::Expanding:
        Log(QStringLiteral("Processing Tags"));
        break;
    case PageStep::GatheringFiles:
        Log(QStringLiteral("Adding any additional files"));
        break;
    case PageStep::Saving:
        Log(QStringLiteral("Saving processed file to ") + detail);
        break;
    case PageStep::SaveFailed:
        Log(QStringLiteral("Error saving to file : ") + detail);
        break;
    case PageStep::Deleting:
        Log(QStringLiteral("Deleting the Temp File"));
        break;
    case PageStep::DeleteFailed:
        Log(QStringLiteral("Error Deleting the Temp File: ") + detail);
        break;
    }
}

bool clsZNTWebOutput::UploadFile(const QString& localPath, const QString& remoteName) {
    return FtpTransfer::UploadFile(m_session.get(), localPath, remoteName);
}

bool clsZNTWebOutput::DeleteDestinationFile(const QString& remoteName) {
    return FtpTransfer::DeleteDestinationFile(m_session.get(), remoteName);
}

bool clsZNTWebOutput::RenameDestinationFile(const QString& oldName, const QString& newName) {
    return FtpTransfer::RenameDestinationFile(m_session.get(), oldName, newName);
}

QString clsZNTWebOutput::GetLastServerResponse() const {
    return FtpTransfer::GetLastServerResponse(m_session.get());
}

FtpSessionSettings clsZNTWebOutput::SessionSettings() const {
    FtpSessionSettings settings;
    settings.server = FTPServerName;
    settings.port = quint16(FTPServerPort);
    settings.userName = FTPUsername;
    settings.password = FTPPassword;
    if (FTPUseProxy != 0)
        settings.proxy = FTPProxyName + QLatin1Char(':') + QString::number(FTPProxyPort);
    settings.passive = true;
    settings.agentName = QString::fromLatin1(kFtpAgentName);
    return settings;
}

bool clsZNTWebOutput::OpenConnection() {
    // A port outside 1..65535 would reach another port once cut to 16 bits.
    if (!PortInRange(FTPServerPort)) {
        Log(QStringLiteral("Error connecting to FTP server - port ") +
            QString::number(FTPServerPort) + QStringLiteral(" is out of range"));
        return false;
    }
    auto session = std::make_unique<FtpSession>();
    if (!session->Open(SessionSettings())) {
        Log(QStringLiteral("Error connecting to FTP server - ") +
            FtpTransfer::GetLastServerResponse(session.get()));
        return false;
    }
    m_session = std::move(session);
    return true;
}

void clsZNTWebOutput::CloseConnection() {
    if (!m_session)
        return;
    m_session->Close();
    m_session.reset();
}

void clsZNTWebOutput::UploadAdditionalFiles() {
    Log(QStringLiteral("Uploading any Additional Files"));
    QStringList marked;
    for (const QString& entry : std::as_const(m_uploadFiles)) {
        if (entry.isEmpty())
            continue;
        const QString destination = AdditionalFileDestination(entry);
        if (AlwaysCopyFiles == 0) {
            Log(QStringLiteral("Checking to see if file already uploaded : ") + destination);
            if (DestinationFileExists(destination)) {
                Log(QStringLiteral("File Exists, so no need to upload"));
                continue;
            }
        }
        const QString local = PathMap().toLocal(entry);
        Log(QStringLiteral("Uploading additional file ") + local + QStringLiteral(" to ") +
            destination + kTmp);
        if (UploadFile(local, destination + kTmp)) {
            marked << destination;
        } else {
            Log(QStringLiteral("Error uploading file - ") + GetLastServerResponse());
            m_status = OutputStatusDestFileProblem;
        }
    }
    for (const QString& destination : std::as_const(marked)) {
        Log(QStringLiteral("Renaming uploading Temp File : ") + destination + kTmp +
            QStringLiteral(" to ") + destination);
        if (!RenameDestinationFile(destination + kTmp, destination)) {
            Log(QStringLiteral("Error renaming file - ") + GetLastServerResponse());
            m_status = OutputStatusDestFileProblem;
        }
    }
}

void clsZNTWebOutput::RenamePages() {
    for (const FileParametersPtr& file : m_files) {
        if (!file->UpdateMe)
            continue;
        const bool uploadFailed = std::find(m_failedUploads.begin(), m_failedUploads.end(),
                                            file.get()) != m_failedUploads.end();
        if (!uploadFailed) {
            Log(QStringLiteral("Renaming uploaded page - ") + file->TempFilename +
                QStringLiteral(" to ") + file->FinalDestinationFileName);
            // A page not made in this run has no temporary name: the rename
            // fails at once and leaves the server as it is.
            if (!RenameDestinationFile(file->TempFilename, file->FinalDestinationFileName)) {
                Log(QStringLiteral("Error renaming file - ") + GetLastServerResponse());
                m_status = OutputStatusDestFileProblem;
            }
        }
        file->TempFilename.clear();
    }
}

QString clsZNTWebOutput::AdditionalFileDestination(const QString& entry) const {
    const QString folder = m_files.empty() ? QString() : m_files.front()->DestinationPath;
    return folder + GetFileNamePart(entry);
}

void clsZNTWebOutput::Log(const QString& text) const {
    QString line = text;
    // A server that echoes what it was sent must not put the password in the log.
    if (!FTPPassword.isEmpty())
        line.replace(FTPPassword, QStringLiteral("******"));
    WriteLog(line, kLogLevel);
}
