#include "outputs/WebOutput.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/OutputStatusText.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/ProgramValues.h"
#include "core/SecretMask.h"
#include "core/Service.h"
#include "outputs/FtpTransfer.h"
#include "outputs/OutputSettings.h"
#include "platform/PathMap.h"
#include "platform/TolvaneHome.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryFile>

#include <algorithm>
#include <utility>

namespace {

// Every line of a run goes to the log at this level (written as level 5).
constexpr qint32 kLogLevel = -1;
constexpr qint32 kHighestPort = 65535;
const QString kTmp = QStringLiteral(".tmp");

bool PortInRange(qint32 port) {
    return port >= 1 && port <= kHighestPort;
}

// A private copy of a saved page, kept for its upload after the page
// processing has cleaned up after itself; "" when it could not be made.
QString KeepUploadCopy(const QString& savedPage) {
    QFile saved(savedPage);
    if (!saved.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = saved.readAll();
    if (saved.error() != QFileDevice::NoError)
        return QString();
    QTemporaryFile copy(TolvaneHome::tempDir() + QStringLiteral("/ZNTXXXXXX.UPL"));
    copy.setAutoRemove(false);
    if (!copy.open())
        return QString();
    if (copy.write(bytes) != bytes.size() || !copy.flush()) {
        copy.remove();
        return QString();
    }
    return copy.fileName();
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

bool clsZNTWebOutput::PrepareOutput(clsZNTService& ParentService) {
    // The previous run's additional files become deletion candidates; this
    // run takes back every one that a page names again.
    m_additionalFiles.StartRun();
    CloseConnection();
    if (!PeerAnsweredThisRun(ParentService) || !OpenConnection(ParentService)) {
        m_status = OutputStatusFTPProblem;
        return false;
    }
    return true;
}

bool clsZNTWebOutput::UpdateOutput(clsZNTService& ParentService) {
    if (m_files.IsEmpty()) {
        m_status = OutputStatusSourceFileProblem;
        return false;
    }
    if (!IsConnected() || !PeerAnsweredThisRun(ParentService)) {
        m_status = OutputStatusFTPProblem;
        return false;
    }
    const QPointer<clsZNTService> service(&ParentService);
    m_failedUploads.clear();
    m_madePages.clear();
    QStringList runFiles;
    const PageProcessing::RunResult run =
        PageProcessing::ProcessPages(m_files.Files(), ParentService,
                                     PageProcessing::PageBufferOf(m_pageBuffer), *this, runFiles);
    // From here on neither the service nor the page buffer is touched.
    UploadPages();
    if (CopyAdditionalFiles != 0 && run.PageChosen)
        UploadAdditionalFiles();
    RenamePages();
    m_failedUploads.clear();
    if (m_session)
        NoteSilentPeer(*m_session, service.data());
    return m_status == OutputStatusOK;
}

bool clsZNTWebOutput::FinishOutput(clsZNTService&) {
    // Only what this output uploaded itself goes, and never a page; a file
    // whose delete failed is forgotten.
    for (const QString& destination : m_additionalFiles.TakeFilesToDelete(m_files))
        DeleteDestinationFile(destination);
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
    return m_files.InformationString();
}

bool clsZNTWebOutput::DestinationFileExists(const QString& Filename) {
    return FtpTransfer::DestinationFileExists(m_session.get(), Filename);
}

void clsZNTWebOutput::StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeWeb, OutputNumber);
    m_files.Store(settings.Key(), OutputNumber);
    settings.SaveText("FTPServerName", FTPServerName);
    settings.SaveText("FTPServerPort", QString::number(FTPServerPort));
    settings.SaveText("FTPUsername", FTPUsername);
    settings.SaveText("FTPPassword", ScramblePassword(FTPPassword, true));
    settings.SaveText("FTPUseProxy", QString::number(FTPUseProxy));
    settings.SaveText("FTPProxyName", FTPProxyName);
    settings.SaveText("FTPProxyPort", QString::number(FTPProxyPort));
    settings.SaveText("CopyAdditionalFiles", QString::number(CopyAdditionalFiles));
    settings.SaveText("AlwaysCopyFiles", QString::number(AlwaysCopyFiles));
}

void clsZNTWebOutput::GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) {
    const OutputSettings settings(ServiceNumber, OutputTypeWeb, OutputNumber);
    m_files.Read(settings.Key(), OutputNumber);
    FTPServerName = settings.Text("FTPServerName", QString());
    FTPServerPort = RoundToLong(settings.Number("FTPServerPort", QStringLiteral("21")));
    FTPUsername = settings.Text("FTPUsername", QString());
    FTPPassword = ScramblePassword(settings.Text("FTPPassword", QString()), true);
    FTPUseProxy = RoundToInteger(settings.Number("FTPUseProxy", QStringLiteral("0")));
    FTPProxyName = settings.Text("FTPProxyName", QString());
    FTPProxyPort = RoundToLong(settings.Number("FTPProxyPort", QStringLiteral("21")));
    CopyAdditionalFiles =
        RoundToInteger(settings.Number("CopyAdditionalFiles", QStringLiteral("0")));
    AlwaysCopyFiles = RoundToInteger(settings.Number("AlwaysCopyFiles", QStringLiteral("0")));
    m_status = OutputStatusOK;
}

QString clsZNTWebOutput::DeleteFileName(qint32 Index) const {
    const QStringList& candidates = m_additionalFiles.DeleteFiles();
    if (Index < 1 || Index > candidates.size())
        return QString();
    return candidates.at(Index - 1);
}

void clsZNTWebOutput::SetDeleteFileName(qint32 Index, const QString& vNewValue) {
    QStringList& candidates = m_additionalFiles.DeleteFiles();
    if (Index >= 1 && Index <= candidates.size())
        candidates[Index - 1] = vNewValue;
}

void clsZNTWebOutput::PlacePage(clsFileParameters& file, const QString& savedPage) {
    const QString copy = KeepUploadCopy(savedPage);
    if (copy.isEmpty()) {
        Log(QStringLiteral("Error saving to file : the page could not be kept for its upload"));
        m_status = OutputStatusSourceFileProblem;
        m_failedUploads.push_back(&file);
        return;
    }
    m_madePages.push_back({&file, copy});
}

void clsZNTWebOutput::UploadPages() {
    for (const MadePage& page : std::exchange(m_madePages, {})) {
        Log(QStringLiteral("Uploading Temp File to ") + page.file->TempFilename);
        const bool uploaded = UploadFile(page.copy, page.file->TempFilename);
        QFile::remove(page.copy);
        if (uploaded)
            continue;
        Log(QStringLiteral("Problem Uploading : ") + GetLastServerResponse());
        m_status = OutputStatusDestFileProblem;
        // The page already on the server stays as it is.
        m_failedUploads.push_back(page.file);
    }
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

QString clsZNTWebOutput::PeerName() const {
    const FtpSessionSettings settings = SessionSettings();
    const QString server = settings.server + QLatin1Char(':') + QString::number(settings.port);
    return settings.proxy.isEmpty() ? server : settings.proxy + QStringLiteral(" to ") + server;
}

bool clsZNTWebOutput::PeerAnsweredThisRun(const clsZNTService& ParentService) {
    const QString cause = ParentService.SilentPeerCause(PeerName());
    if (cause.isEmpty())
        return true;
    Log(QStringLiteral("Error connecting to FTP server - ") + cause +
        QStringLiteral(" (not tried again in this update run)"));
    return false;
}

void clsZNTWebOutput::NoteSilentPeer(const FtpSession& session, clsZNTService* service) const {
    if (service && session.TimedOut())
        service->MarkSilentPeer(PeerName(), session.LastResponse());
}

bool clsZNTWebOutput::OpenConnection(clsZNTService& ParentService) {
    // A port outside 1..65535 would reach another port once cut to 16 bits.
    if (!PortInRange(FTPServerPort)) {
        Log(QStringLiteral("Error connecting to FTP server - port ") +
            QString::number(FTPServerPort) + QStringLiteral(" is out of range"));
        return false;
    }
    const QPointer<clsZNTService> service(&ParentService);
    auto session = std::make_unique<FtpSession>();
    if (!session->Open(SessionSettings())) {
        Log(QStringLiteral("Error connecting to FTP server - ") +
            FtpTransfer::GetLastServerResponse(session.get()));
        NoteSilentPeer(*session, service.data());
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
    QList<AdditionalFilePlacement> marked;
    for (AdditionalFilePlacement file : m_additionalFiles.FilesToPlace(m_files)) {
        const QString& destination = file.Destination;
        if (AlwaysCopyFiles == 0) {
            Log(QStringLiteral("Checking to see if file already uploaded : ") + destination);
            if (DestinationFileExists(destination)) {
                Log(QStringLiteral("File Exists, so no need to upload"));
                continue;
            }
        } else if (!m_additionalFiles.IsPlaced(destination)) {
            file.HeldOthersFile = DestinationFileExists(destination);
        }
        const QString local = PathMap().toLocal(file.Entry);
        Log(QStringLiteral("Uploading additional file ") + local + QStringLiteral(" to ") +
            destination + kTmp);
        // Checked again: a missing file stays on the list, and whatever has
        // appeared under its name since must pass as well.
        const QString refusal = CheckAdditionalFile(local).Refusal;
        if (refusal.isEmpty() && UploadFile(local, destination + kTmp)) {
            marked << file;
        } else {
            Log(QStringLiteral("Error uploading file - ") +
                (refusal.isEmpty() ? GetLastServerResponse() : refusal));
            m_status = OutputStatusDestFileProblem;
        }
    }
    for (const AdditionalFilePlacement& file : std::as_const(marked)) {
        const QString& destination = file.Destination;
        Log(QStringLiteral("Renaming uploading Temp File : ") + destination + kTmp +
            QStringLiteral(" to ") + destination);
        if (RenameDestinationFile(destination + kTmp, destination)) {
            m_additionalFiles.NotePlaced(file);
        } else {
            Log(QStringLiteral("Error renaming file - ") + GetLastServerResponse());
            m_status = OutputStatusDestFileProblem;
        }
    }
}

void clsZNTWebOutput::RenamePages() {
    for (const FileParametersPtr& file : m_files.Files()) {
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

void clsZNTWebOutput::Log(const QString& text) const {
    // A server that echoes what it was sent must not put the password in the log.
    WriteLog(MaskSecret(text, FTPPassword), kLogLevel);
}
