/*
 * Builds a zip of log files, settings files, exported registry keys and optionally one cart, then
 * uploads it or saves it where the user chooses. The window checks its boxes, loads the generator
 * with keys and paths, and runs the job as a coroutine, because the upload is awaited on the event
 * loop. The generator reports back through signals, some with a bool that a slot sets to stop the
 * work. A job has to clear the generator, fill it, create the archive and then send or save it,
 * since both of those read the temporary file that creation leaves. Ending the job deletes the
 * temporary files and unlocks the buttons.
 */
#include "app/tools/SupportFile.h"

#include "app/tools/DatabaseInfo.h"
#include "app/tools/SupportUpload.h"
#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/NormalPointer.h"
#include "core/ProgramVersion.h"
#include "core/windows/WidgetHelpers.h"
#include "platform/Cp1252.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "platform/SettingsStore.h"
#include "platform/Wait.h"
#include "playout/CartStore.h"
#include "playout/CartTransport.h"
#include "playout/CastrelEnvironment.h"
#include "playout/PlayoutPath.h"
#include "playout/ZipComponent.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <zip.h>

#include <memory>

namespace {

const QString SupportKey = QStringLiteral("SOFTWARE\\Tolvane\\ZNT\\Support");
const QString TolvaneKey = QStringLiteral("SOFTWARE\\Tolvane");
// Value names whose values never leave the machine in a support file.
const QStringList RedactedValueNames = {QStringLiteral("Password")};
// Compared with a strict greater-than in Validate, so a cart of exactly 10000000 bytes raises no
// question and one of 10000001 bytes does.
constexpr double LargeCartBytes = 10000000.0;

// A value that can't be read comes back as a null QString, which callers see as empty. That is how
// missing details turn up in complete() and a missing upload address in SendSupportFile.
QString ReadSupportSetting(const QString& name) {
    const auto value = SettingsStore::instance().readValue(HKEY_LOCAL_MACHINE, SupportKey, name);
    return value ? Cp1252::decode(value->data) : QString();
}

void WriteSupportSetting(const QString& name, const QString& text) {
    SettingsStore::instance().writeString(HKEY_LOCAL_MACHINE, SupportKey, name, text);
}

// A Yes/No question; Yes is the default button unless the caller names No.
PromptAnswer Ask(const QString& text, PromptAnswer defaultButton = PromptAnswer::Yes) {
    // The pointer object stays in scope until the prompt has returned. The prompt may run an event
    // loop, so a caller that touches a window afterwards has to check that the window still
    // exists.
    const NormalPointer normal;
    return Prompter::current().message(text, PromptIcon::Question, PromptButtons::YesNo,
                                       AppInfo::Title, defaultButton);
}

void Exclaim(const QString& text) {
    const NormalPointer normal;
    Prompter::current().message(text, PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
}

void Inform(const QString& text) {
    const NormalPointer normal;
    Prompter::current().message(text, PromptIcon::Information, PromptButtons::Ok, AppInfo::Title);
}

// Takes a path only when its length is above 0, so an empty file is left out. AddIfExists below
// also takes empty files.
void AddIfLonger(QStringList& files, const QString& path) {
    if (GetFileLength(path) > 0)
        files.append(path);
}

void AddIfExists(QStringList& files, const QString& path) {
    if (FileExists(path))
        files.append(path);
}

// Closes a libzip archive handle that was not closed by a successful write.
struct ZipDiscard {
    // Discarding throws away the pending changes and frees the handle. Because the handle sits in
    // a unique_ptr, every early return in WriteArchive passes through here.
    void operator()(zip_t* archive) const {
        if (archive)
            zip_discard(archive);
    }
};

// Shared by the two libzip callbacks in WriteArchive: the progress callback records a wish to
// stop, and the cancel callback hands it to libzip. It lives on WriteArchive's stack, which is
// enough because the callbacks run inside zip_close.
struct ArchiveProgress {
    SupportFileGenerator* generator = nullptr;
    bool cancelled = false;
};

// Adds bytes as an entry called name. Ownership moves step by step: the copy is ours until the
// source exists, the source is ours until the entry is added, and after that the archive has both.
// Each failure branch frees just what is still ours at that point.
bool AddBuffer(zip_t* archive, const QString& name, const QByteArray& bytes) {
    // libzip frees the copy when the archive is written or discarded.
    void* copy = ::malloc(static_cast<size_t>(bytes.size()) + 1);
    // The extra byte in the allocation matters for empty input: malloc(0) may return null, which
    // would look like running out of memory. With it, an empty buffer still gives an entry of
    // length 0.
    if (!copy)
        return false;
    ::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
    zip_source_t* source =
        zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
    if (!source) {
        ::free(copy);
        return false;
    }
    // With the overwrite flag an entry of the same name is replaced instead of making the call
    // fail.
    if (zip_file_add(archive, name.toUtf8().constData(), source,
                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        // Freeing the source also frees the copy, since the source was made with its free flag set
        // to 1. A separate free here would release the memory twice.
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Personal details and customer name

QString SupportPersonalDetails::Name() const {
    return ReadSupportSetting(QStringLiteral("SenderName"));
}

QString SupportPersonalDetails::Email() const {
    return ReadSupportSetting(QStringLiteral("SenderEmail"));
}

void SupportPersonalDetails::setDetails(const QString& name, const QString& email) {
    WriteSupportSetting(QStringLiteral("SenderName"), name);
    WriteSupportSetting(QStringLiteral("SenderEmail"), email);
}

// The test CreateSupportFile makes before it starts. The name must hold something besides spaces
// and the address must contain an @, so "a@b" passes and "ab" does not. Nothing more is checked
// about the address.
bool SupportPersonalDetails::complete() const {
    return !Name().trimmed().isEmpty() && Email().contains(QLatin1Char('@'));
}

// Asks three questions in turn, each starting with the stored value. Cancelling any of them
// returns false before anything is written, so answers already given in the same round are
// dropped. True means that the three values were stored, not that they satisfy complete().
bool SupportPersonalDetails::EditDetails(bool) {
    const NormalPointer normal;
    const QString caption = QStringLiteral("Personal Details");
    const std::optional<QString> name =
        Prompter::current().input(QStringLiteral("Your name:"), caption, Name());
    if (!name)
        return false;
    const std::optional<QString> email =
        Prompter::current().input(QStringLiteral("Your e-mail address:"), caption, Email());
    if (!email)
        return false;
    const std::optional<QString> customer = Prompter::current().input(
        QStringLiteral("The station or company this Support File is for:"), caption,
        SupportCustomerName());
    if (!customer)
        return false;
    // The three land together.
    SettingsBatch batch(SettingsStore::instance());
    setDetails(name->trimmed(), email->trimmed());
    SetSupportCustomerName(customer->trimmed());
    batch.commit();
    return true;
}

QString SupportCustomerName() {
    return ReadSupportSetting(QStringLiteral("CustomerName"));
}

void SetSupportCustomerName(const QString& name) {
    WriteSupportSetting(QStringLiteral("CustomerName"), name);
}

// Trimmed on reading, so spaces around a stored address don't reach the check in SendSupportFile.
QString SupportUploadAddress() {
    return ReadSupportSetting(QStringLiteral("UploadAddress")).trimmed();
}

void SetSupportUploadAddress(const QString& address) {
    WriteSupportSetting(QStringLiteral("UploadAddress"), address);
}

// ---------------------------------------------------------------------------
// Generator

SupportFileGenerator::SupportFileGenerator(QObject* parent)
    : QObject(parent), m_uploadStop(new SupportUploadStop(this)) {
    // The chooser is a replaceable function, and this is its default. A cancelled file dialog
    // yields an empty string, which becomes nullopt so that SaveSupportFile can leave quietly.
    SaveLocationChooser = [](const QString& suggested) -> std::optional<QString> {
        const QString chosen =
            QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save Support File"), suggested,
                                         QStringLiteral("Support Files (*.zip)"));
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    };
}

// The upload is told to stop before its file is deleted. The stop object is a child of this one,
// so it still exists while this body runs and is destroyed afterwards by the QObject base.
SupportFileGenerator::~SupportFileGenerator() {
    StopUpload();
    ReleaseSupportFile();
}

void SupportFileGenerator::ClearFiles() {
    m_files.clear();
}

void SupportFileGenerator::ClearRegistryKeys() {
    m_keys.clear();
}

// Keys are exported in the order they were added, and that order gives each its entry number in
// the archive.
void SupportFileGenerator::AddRegistryKey(qint32 root, const QString& key) {
    m_keys.append({root, key});
}

void SupportFileGenerator::AddFile(const QString& path) {
    m_files.append(path);
}

QString SupportFileGenerator::InformationEntryName() {
    return QStringLiteral("SupportInformation.txt");
}

// The index counts from 0 and the names from 1, so the first key goes into Registry1.reg.
QString SupportFileGenerator::RegistryEntryName(int index) {
    return QStringLiteral("Registry%1.reg").arg(index + 1);
}

// Turns a local path into a relative name under Files/, keeping the folders so that equal file
// names from different folders stay apart. For example /srv/data/A.INI becomes
// Files/srv/data/A.INI. Leading slashes go first, then any "../" that cleanPath had to keep at the
// start of a relative path, so ../../a.txt becomes Files/a.txt.
QString SupportFileGenerator::FileEntryName(const QString& localPath) {
    QString name = QDir::cleanPath(QDir::fromNativeSeparators(localPath));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    name.replace(QStringLiteral("../"), QString());
    return QStringLiteral("Files/") + name;
}

// Builds the text of the information entry. The file list is what was asked for, taken before
// WriteArchive drops repeated or unopenable paths, so it can name more files than the archive
// holds.
QByteArray SupportFileGenerator::InformationText() const {
    QStringList lines;
    lines << Title;
    lines << QStringLiteral("Support Reference: ") + SupportReference;
    lines << QStringLiteral("Created: ") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    lines << QStringLiteral("Sender: ") + m_details.Name() + QStringLiteral(" <") +
                 m_details.Email() + QLatin1Char('>');
    lines << QString() << QStringLiteral("Reason:");
    QString reason = Reason;
    // Line ends are brought down to a bare newline before splitting, so that "a\r\nb" gives the
    // two lines a and b. The join below then puts LineEnd between all lines alike; with a carriage
    // return left in, some lines would carry two.
    reason.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines << reason.split(QLatin1Char('\n'));
    lines << QString() << QStringLiteral("Files:");
    lines << m_files;
    return Cp1252::encode(lines.join(LineEnd) + LineEnd);
}

// Fills a new archive at path and returns false with error set when that fails. Adding entries
// mostly registers them; libzip compresses and writes in zip_close, so the source files must stay
// in place until then. That is why the cart's temporary zip is deleted in EndJob and not sooner.
bool SupportFileGenerator::WriteArchive(const QString& path, QString& error) {
    int code = 0;
    // The truncate flag makes libzip ignore what the file already holds. That is needed because
    // the path comes from MakeTempFileName and may already exist as a file that is not a zip.
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        // Without an archive there is no handle to ask for the error text, so it is built from the
        // code that zip_open returned. The text has to be copied before zip_error_fini releases
        // it.
        zip_error_t zerr;
        zip_error_init_with_code(&zerr, code);
        error = QString::fromLocal8Bit(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return false;
    }
    bool ok = AddBuffer(archive.get(), InformationEntryName(), InformationText());
    for (int i = 0; ok && i < m_keys.size(); ++i) {
        const QString text = SettingsStore::instance().exportRegedit4(
            m_keys[i].first, m_keys[i].second, RedactedValueNames);
        ok = AddBuffer(archive.get(), RegistryEntryName(i), Cp1252::encode(text));
    }
    // Entries for files are added without the overwrite flag, so a second one of the same name
    // would fail and end the whole archive. The set lets the first path win and skips later ones
    // that give the same entry name.
    QSet<QString> added;
    for (const QString& file : std::as_const(m_files)) {
        if (!ok)
            break;
        const QString entry = FileEntryName(file);
        if (added.contains(entry))
            continue;
        // A file that went away since it was chosen, or that is no regular
        // file (a pipe would hold the archive's making), is skipped.
        zip_source_t* source = ZipSourceOfRegularFile(archive.get(), file);
        if (!source)
            continue;
        if (zip_file_add(archive.get(), entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            ok = false;
            break;
        }
        // Recorded only after a successful add, so a path skipped above does not block a later one
        // with the same entry name.
        added.insert(entry);
    }
    if (!ok) {
        // The text belongs to the archive, so it is copied here, before the return lets the
        // unique_ptr discard the handle.
        error = QString::fromLocal8Bit(zip_strerror(archive.get()));
        return false;
    }
    ArchiveProgress progress{this, false};
    // The 0.01 asks libzip to call back about once for each hundredth of the work. It passes a
    // fraction from 0 to 1, so 0.5 is emitted as 50 percent.
    zip_register_progress_callback_with_state(
        archive.get(), 0.01,
        [](zip_t*, double done, void* state) {
            auto* p = static_cast<ArchiveProgress*>(state);
            bool cancel = false;
            emit p->generator->CreateProgress(static_cast<float>(done * 100.0), cancel);
            // Once a slot has asked to stop, the request sticks, even if a later progress signal
            // leaves cancel false before libzip next polls the cancel callback.
            p->cancelled = p->cancelled || cancel;
        },
        nullptr, &progress);
    zip_register_cancel_callback_with_state(
        archive.get(),
        [](zip_t*, void* state) { return static_cast<ArchiveProgress*>(state)->cancelled ? 1 : 0; },
        nullptr, &progress);
    // A successful close frees the handle, so the pointer is released below without discarding it.
    // A failed close leaves the handle valid: its error can still be read, and the unique_ptr then
    // discards it. A stop asked for through the callbacks also ends here as a failure, told apart
    // by the cancelled flag.
    if (zip_close(archive.get()) < 0) {
        error = progress.cancelled ? QStringLiteral("Stopped by the user")
                                   : QString::fromLocal8Bit(zip_strerror(archive.get()));
        return false;
    }
    (void)archive.release();
    return true;
}

// Deletes the archive of an earlier run, then makes a new one in a temporary file. DetailsMissing
// comes back before CreateStarted is emitted, so the caller can ask for the details and call again
// without the window having shown any progress. Otherwise CreateStarted is followed by either
// CreateFinished or CreateFailed.
qint32 SupportFileGenerator::CreateSupportFile(bool) {
    ReleaseSupportFile();
    if (!m_details.complete())
        return DetailsMissing;
    emit CreateStarted();
    const QString path = MakeTempFileName(QString(), QStringLiteral("ZIP"));
    QString error;
    if (path.isEmpty()) {
        error = QStringLiteral("No temporary file could be made");
    } else if (WriteArchive(path, error)) {
        // Set before the signal goes out, so a slot of CreateFinished already finds the file in
        // place. From here on the generator owns the file until ReleaseSupportFile.
        m_madeFile = path;
        emit CreateFinished(path);
        return Made;
    }
    // A failed run leaves m_madeFile empty, so ReleaseSupportFile would not find this path. It has
    // to be deleted here.
    QFile::remove(path);
    emit CreateFailed(Failed, error);
    return Failed;
}

// Copies the made archive to a place the user picks. The temporary file stays, and its owner
// releases it later. No choice, or a blank one, returns without any signal; otherwise exactly one
// of SaveFinished and SaveFailed is emitted.
void SupportFileGenerator::SaveSupportFile() {
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
            .filePath(
                QStringLiteral("TolvaneSupport-%1.zip")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    const std::optional<QString> chosen =
        SaveLocationChooser ? SaveLocationChooser(suggested) : std::optional<QString>();
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    QFile source(m_madeFile);
    if (m_madeFile.isEmpty() ||
        OpenRegularFile(source, QIODevice::ReadOnly) != RegularFileOpen::Opened) {
        emit SaveFailed(*chosen, QStringLiteral("The Support File has not been made"));
        return;
    }
    // Written beside the destination and renamed into place, so a failed
    // save never leaves half a file under the chosen name.
    QSaveFile target(*chosen);
    bool ok = target.open(QIODevice::WriteOnly);
    while (ok && !source.atEnd()) {
        // Reads blocks of up to 1 MiB, so a file of 2.5 MiB takes three rounds of 1, 1 and 0.5. An
        // empty block while atEnd() is still false means that reading failed, and a short write
        // counts as a failure too.
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    if (ok)
        ok = target.commit();
    else
        target.cancelWriting();
    if (ok)
        emit SaveFinished(*chosen);
    else
        emit SaveFailed(*chosen, target.errorString());
}

// Uploads the made archive and returns a result code. The strings are taken by value because the
// coroutine outlives the call that started it, and references could dangle after the first
// suspension. Only success and SupportSendFailed are also announced by a signal; for the other
// codes the caller has to tell the user.
QCoro::Task<qint32> SupportFileGenerator::SendSupportFile(QString senderEmail,
                                                          QString customerName) {
    const QString address = SupportUploadAddress();
    // Checked before anything is emitted, so an unusable address shows neither progress nor a
    // question about size.
    if (!SupportUploadAddressUsable(address))
        co_return SupportDestinationUnreadable;
    if (m_madeFile.isEmpty() || !QFile::exists(m_madeFile)) {
        emit UploadFailed(SupportSendFailed, QStringLiteral("The Support File has not been made"));
        co_return SupportSendFailed;
    }
    // The slots of ConfirmRequest may open a message box, and the upload itself suspends. Either
    // gives the window, and this object with it, time to be destroyed, so self is tested before
    // members are used again.
    const QPointer<SupportFileGenerator> self(this);
    if (QFileInfo(m_madeFile).size() >= LargeUploadBytes) {
        bool cancel = false;
        emit ConfirmRequest(LargeFileConfirm, cancel);
        if (!self || cancel || WaitsCancelled())
            co_return SupportSendEnded;
    }
    // Clears what an earlier StopUpload left behind. It comes before UploadStarted, because a slot
    // of that signal may already ask to stop, and a later reset would lose that request.
    m_uploadStop->Reset();
    emit UploadStarted();
    // Named: GCC 12 destroys a braced temporary handed to a coroutine's
    // by-value parameter twice.
    const SupportUploadRequest request{address, m_madeFile, senderEmail, customerName,
                                       SupportReference};
    // Returning true asks the upload to stop. The lambda holds the guarded pointer and not this,
    // since it may be called after the generator is gone.
    const std::function<bool(float)> progress = [self](float percent) {
        // The window may go while the upload runs: stop it then.
        if (!self)
            return true;
        bool cancel = false;
        emit self->UploadProgress(percent, cancel);
        return cancel;
    };
    const QPointer<SupportUploadStop> stop(m_uploadStop);
    const SupportUploadOutcome outcome = co_await RunSupportUpload(request, progress, stop);
    if (!self)
        co_return SupportSendEnded;
    if (outcome.code == SupportSent)
        emit UploadFinished();
    else if (outcome.code == SupportSendFailed)
        emit UploadFailed(outcome.code, outcome.description);
    co_return outcome.code;
}

void SupportFileGenerator::StopUpload() {
    m_uploadStop->End();
}

// Deletes the made archive and forgets its path. Calling it again, or with nothing made, does
// nothing, so creation, the end of a job and the destructor can each call it.
void SupportFileGenerator::ReleaseSupportFile() {
    if (!m_madeFile.isEmpty())
        QFile::remove(m_madeFile);
    m_madeFile.clear();
}

// ---------------------------------------------------------------------------
// Files of a job

QStringList CollectSupportFiles(const SupportFileChoices& choices) {
    QStringList files;
    const QString data = CastrelDataLocation;
    if (choices.SendPlayLogs && choices.StartDate.isValid() && choices.EndDate.isValid()) {
        // Both end days are included: from the 3rd to the 5th of a month, three names are tried. A
        // start after the end runs no round at all. The validity tests above matter because an
        // invalid date would not count upwards.
        for (QDate day = choices.StartDate; day <= choices.EndDate; day = day.addDays(1))
            AddIfExists(files, PlayoutLocalPath(data + QStringLiteral("\\LOGS\\") +
                                                day.toString(QStringLiteral("yyyyMMdd")) +
                                                QStringLiteral(".PLY")));
    }
    AddIfLonger(files, PlayoutIniPath(QStringLiteral("CASTREL.INI")));
    // Everything below is found under the data folder. Without one, the folder listing would fall
    // on some unrelated directory.
    if (data.isEmpty())
        return files;
    const QString dataFolder = PlayoutLocalPath(data);
    QDir folder(dataFolder);
    for (const QFileInfo& ini : folder.entryInfoList({QStringLiteral("*.INI")}, QDir::Files,
                                                     QDir::Name | QDir::IgnoreCase))
        files.append(ini.filePath());
    AddIfExists(files, PlayoutLocalPath(data + QStringLiteral("\\terminal.lst")));
    if (choices.SendAudiowall) {
        AddIfLonger(files,
                    PlayoutLocalPath(CartPart[1].Directory + QStringLiteral("\\AUDWALL.INI")));
        if (MaintainLegacyCartList) {
            // The partitions are numbered from 1 up to and including CartPartCount, as the use of
            // CartPart[1] above shows. A partition with no list path is skipped.
            for (int p = 1; p <= CartPartCount; ++p) {
                const QString list = CartPart[p].ListFilePath.trimmed();
                if (!list.isEmpty())
                    AddIfLonger(files, PlayoutLocalPath(list));
            }
        }
    }
    if (choices.SendKWEL && !choices.KWELFileName.isEmpty())
        files.append(
            PlayoutLocalPath(data + QStringLiteral("\\Schedule\\") + choices.KWELFileName));
    return files;
}

// ---------------------------------------------------------------------------
// Window

namespace {

// Sets the object name and hands the widget back in its own type, so that creating, naming and
// storing a control fit in one statement.
template <typename T> T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

QFont FixedPitch() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Courier New is tried first and the system's fixed font stands behind it, so the text stays
    // in fixed pitch where Courier New is not installed.
    font.setFamilies({QStringLiteral("Courier New"), font.family()});
    return font;
}

} // namespace

frmSupportFile::~frmSupportFile() {
    // An upload resumes its job once more, here, while every control still
    // exists; the job then ends.
    if (bMakingFile)
        StopJob();
}

// The generator and the controls must exist before the signals are connected, and the three Update
// calls then bring the enabled states into line with the check boxes. They are needed because
// toggled fires only on a change, not for the state a box starts with.
frmSupportFile::frmSupportFile(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("frmSupportFile"));
    setWindowTitle(tr("Create Tolvane Support File"));
    SupportFileGenerator1 = new SupportFileGenerator(this);
    SupportFileGenerator1->setObjectName(QStringLiteral("SupportFileGenerator1"));
    BuildControls();
    ConnectGenerator();
    // Load: the cart box takes as many digits as the highest cart number has.
    txtCartNumber->setMaxLength(qMax(1, static_cast<int>(QString::number(NoCarts).size())));
    dtpStartDate->setDate(QDate::currentDate());
    dtpEndDate->setDate(QDate::currentDate());
    chkKWEL->setChecked(false);
    lblKWELDatabaseFName->clear();
    UpdateCartBox();
    UpdateLogDates();
    UpdateKWEL();
    HideProgress();
}

void frmSupportFile::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    fraReason = Named(new QGroupBox(tr("&Reason for sending Support File:"), this),
                      QStringLiteral("fraReason"));
    auto* reasonLayout = new QVBoxLayout(fraReason);
    txtReason = Named(new QPlainTextEdit(fraReason), QStringLiteral("txtReason"));
    txtReason->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtReason->installEventFilter(this);
    reasonLayout->addWidget(txtReason);
    layout->addWidget(fraReason);

    auto* idRow = new QHBoxLayout;
    lblSupportIDDesc =
        Named(new QLabel(tr("Tolvane Support &ID:"), this), QStringLiteral("lblSupportIDDesc"));
    lblSupportIDPrefix =
        Named(new QLabel(QStringLiteral("[TNV"), this), QStringLiteral("lblSupportIDPrefix"));
    txtSupportID = Named(new QLineEdit(this), QStringLiteral("txtSupportID"));
    txtSupportID->setMaxLength(8);
    Label1 = Named(new QLabel(QStringLiteral("]"), this), QStringLiteral("Label1"));
    // The three widgets have different types, and an initializer list needs one common type, hence
    // the casts to QWidget*. The same form is used for the other mixed lists.
    for (QWidget* w : {static_cast<QWidget*>(lblSupportIDPrefix),
                       static_cast<QWidget*>(txtSupportID), static_cast<QWidget*>(Label1)})
        w->setFont(FixedPitch());
    lblSupportIDDesc->setBuddy(txtSupportID);
    cmdMakeFile = Named(new QPushButton(tr("Make File"), this), QStringLiteral("cmdMakeFile"));
    cmdMakeFile->setDefault(true);
    cmdEditPerson =
        Named(new QPushButton(tr("Edit Personal Details"), this), QStringLiteral("cmdEditPerson"));
    idRow->addWidget(lblSupportIDDesc);
    idRow->addWidget(lblSupportIDPrefix);
    idRow->addWidget(txtSupportID);
    idRow->addWidget(Label1);
    idRow->addStretch();
    idRow->addWidget(cmdEditPerson);
    idRow->addWidget(cmdMakeFile);
    layout->addLayout(idRow);

    fraManual = Named(new QGroupBox(tr("Information to Send:"), this), QStringLiteral("fraManual"));
    auto* grid = new QGridLayout(fraManual);
    chkSendCart = Named(new QCheckBox(tr("Send Cart:"), fraManual), QStringLiteral("chkSendCart"));
    txtCartNumber = Named(new QLineEdit(fraManual), QStringLiteral("txtCartNumber"));
    chkAudiowall = Named(new QCheckBox(tr("Send Audiowall Information"), fraManual),
                         QStringLiteral("chkAudiowall"));
    chkAudiowall->setChecked(true);
    chkLogFiles =
        Named(new QCheckBox(tr("Send Play Log Files"), fraManual), QStringLiteral("chkLogFiles"));
    chkLogFiles->setChecked(true);
    lblStartDate = Named(new QLabel(tr("Start Date:"), fraManual), QStringLiteral("lblStartDate"));
    dtpStartDate = Named(new QDateEdit(fraManual), QStringLiteral("dtpStartDate"));
    lblEndDate = Named(new QLabel(tr("End Date:"), fraManual), QStringLiteral("lblEndDate"));
    dtpEndDate = Named(new QDateEdit(fraManual), QStringLiteral("dtpEndDate"));
    for (QDateEdit* picker : {dtpStartDate, dtpEndDate})
        picker->setCalendarPopup(true);
    chkKWEL =
        Named(new QCheckBox(tr("Send K-WEL Database:"), fraManual), QStringLiteral("chkKWEL"));
    cmdSelectKWELDatabase =
        Named(new QPushButton(tr("&Choose"), fraManual), QStringLiteral("cmdSelectKWELDatabase"));
    lblKWELDatabaseFName = Named(new QLabel(fraManual), QStringLiteral("lblKWELDatabaseFName"));
    lblKWELDatabaseFName->installEventFilter(this);
    lblKWELDatabaseDescription =
        Named(new QLabel(fraManual), QStringLiteral("lblKWELDatabaseDescription"));
    grid->addWidget(chkSendCart, 0, 0);
    grid->addWidget(txtCartNumber, 0, 1);
    grid->addWidget(chkAudiowall, 1, 0, 1, 2);
    grid->addWidget(chkLogFiles, 2, 0, 1, 2);
    grid->addWidget(lblStartDate, 3, 0);
    grid->addWidget(dtpStartDate, 3, 1);
    grid->addWidget(lblEndDate, 4, 0);
    grid->addWidget(dtpEndDate, 4, 1);
    grid->addWidget(chkKWEL, 5, 0);
    grid->addWidget(cmdSelectKWELDatabase, 5, 1);
    grid->addWidget(lblKWELDatabaseFName, 6, 0);
    grid->addWidget(lblKWELDatabaseDescription, 6, 1);
    // The scheduling-database group has no way yet to pick a database.
    for (QWidget* w : {static_cast<QWidget*>(chkKWEL), static_cast<QWidget*>(cmdSelectKWELDatabase),
                       static_cast<QWidget*>(lblKWELDatabaseFName),
                       static_cast<QWidget*>(lblKWELDatabaseDescription)})
        w->setVisible(false);
    layout->addWidget(fraManual);

    pnlStatus = Named(new QFrame(this), QStringLiteral("pnlStatus"));
    pnlStatus->setFrameShape(QFrame::Panel);
    pnlStatus->setFrameShadow(QFrame::Sunken);
    auto* status = new QHBoxLayout(pnlStatus);
    lblStatus = Named(new QLabel(tr("Status:"), pnlStatus), QStringLiteral("lblStatus"));
    prgProgress = Named(new QProgressBar(pnlStatus), QStringLiteral("prgProgress"));
    prgProgress->setRange(0, 100);
    cmdStop = Named(new QPushButton(tr("Stop"), pnlStatus), QStringLiteral("cmdStop"));
    status->addWidget(lblStatus, 1);
    status->addWidget(prgProgress, 1);
    status->addWidget(cmdStop);
    layout->addWidget(pnlStatus);

    // The validator lets an empty box through, because the pattern accepts zero digits. Whether a
    // number is required is left to Validate.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit* box : {txtSupportID, txtCartNumber}) {
        box->setValidator(digits);
        box->installEventFilter(this);
    }

    // The job goes on from the event loop and frees itself when it ends.
    connect(cmdMakeFile, &QPushButton::clicked, this, [this] { MakeFile(); });
    connect(cmdEditPerson, &QPushButton::clicked, this,
            [this] { SupportFileGenerator1->PersonalDetails().EditDetails(true); });
    // The button is disabled at once so that the request is made once. ShowProgress and
    // HideProgress enable it again for the next stage.
    connect(cmdStop, &QPushButton::clicked, this, [this] {
        cmdStop->setEnabled(false);
        lblStatus->setText(tr("Stopping..."));
        StopJob();
    });
    connect(chkSendCart, &QCheckBox::toggled, this, &frmSupportFile::UpdateCartBox);
    connect(chkLogFiles, &QCheckBox::toggled, this, &frmSupportFile::UpdateLogDates);
    connect(chkKWEL, &QCheckBox::toggled, this, &frmSupportFile::UpdateKWEL);
}

// These slots run directly inside the emit, as both objects belong to the same thread. The ones
// taking bool& cancel depend on that: the generator reads the value as soon as emit returns, which
// a queued connection could not provide.
void frmSupportFile::ConnectGenerator() {
    SupportFileGenerator* gen = SupportFileGenerator1;
    connect(gen, &SupportFileGenerator::CreateStarted, this,
            [this] { ShowProgress(tr("Creating...")); });
    connect(gen, &SupportFileGenerator::CreateProgress, this, [this](float percent, bool& cancel) {
        // The percentage is cut to a whole number and held within the bar's range, so 99.9 shows
        // as 99 and anything above 100 as 100.
        prgProgress->setValue(qBound(0, static_cast<int>(percent), 100));
        cancel = bStopRequested;
    });
    connect(gen, &SupportFileGenerator::CreateFinished, this, [this] { HideProgress(); });
    connect(gen, &SupportFileGenerator::CreateFailed, this,
            [this](qint32, const QString& description) {
                ReportError(QStringLiteral("creating the Support File - ") + description, 0, false);
                HideProgress();
            });
    connect(gen, &SupportFileGenerator::UploadStarted, this,
            [this] { ShowProgress(tr("Sending...")); });
    connect(gen, &SupportFileGenerator::UploadProgress, this, [this](float percent, bool& cancel) {
        prgProgress->setValue(qBound(0, static_cast<int>(percent), 100));
        cancel = bStopRequested;
    });
    connect(gen, &SupportFileGenerator::UploadFinished, this, [this] {
        HideProgress();
        Inform(QStringLiteral("Your Support File has been successfully sent to Tolvane"));
    });
    connect(
        gen, &SupportFileGenerator::UploadFailed, this, [this](qint32, const QString& description) {
            ReportError(QStringLiteral("uploading the Support File - ") + description, 0, false);
            HideProgress();
        });
    // Sets cancel only on an answer other than Yes and leaves it alone for codes it does not know,
    // so an unknown question counts as agreed.
    connect(gen, &SupportFileGenerator::ConfirmRequest, this, [](qint32 code, bool& cancel) {
        if (code != SupportFileGenerator::LargeFileConfirm)
            return;
        if (Ask(QStringLiteral("Caution - this Support File is quite large and may take some "
                               "time to send.\n\nAre you sure you want to continue?")) !=
            PromptAnswer::Yes)
            cancel = true;
    });
    connect(gen, &SupportFileGenerator::SaveFinished, this, [](const QString& path) {
        Inform(QStringLiteral("Your Support File has been successfully saved to ") + path);
    });
    connect(gen, &SupportFileGenerator::SaveFailed, this,
            [](const QString& path, const QString& description) {
                Inform(QStringLiteral("There was a problem saving the Support File to ") + path +
                       QStringLiteral(" and the Description of the error was:\n\n") + description);
            });
}

void frmSupportFile::UpdateCartBox() {
    EnableBox(txtCartNumber, chkSendCart->isChecked());
}

void frmSupportFile::UpdateLogDates() {
    const bool on = chkLogFiles->isChecked() && chkLogFiles->isEnabled();
    for (QWidget* w : {static_cast<QWidget*>(lblStartDate), static_cast<QWidget*>(dtpStartDate),
                       static_cast<QWidget*>(lblEndDate), static_cast<QWidget*>(dtpEndDate)})
        w->setEnabled(on);
}

void frmSupportFile::UpdateKWEL() {
    lblKWELDatabaseDescription->setEnabled(chkKWEL->isChecked());
    cmdSelectKWELDatabase->setEnabled(chkKWEL->isChecked());
}

// The name test uses the trimmed text, so a label holding only spaces clears the description
// without any file being read.
void frmSupportFile::KWELFileNameClicked() {
    const QString name = lblKWELDatabaseFName->text().trimmed();
    if (name.isEmpty()) {
        lblKWELDatabaseDescription->clear();
        return;
    }
    DatabaseDescription record;
    ReadDatabaseDescription(PlayoutLocalPath(CastrelDataLocation + QStringLiteral("\\SCHEDULE\\") +
                                             lblKWELDatabaseFName->text()),
                            record, true, QString());
    lblKWELDatabaseDescription->setText(QLatin1Char(' ') + record.Description);
}

// Checks the boxes before anything is changed and returns false as soon as one check or question
// ends the job. cartNumber is 0 unless Send Cart is ticked and holds a number. The prompts may let
// the window be closed meanwhile, which is why MakeFile tests its guarded pointer after this call.
bool frmSupportFile::Validate(qint32& cartNumber) {
    if (txtReason->toPlainText().trimmed().isEmpty()) {
        Exclaim(QStringLiteral("You must give a reason for this sending this Support File"));
        return false;
    }
    if (chkKWEL->isChecked() && lblKWELDatabaseFName->text().isEmpty()) {
        Exclaim(QStringLiteral("You must select a K-WEL database, or de-select the Send K-WEL "
                               "Database option"));
        return false;
    }
    cartNumber = 0;
    if (chkSendCart->isChecked()) {
        // Empty text converts to 0, so a blank box and a typed 0 are refused by the same test.
        const double value = txtCartNumber->text().trimmed().toDouble();
        if (qRound(value) == 0) {
            Exclaim(QStringLiteral("You must enter the number of the cart you want to send, or "
                                   "de-select the Send Cart option"));
            return false;
        }
        cartNumber = qRound(value);
        const QString audio = PlayoutLocalPath(GetCartAudioFileName(cartNumber, false, false));
        if (GetFileLength(audio) > LargeCartBytes &&
            Ask(QStringLiteral("Warning! Cart ") + QString::number(cartNumber) +
                QStringLiteral(" is very large and will take a long time to include in the "
                               "support file. There may also a size limit on what size support "
                               "file you can send over the internet so you may have to copy the "
                               "file to a CD and send it in the post\n\nAre you sure you want to "
                               "continue?")) != PromptAnswer::Yes)
            return false;
    }
    // A missing ID is allowed, but the question has No as its default button, so pressing Enter
    // without reading does not go on. The other questions here default to Yes.
    if (txtSupportID->text().trimmed().isEmpty() &&
        Ask(QStringLiteral("You should enter a Support ID from Tolvane Technical Support before "
                           "you create this Support File.\nIf you do not have one, you should "
                           "email ") +
                SupportEmailAddress() +
                QStringLiteral(" and you will recieve a code by automated reply.\n\nDo you want to "
                               "continue?"),
            PromptAnswer::No) != PromptAnswer::Yes)
        return false;
    return true;
}

// The generator is used again for each job of this window, so its lists and reference are emptied
// first; otherwise files from the last job would be packed again. This has to run before any
// AddFile call of the new job.
void frmSupportFile::SetUpGenerator() {
    SupportFileGenerator* gen = SupportFileGenerator1;
    gen->LineEnd = QStringLiteral("\r\n");
    gen->ClearFiles();
    gen->ClearRegistryKeys();
    gen->SupportReference.clear();
    // Typing 123 gives the reference [TNV123], matching the labels drawn around the box. An empty
    // box leaves the reference empty, without brackets.
    if (!txtSupportID->text().trimmed().isEmpty())
        gen->SupportReference = QStringLiteral("[TNV") + txtSupportID->text() + QLatin1Char(']');
    gen->Title = ProgramVersion::ProductName + QStringLiteral(" v") + ProgramVersion::Text() +
                 QStringLiteral(" Support File for ") + SupportCustomerName();
    gen->Reason = txtReason->toPlainText();
    gen->AddRegistryKey(HKEY_LOCAL_MACHINE, TolvaneKey);
}

// Packs the cart into a temporary zip in the cart's own directory and adds that zip to the job's
// files. The path is kept in m_cartZipPath even when this fails, so that EndJob can remove a file
// that was only begun.
bool frmSupportFile::AddCart(qint32 cartNumber) {
    m_cartZipPath =
        MakeTempFileName(PlayoutLocalPath(GetCartPartDirectory(cartNumber)), QStringLiteral("ZIP"));
    std::unique_ptr<ZipComponent> zip;
    QString message;
    if (m_cartZipPath.isEmpty() ||
        !CreateCartTransportFile(cartNumber, m_cartZipPath, zip, QString(), false, message)) {
        Exclaim(QStringLiteral("Cart ") + QString::number(cartNumber) +
                QStringLiteral(" could not be included"));
        return false;
    }
    SupportFileGenerator1->AddFile(m_cartZipPath);
    return true;
}

// Repeats creation while the sender's details are missing. Each round asks for them, and details
// that still fail complete(), such as an address without an @, bring the questions back.
// Cancelling ends the loop with DetailsMissing, which MakeFile treats like any result other than
// Made: nothing is sent or saved.
qint32 frmSupportFile::CreateWithDetails() {
    qint32 result = SupportFileGenerator1->CreateSupportFile(true);
    while (result == SupportFileGenerator::DetailsMissing) {
        if (!SupportFileGenerator1->PersonalDetails().EditDetails(true))
            break;
        result = SupportFileGenerator1->CreateSupportFile(true);
    }
    return result;
}

// Runs one job from the checks to the clean-up. bMakingFile and the disabled buttons keep a second
// job from starting while this one is suspended. Every way out after the flag is set has to reach
// EndJob while the window exists, or the buttons would stay disabled and the window would refuse
// to close.
QCoro::Task<> frmSupportFile::MakeFile() {
    // Once the program is closing, no job starts.
    if (!cmdMakeFile->isEnabled() || bMakingFile || WaitsCancelled())
        co_return;
    const QPointer<frmSupportFile> self(this);
    qint32 cartNumber = 0;
    if (!Validate(cartNumber) || !self || WaitsCancelled())
        co_return;
    bMakingFile = true;
    bStopRequested = false;
    // The hourglass of the job is this window's: the main and service windows
    // and every box the job raises keep the normal pointer.
    setCursor(Qt::WaitCursor);
    cmdMakeFile->setEnabled(false);
    cmdEditPerson->setEnabled(false);
    SetUpGenerator();
    SupportFileChoices choices;
    choices.SendPlayLogs = chkLogFiles->isChecked();
    choices.StartDate = dtpStartDate->date();
    choices.EndDate = dtpEndDate->date();
    choices.SendAudiowall = chkAudiowall->isChecked() && chkAudiowall->isEnabled();
    choices.SendKWEL = chkKWEL->isChecked();
    choices.KWELFileName = lblKWELDatabaseFName->text();
    for (const QString& file : CollectSupportFiles(choices))
        SupportFileGenerator1->AddFile(file);
    // Runs after SetUpGenerator, which clears the file list, and before creation, which reads it.
    // AddCart has already told the user when it fails, so the job just ends here.
    if (chkSendCart->isChecked() && !AddCart(cartNumber)) {
        if (self)
            EndJob();
        co_return;
    }
    const qint32 result = CreateWithDetails();
    // The waiting is over once the archive exists; what follows asks questions, and the upload has
    // its own progress bar. EndJob calls this again for the path where the cart failed.
    unsetCursor();
    if (self && result == SupportFileGenerator::Made && !WaitsCancelled())
        co_await SendOrSaveSupportFile();
    if (!self)
        co_return; // the owner window closed meanwhile and took this one along
    // Sending and saving both read the made file, so it is deleted only after they have finished.
    SupportFileGenerator1->ReleaseSupportFile();
    EndJob();
}

// Offers the upload, and falls back to saving when it is declined or does not succeed. The window
// is tested after each prompt and each wait, because any of them can outlast it.
QCoro::Task<> frmSupportFile::SendOrSaveSupportFile() {
    const QPointer<frmSupportFile> self(this);
    // Once the program is closing, the job says nothing more and saves
    // nothing: it only ends.
    const auto over = [&self] { return !self || WaitsCancelled(); };
    const PromptAnswer upload =
        Ask(QStringLiteral("Do you want to automatically upload this Support File to Tolvane?\n\n"
                           "Note that you must be connected to the internet before clicking "
                           "OK"));
    if (over())
        co_return;
    if (upload != PromptAnswer::Yes) {
        SupportFileGenerator1->SaveSupportFile();
        co_return;
    }
    const QString thenSave = QStringLiteral("\n\nFor more information, please contact Tolvane "
                                            "Technical Support\n\nYou will now be able to save "
                                            "the file to your local system");
    qint32 code = SupportSendFailed;
    do {
        // The address is read again on each round, so a corrected e-mail address is used by the
        // next try.
        code = co_await SupportFileGenerator1->SendSupportFile(SupportFileGenerator1->SenderEmail(),
                                                               SupportCustomerName());
        if (over())
            co_return;
        bool editDetails = false;
        switch (code) {
        case SupportNoConnection:
            Exclaim(QStringLiteral("You can not upload a support file because a connection to "
                                   "the Internet could not be found.") +
                    thenSave);
            break;
        case SupportDestinationUnreadable:
            Exclaim(QStringLiteral("You can not upload a support file because the information "
                                   "could not be read to determine where to upload the Support "
                                   "File to.") +
                    thenSave);
            break;
        case SupportSenderBlocked:
            Exclaim(QStringLiteral("You can not upload a support file because your TOLVID has "
                                   "been blocked.") +
                    thenSave);
            break;
        case SupportInvalidEmail:
            Exclaim(QStringLiteral(
                "You must enter a valid email address to send the support file to Tolvane"));
            editDetails = true;
            break;
        case SupportEmailBlocked:
            Exclaim(QStringLiteral("You can not upload a support file because your email "
                                   "address has been blocked.") +
                    thenSave);
            editDetails = true;
            break;
        // SupportSent and SupportSendFailed arrive here without a message, as the slots of
        // UploadFinished and UploadFailed have already spoken. SupportSendEnded is quiet as well.
        default:
            break;
        }
        if (over())
            co_return;
        // Cancelling the correction leaves the loop with the e-mail code still set, so the file is
        // then offered for saving. After a corrected address the same code makes the loop
        // condition true and the upload is tried again.
        if (editDetails && !SupportFileGenerator1->PersonalDetails().EditDetails(true))
            break;
        if (over())
            co_return;
    } while (code == SupportInvalidEmail || code == SupportEmailBlocked);
    // A file that was sent needs no copy, and SupportSendEnded means the user or the closing
    // program ended the upload, so no save dialog follows. Any other code still leads to saving.
    if (code != SupportSent && code != SupportSendEnded && !over())
        SupportFileGenerator1->SaveSupportFile();
}

// Uses two routes, since a job may be at either stage: the flag is read by the progress slots, and
// StopUpload reaches the upload through its stop object. The flag stays set until MakeFile clears
// it for the next job.
void frmSupportFile::StopJob() {
    bStopRequested = true;
    SupportFileGenerator1->StopUpload();
}

// Brings the window back to its idle state. It is written to work at any stage of a job, so an
// empty cart path or a file that is already gone is passed over.
void frmSupportFile::EndJob() {
    if (!m_cartZipPath.isEmpty() && QFile::exists(m_cartZipPath))
        QFile::remove(m_cartZipPath);
    m_cartZipPath.clear();
    HideProgress();
    bMakingFile = false;
    cmdMakeFile->setEnabled(true);
    cmdEditPerson->setEnabled(true);
    unsetCursor();
}

void frmSupportFile::ShowProgress(const QString& text) {
    lblStatus->setText(text);
    lblStatus->setVisible(true);
    prgProgress->setValue(0);
    prgProgress->setVisible(true);
    cmdStop->setVisible(true);
    cmdStop->setEnabled(true);
    pnlStatus->setVisible(true);
}

void frmSupportFile::HideProgress() {
    pnlStatus->setVisible(false);
    lblStatus->clear();
    lblStatus->setVisible(false);
    prgProgress->setValue(0);
    prgProgress->setVisible(false);
    cmdStop->setVisible(false);
    // Stop may have been disabled by a click, so it is made ready again for the next time the
    // panel appears.
    cmdStop->setEnabled(true);
    // The window shrinks to fit once the panel is gone. The constructor also calls this before the
    // window is shown, when there is nothing to resize yet.
    if (isVisible())
        adjustSize();
}

// During a job an ordinary close is refused with a message. Only when the program itself is
// closing is the job stopped and the close let through; refusing then would hold up the exit.
void frmSupportFile::closeEvent(QCloseEvent* event) {
    if (bMakingFile && WaitsCancelled()) {
        // The program is closing: the job ends here and now, and the window
        // goes with the program.
        StopJob();
    } else if (bMakingFile) {
        Exclaim(QStringLiteral("You cannot close this window while a support file is being "
                               "generated/uploaded"));
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// The controls leave Esc and Enter to the window (the reason box keeps Enter
// for its new lines), so both arrive here from wherever they were pressed.
void frmSupportFile::keyPressEvent(QKeyEvent* event) {
    if (ActOnKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returns true when the key was used, and otherwise the caller passes it on. Escape goes through
// close() and therefore through closeEvent, so it can't end the window in the middle of a job
// either.
bool frmSupportFile::ActOnKey(int key) {
    switch (key) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A button with the focus takes Enter itself; elsewhere it is Make
        // File's, while that is the default button.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* button = focused ? focused : cmdMakeFile;
        // This is false only for a focused button or for cmdMakeFile as the default. While the
        // reason box has the focus, eventFilter has taken the default away, so an Enter arriving
        // from there starts no job.
        if (!button->isDefault() && button != focused)
            return false;
        button->click();
        return true;
    }
    default:
        return false;
    }
}

// Watches the controls without deriving classes from them. It passes every event on to the base,
// so each control still handles its own events as usual.
bool frmSupportFile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtReason) {
        // Make File stops being the default button while the reason is typed, so Enter makes a new
        // line and does not start the job. Leaving the box restores it.
        if (event->type() == QEvent::FocusIn)
            cmdMakeFile->setDefault(false);
        else if (event->type() == QEvent::FocusOut)
            cmdMakeFile->setDefault(true);
    } else if (watched == lblKWELDatabaseFName && event->type() == QEvent::MouseButtonRelease) {
        KWELFileNameClicked();
    } else if ((watched == txtSupportID || watched == txtCartNumber) &&
               event->type() == QEvent::FocusIn) {
        auto* box = static_cast<QLineEdit*>(watched);
        // Queued so that it runs after the current event. When a click gives the box the focus,
        // the mouse press that follows would set the cursor and undo a selection made right here.
        QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps one window at a time. Closing deletes it, which empties the guarded pointer, so the next
// call makes a new one; while it is open, a further call only brings it to the front. The owner
// therefore matters only to the call that creates the window.
void ShowSupportFileMaker(QWidget* owner) {
    static QPointer<frmSupportFile> window;
    if (!window) {
        window = new frmSupportFile(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
