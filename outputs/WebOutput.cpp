/*
 * Publishes regenerated pages over FTP in three calls that must come in order: PrepareOutput logs
 * on, UpdateOutput makes, uploads and renames the pages, and FinishOutput deletes stale additional
 * files and logs off. Page processing calls back into PlacePage, which queues a private copy of
 * each page in m_madePages for UploadPages; failures collect in m_failedUploads, which RenamePages
 * consults. StartOutput and StopOutput raise m_starts, and a coroutine compares the count it saved
 * with the current one after a wait to learn whether it was stopped.
 */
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
#include "platform/RegularFile.h"
#include "platform/TolvaneHome.h"
#include "platform/Wait.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryFile>

#include <algorithm>
#include <utility>

namespace {

// Every line of a run goes to the log at this level (written as level 5).
constexpr qint32 kLogLevel = -1;
constexpr qint32 kHighestPort = 65535;
// Suffix for additional files only; the temporary name of a page comes from its TempFilename.
const QString kTmp = QStringLiteral(".tmp");

bool PortInRange(qint32 port) {
    return port >= 1 && port <= kHighestPort;
}

// A private copy of a saved page, kept for its upload after the page
// processing has cleaned up after itself; "" when it could not be made.
QString KeepUploadCopy(const QString& savedPage) {
    QFile saved(savedPage);
    if (OpenRegularFile(saved, QIODevice::ReadOnly) != RegularFileOpen::Opened)
        return QString();
    const QByteArray bytes = saved.readAll();
    // readAll gives whatever it got before a failure, so only error() tells a cut-off page from a
    // complete one.
    if (saved.error() != QFileDevice::NoError)
        return QString();
    QTemporaryFile copy(TolvaneHome::tempDir() + QStringLiteral("/ZNTXXXXXX.UPL"));
    // The file has to outlive this object, since UploadPages reads it later and removes it there.
    copy.setAutoRemove(false);
    if (!copy.open())
        return QString();
    // Flushing here brings a failed write to light before the name is handed out. With automatic
    // removal off, the partial file has to be removed by hand.
    if (copy.write(bytes) != bytes.size() || !copy.flush()) {
        copy.remove();
        return QString();
    }
    return copy.fileName();
}

} // namespace

clsZNTWebOutput::clsZNTWebOutput() = default;

clsZNTWebOutput::~clsZNTWebOutput() = default;

// Raising the count makes a call still waiting from before this start count as stopped: one that
// saved 4 finds 5 and ends quietly. The control is held through a QPointer, which turns null when
// the control is destroyed.
bool clsZNTWebOutput::StartOutput(QObject* NewControlObject) {
    m_pageBuffer = NewControlObject;
    ++m_starts;
    return true;
}

// The count goes up before the sessions are abandoned, so a waiting call that resumes already sees
// that it was stopped. m_session is abandoned but kept; CloseConnection takes it away later.
bool clsZNTWebOutput::StopOutput() {
    m_pageBuffer.clear();
    ++m_starts;
    // Every FTP wait of this output ends now, without QUIT; the calls that
    // waited see the count change and report nothing.
    if (m_waitingSession != nullptr)
        m_waitingSession->Abandon();
    if (m_session)
        m_session->Abandon();
    RecheckWaits(); // a send waiting on the control it let go of ends now
    return true;
}

// Gives false without touching the status when stopped, and with OutputStatusFTPProblem otherwise.
// The count and the QPointer are both taken before the first wait, because the reference
// ParentService may dangle after it.
QCoro::Task<bool> clsZNTWebOutput::PrepareOutput(clsZNTService& ParentService) {
    const QPointer<clsZNTService> service(&ParentService);
    const quint64 starts = m_starts;
    // Kept for the whole run, so that UpdateOutput and FinishOutput notice a stop that came
    // between the calls.
    m_runStarts = starts;
    // The previous run's additional files become deletion candidates; this
    // run takes back every one that a page names again.
    m_additionalFiles->StartRun();
    // A run that never reached FinishOutput leaves its session in m_session; without this step,
    // OpenConnection would replace it without a log-off.
    co_await CloseConnection();
    if (starts != m_starts)
        co_return false;
    // The service may have gone while a leftover session logged off.
    if (!service || !PeerAnsweredThisRun(*service)) {
        m_status = OutputStatusFTPProblem;
        co_return false;
    }
    const bool opened = co_await OpenConnection(*service);
    if (!opened && starts == m_starts)
        m_status = OutputStatusFTPProblem;
    co_return opened;
}

// Makes all pages first, then transfers in three passes: pages to temporary names, additional
// files, and last the page renames, so a page goes live after the pictures it names. The result is
// read from m_status, which this method never sets back to OK, so a failure stored earlier also
// gives false.
QCoro::Task<bool> clsZNTWebOutput::UpdateOutput(clsZNTService& ParentService) {
    // Stopped since this run's preparation: nothing to do, nothing to report.
    if (StoppedThisRun())
        co_return false;
    if (m_files.IsEmpty()) {
        m_status = OutputStatusSourceFileProblem;
        co_return false;
    }
    // The connection is tested first, so a run that never logged on does not log the silent server
    // a second time. The marks are looked up again because another output may have set one since
    // PrepareOutput.
    if (!IsConnected() || !PeerAnsweredThisRun(ParentService)) {
        m_status = OutputStatusFTPProblem;
        co_return false;
    }
    const QPointer<clsZNTService> service(&ParentService);
    const quint64 starts = m_starts;
    // The run's pages stay alive until it ends, whatever changes the list.
    const FileParametersList keptPages = m_files.Files();
    m_failedUploads.clear();
    m_madePages.clear();
    QStringList runFiles;
    // An ordinary call, not a coroutine: PlacePage and Note are called back before it returns, so
    // m_madePages is complete afterwards.
    const PageProcessing::RunResult run =
        PageProcessing::ProcessPages(m_files.Files(), ParentService,
                                     PageProcessing::PageBufferOf(m_pageBuffer), *this, runFiles);
    // From here on neither the service nor the page buffer is touched.
    co_await UploadPages(starts);
    if (CopyAdditionalFiles != 0 && run.PageChosen)
        co_await UploadAdditionalFiles(starts);
    // Called even after a stop, because it also clears the temporary names.
    co_await RenamePages(starts);
    m_failedUploads.clear();
    if (starts != m_starts)
        co_return false;
    // A log-on that worked can still be followed by a transfer that timed out, so the session is
    // examined once more at the end.
    if (m_session)
        NoteSilentPeer(*m_session, service.data(), starts);
    co_return m_status == OutputStatusOK;
}

// Deletes the candidates that no page took back, then logs off. The result of each delete, good or
// bad, goes to NoteDeleted. Failed deletes change neither m_status nor the return value.
QCoro::Task<bool> clsZNTWebOutput::FinishOutput(clsZNTService&) {
    // Only what this output uploaded itself goes, and never a page; a file
    // whose delete failed, as every file of a run that could not log on,
    // stays the output's own and is tried again in the next run.
    const std::shared_ptr<AdditionalFileLists> lists = m_additionalFiles;
    // Taking and noting go through one local reference, so they use the same lists even if
    // m_additionalFiles is exchanged during a wait.
    const QList<AdditionalFilePlacement> toDelete = lists->TakeFilesToDelete(m_files);
    for (const AdditionalFilePlacement& file : toDelete) {
        const bool deleted = co_await DeleteDestinationFile(file.Destination);
        if (!deleted && !StoppedThisRun())
            Log(QStringLiteral("Error deleting file - ") + file.Destination +
                QStringLiteral(", tried again in the next run - ") + GetLastServerResponse());
        lists->NoteDeleted(file, deleted);
    }
    co_await CloseConnection();
    // Outside a run StoppedThisRun answers false, whatever StartOutput and StopOutput do to the
    // count.
    m_runStarts.reset();
    co_return true;
}

// The lists are shared, not copied, so both outputs see the same entries from then on. Server
// names match in any letter case (HOST and host), user names only exactly; password and proxy are
// not compared. If either output has no template file, the folders do not match and this one keeps
// its own lists.
void clsZNTWebOutput::KeepPlacedFilesOf(const clsZNTWebOutput& old) {
    const bool samePlace = FTPServerName.compare(old.FTPServerName, Qt::CaseInsensitive) == 0 &&
                           FTPServerPort == old.FTPServerPort && FTPUsername == old.FTPUsername &&
                           m_files.SharesAdditionalFileFolder(old.m_files);
    if (&old != this && samePlace)
        m_additionalFiles = old.m_additionalFiles;
}

bool clsZNTWebOutput::StoppedThisRun() const {
    return m_runStarts && *m_runStarts != m_starts;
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

QCoro::Task<bool> clsZNTWebOutput::DestinationFileExists(QString Filename) {
    co_return co_await FtpTransfer::DestinationFileExists(m_session.get(), Filename);
}

// The password passes through ScramblePassword here and again in GetOutputInformation with the
// same flag, so the two calls have to be changed together.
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

// Absent settings take the defaults given here. For CopyAdditionalFiles this differs from the
// field's own start value: a new output has 1, one loaded without that setting gets 0. The port is
// taken as it stands; OpenConnection checks its range.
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

// Numbers count from 1, so 1 reads candidates.at(0). A number outside the list gives an empty
// string, just like an entry that counts as removed.
QString clsZNTWebOutput::DeleteFileName(qint32 Index) const {
    const QStringList& candidates = m_additionalFiles->DeleteFiles();
    if (Index < 1 || Index > candidates.size())
        return QString();
    return candidates.at(Index - 1);
}

// Writing an empty string withdraws a candidate without shifting the numbers of the others.
void clsZNTWebOutput::SetDeleteFileName(qint32 Index, const QString& vNewValue) {
    QStringList& candidates = m_additionalFiles->DeleteFiles();
    if (Index >= 1 && Index <= candidates.size())
        candidates[Index - 1] = vNewValue;
}

// Called back by page processing with a page it has saved. A page that cannot be copied goes on
// m_failedUploads, so that RenamePages leaves its published version alone.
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

QCoro::Task<> clsZNTWebOutput::UploadPages(quint64 starts) {
    // Emptying the member first gives the loop a list of its own, which nothing can change during
    // the waits.
    const std::vector<MadePage> pages = std::exchange(m_madePages, {});
    for (const MadePage& page : pages) {
        // Stopped: the local copies still go.
        if (starts != m_starts) {
            QFile::remove(page.copy);
            continue;
        }
        Log(QStringLiteral("Uploading Temp File to ") + page.file->TempFilename);
        const bool uploaded = co_await UploadFile(page.copy, page.file->TempFilename);
        // The copy goes whether or not the upload worked, since it serves this one attempt only.
        QFile::remove(page.copy);
        if (uploaded || starts != m_starts)
            continue;
        Log(QStringLiteral("Problem Uploading : ") + GetLastServerResponse());
        m_status = OutputStatusDestFileProblem;
        // The page already on the server stays as it is.
        m_failedUploads.push_back(page.file);
    }
}

// Concerns the file saved by page processing; the private copy for the upload is removed in
// UploadPages either way.
bool clsZNTWebOutput::KeepsSavedPages() const {
    return PreserveTempFiles;
}

// Turns a step into its log lines; detail is used only by the steps that have a name or an error
// to show. There is no default label, so a compiler can warn when a new step is left out.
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

// The names are taken by value, here and in the two members below, because a coroutine may outlive
// its caller's strings while it waits.
QCoro::Task<bool> clsZNTWebOutput::UploadFile(QString localPath, QString remoteName) {
    co_return co_await FtpTransfer::UploadFile(m_session.get(), localPath, remoteName);
}

QCoro::Task<bool> clsZNTWebOutput::DeleteDestinationFile(QString remoteName) {
    co_return co_await FtpTransfer::DeleteDestinationFile(m_session.get(), remoteName);
}

QCoro::Task<bool> clsZNTWebOutput::RenameDestinationFile(QString oldName, QString newName) {
    co_return co_await FtpTransfer::RenameDestinationFile(m_session.get(), oldName, newName);
}

QString clsZNTWebOutput::GetLastServerResponse() const {
    return FtpTransfer::GetLastServerResponse(m_session.get());
}

// The port is cut to 16 bits, so 65557 would become 21. OpenConnection therefore tests the range
// before it opens a session with these settings.
FtpSessionSettings clsZNTWebOutput::SessionSettings() const {
    FtpSessionSettings settings;
    settings.server = FTPServerName;
    settings.port = quint16(FTPServerPort);
    settings.userName = FTPUsername;
    settings.password = FTPPassword;
    // The proxy text stays empty when none is used, which PeerName relies on to tell the two cases
    // apart.
    if (FTPUseProxy != 0)
        settings.proxy = FTPProxyName + QLatin1Char(':') + QString::number(FTPProxyPort);
    settings.passive = true;
    settings.agentName = QString::fromLatin1(kFtpAgentName);
    settings.limits = TimeLimits;
    return settings;
}

// Through a proxy the name covers both ends, as in "proxy:8080 to host:21", so a mark for that
// route does not apply to a direct connection to the same server.
QString clsZNTWebOutput::PeerName() const {
    const FtpSessionSettings settings = SessionSettings();
    const QString server = settings.server + QLatin1Char(':') + QString::number(settings.port);
    return settings.proxy.isEmpty() ? server : settings.proxy + QStringLiteral(" to ") + server;
}

// Marks are looked up by output type and peer name, so Web outputs with the same server, port and
// proxy share them.
bool clsZNTWebOutput::PeerAnsweredThisRun(const clsZNTService& ParentService) {
    const QString cause = ParentService.SilentPeerCause(OutputTypeWeb, PeerName());
    if (cause.isEmpty())
        return true;
    Log(QStringLiteral("Error connecting to FTP server - ") + cause +
        QStringLiteral(" (not tried again in this update run)"));
    return false;
}

// Only a time limit counts: a log-on that failed for another reason leaves the server unmarked,
// and later outputs still try it.
void clsZNTWebOutput::NoteSilentPeer(const FtpSession& session, clsZNTService* service,
                                     quint64 starts) const {
    if (service && starts == m_starts && session.TimedOut())
        service->MarkSilentPeer(OutputTypeWeb, PeerName(), session.LastResponse());
}

// The new session stays in a local variable until the log-on has worked, so m_session never
// receives one that failed. Meanwhile m_waitingSession shows it to StopOutput.
QCoro::Task<bool> clsZNTWebOutput::OpenConnection(clsZNTService& ParentService) {
    // A port outside 1..65535 would reach another port once cut to 16 bits.
    if (!PortInRange(FTPServerPort)) {
        Log(QStringLiteral("Error connecting to FTP server - port ") +
            QString::number(FTPServerPort) + QStringLiteral(" is out of range"));
        co_return false;
    }
    const QPointer<clsZNTService> service(&ParentService);
    const quint64 starts = m_starts;
    auto session = std::make_unique<FtpSession>();
    m_waitingSession = session.get();
    const bool opened = co_await session->Open(SessionSettings());
    // Cleared before the returns below, since the session dies with this call unless m_session
    // takes it, and StopOutput would then follow a dangling pointer.
    m_waitingSession = nullptr;
    // Stopped meanwhile: its wait has ended, and nothing is reported.
    if (starts != m_starts)
        co_return false;
    if (!opened) {
        Log(QStringLiteral("Error connecting to FTP server - ") +
            FtpTransfer::GetLastServerResponse(session.get()));
        NoteSilentPeer(*session, service.data(), starts);
        co_return false;
    }
    m_session = std::move(session);
    co_return true;
}

QCoro::Task<> clsZNTWebOutput::CloseConnection() {
    if (!m_session)
        co_return;
    // Let go of first, so that nothing uses the session while it logs off.
    const std::unique_ptr<FtpSession> session = std::move(m_session);
    // Logging off waits too, and m_session is already empty, so this pointer is the only way for
    // StopOutput to reach the session.
    m_waitingSession = session.get();
    co_await session->Close();
    m_waitingSession = nullptr;
}

// Works in two passes: pic.gif first goes up as pic.gif.tmp, and the renames begin only after the
// last upload. A failed file sets m_status but does not hold up the others. The count is compared
// after each wait, because a stopped run must leave the status and the lists alone.
QCoro::Task<> clsZNTWebOutput::UploadAdditionalFiles(quint64 starts) {
    Log(QStringLiteral("Uploading any Additional Files"));
    QList<AdditionalFilePlacement> marked;
    const QList<AdditionalFilePlacement> placements = m_additionalFiles->FilesToPlace(m_files);
    // Taken by value, because HeldOthersFile is filled in below and travels with the entry to
    // NotePlaced.
    for (AdditionalFilePlacement file : placements) {
        if (starts != m_starts)
            co_return;
        const QString destination = file.Destination;
        // With AlwaysCopyFiles at 0, a file the server already has under this name is left alone,
        // whoever put it there.
        if (AlwaysCopyFiles == 0) {
            Log(QStringLiteral("Checking to see if file already uploaded : ") + destination);
            const bool exists = co_await DestinationFileExists(destination);
            if (starts != m_starts)
                co_return;
            if (exists) {
                Log(QStringLiteral("File Exists, so no need to upload"));
                continue;
            }
        } else if (!m_additionalFiles->IsPlaced(destination)) {
            // This output has not placed the name yet, so it asks now whether a file is already
            // there. After the rename the answer could no longer be found out, as the new file has
            // taken that place.
            const bool heldOthers = co_await DestinationFileExists(destination);
            file.HeldOthersFile = heldOthers;
        }
        const QString local = PathMap().toLocal(file.Entry);
        Log(QStringLiteral("Uploading additional file ") + local + QStringLiteral(" to ") +
            destination + kTmp);
        // Checked again: a missing file stays on the list, and whatever has
        // appeared under its name since must pass as well.
        const QString refusal = CheckAdditionalFile(local).Refusal;
        bool uploaded = false;
        if (refusal.isEmpty())
            uploaded = co_await UploadFile(local, destination + kTmp);
        if (starts != m_starts)
            co_return;
        if (uploaded) {
            marked << file;
        } else {
            // A refused file was never sent, so its refusal is logged; the last server response
            // would belong to an earlier command.
            Log(QStringLiteral("Error uploading file - ") +
                (refusal.isEmpty() ? GetLastServerResponse() : refusal));
            m_status = OutputStatusDestFileProblem;
        }
    }
    for (const AdditionalFilePlacement& file : std::as_const(marked)) {
        if (starts != m_starts)
            co_return;
        const QString destination = file.Destination;
        Log(QStringLiteral("Renaming uploading Temp File : ") + destination + kTmp +
            QStringLiteral(" to ") + destination);
        const bool renamed = co_await RenameDestinationFile(destination + kTmp, destination);
        if (starts != m_starts)
            co_return;
        if (renamed) {
            // Recorded only once the final name is in place, because the output may later delete
            // what is recorded as its own.
            m_additionalFiles->NotePlaced(file);
        } else {
            Log(QStringLiteral("Error renaming file - ") + GetLastServerResponse());
            m_status = OutputStatusDestFileProblem;
        }
    }
}

// Walks a copy of the list, which also keeps the files alive through the waits. An entry without
// UpdateMe is passed over entirely; one in m_failedUploads is not renamed, so its published page
// stays, but its temporary name is still cleared.
QCoro::Task<> clsZNTWebOutput::RenamePages(quint64 starts) {
    const FileParametersList files = m_files.Files();
    for (const FileParametersPtr& file : files) {
        if (!file->UpdateMe)
            continue;
        const bool uploadFailed = std::find(m_failedUploads.begin(), m_failedUploads.end(),
                                            file.get()) != m_failedUploads.end();
        // Stopped: no page goes into place, and none keeps its temporary name.
        if (!uploadFailed && starts == m_starts) {
            Log(QStringLiteral("Renaming uploaded page - ") + file->TempFilename +
                QStringLiteral(" to ") + file->FinalDestinationFileName);
            // A page not made in this run has no temporary name: the rename
            // fails at once and leaves the server as it is.
            const bool renamed =
                co_await RenameDestinationFile(file->TempFilename, file->FinalDestinationFileName);
            if (!renamed && starts == m_starts) {
                Log(QStringLiteral("Error renaming file - ") + GetLastServerResponse());
                m_status = OutputStatusDestFileProblem;
            }
        }
        // The next run depends on this as well: a page not made then must not be renamed from a
        // name left over from this run.
        file->TempFilename.clear();
    }
}

// The log lines of this output pass through here, server responses included, so a new message has
// to use this method rather than WriteLog to be masked.
void clsZNTWebOutput::Log(const QString& text) const {
    // A server that echoes what it was sent must not put the password in the log.
    WriteLog(MaskSecret(text, FTPPassword), kLogLevel);
}
