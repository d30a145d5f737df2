#pragma once

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <functional>
#include <optional>

class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class SupportUploadStop;

// The sender's personal details kept with the support-file maker's settings.
class SupportPersonalDetails {
public:
    QString Name() const;
    QString Email() const;
    void setDetails(const QString& name, const QString& email);
    bool complete() const;
    // Asks for the name, the e-mail address and the customer name (the
    // station the support file is for) in turn; false when the user
    // cancelled (nothing changed then).
    bool EditDetails(bool modal);
};

// The customer name the support file is made for (a setting).
QString SupportCustomerName();
void SetSupportCustomerName(const QString& name);

// The support service's upload address (a setting; empty: none known).
QString SupportUploadAddress();
void SetSupportUploadAddress(const QString& address);

// Builds a support file: a zip archive holding an information text (title,
// support reference, reason, sender), the registry keys asked for as
// REGEDIT4 text with every password value left out, and the files added.
// The archive is made in the private temporary folder; SaveSupportFile copies
// it where the user chooses.
class SupportFileGenerator : public QObject {
    Q_OBJECT
public:
    // CreateSupportFile results.
    enum CreateResult : qint32 { Made = 0, DetailsMissing = 1, Failed = 2 };
    // The ConfirmRequest code of a file large enough to take a while to send.
    static constexpr qint32 LargeFileConfirm = qint32(0x80040001u);
    // From this size on an upload asks first.
    static constexpr qint64 LargeUploadBytes = 5000000;

    explicit SupportFileGenerator(QObject* parent = nullptr);
    ~SupportFileGenerator() override;

    QString LineEnd = QStringLiteral("\r\n");
    QString SupportReference;
    QString Title;
    QString Reason;

    void ClearFiles();
    void ClearRegistryKeys();
    void AddRegistryKey(qint32 root, const QString& key);
    void AddFile(const QString& path);
    QStringList Files() const { return m_files; }

    SupportPersonalDetails& PersonalDetails() { return m_details; }
    QString SenderEmail() const { return m_details.Email(); }

    // Made, DetailsMissing, or Failed (reported through CreateFailed).
    qint32 CreateSupportFile(bool showProgress);
    // The archive made by the last CreateSupportFile; empty when none.
    QString MadeFile() const { return m_madeFile; }
    // Asks where to save (SaveLocationChooser) and copies the made file there;
    // reports through SaveFinished or SaveFailed. A cancelled choice reports
    // nothing.
    void SaveSupportFile();
    // Uploads the made file to the support service (SupportUploadAddress):
    // a SupportSendResult. Failures other than those the result names are
    // reported through UploadFailed; a large file asks through ConfirmRequest
    // first. The upload runs on the event loop; progress events arrive while
    // it runs, and setting their cancel stops it (result 5). It also ends as
    // stopped, without a report, when the program is closing.
    QCoro::Task<qint32> SendSupportFile(QString senderEmail, QString customerName);
    // Ends the upload in progress at once: when it waits on the event loop,
    // its SendSupportFile has ended (result 5) when this returns.
    void StopUpload();
    // Deletes the made archive.
    void ReleaseSupportFile();

    // Asks for the place to save to, given a suggested file name; nullopt
    // when cancelled. The default shows a save-file dialog.
    std::function<std::optional<QString>(const QString& suggested)> SaveLocationChooser;

    // The entry names written for the archive's fixed parts.
    static QString InformationEntryName();
    static QString RegistryEntryName(int index);
    // The entry name of an added file: its local path without the leading
    // separator, under "Files/".
    static QString FileEntryName(const QString& localPath);

signals:
    void CreateStarted();
    void CreateProgress(float percent, bool& cancel);
    void CreateFinished(const QString& path);
    void CreateFailed(qint32 code, const QString& description);
    void SaveFinished(const QString& path);
    void SaveFailed(const QString& path, const QString& description);
    void UploadStarted();
    void UploadProgress(float percent, bool& cancel);
    void UploadFinished();
    void UploadFailed(qint32 code, const QString& description);
    void ConfirmRequest(qint32 code, bool& cancel);

private:
    QByteArray InformationText() const;
    bool WriteArchive(const QString& path, QString& error);

    QStringList m_files;
    QList<QPair<qint32, QString>> m_keys;
    SupportPersonalDetails m_details;
    QString m_madeFile;
    SupportUploadStop* m_uploadStop = nullptr;
};

// The choices of one support-file job that decide which playout files go in.
struct SupportFileChoices {
    bool SendPlayLogs = true;
    QDate StartDate;
    QDate EndDate;
    bool SendAudiowall = true;
    bool SendKWEL = false;
    QString KWELFileName;
};

// The local paths of the playout files a job sends, in the order they are
// added: play logs of the days chosen, the Windows folder's CASTREL.INI, the
// data folder's INI files and terminal list, the audio-wall files and the
// scheduling database. Missing (and, where it matters, empty) files are
// left out.
QStringList CollectSupportFiles(const SupportFileChoices& choices);

// The support-file maker window.
class frmSupportFile : public QWidget {
    Q_OBJECT
public:
    explicit frmSupportFile(QWidget* owner = nullptr);
    // A job still uploading ends first, quietly.
    ~frmSupportFile() override;

    // Runs one job (Make File). Its upload continues from the event loop;
    // the task ends with the job.
    QCoro::Task<> MakeFile();
    bool MakingFile() const { return bMakingFile; }

    SupportFileGenerator* SupportFileGenerator1 = nullptr;

    QGroupBox* fraReason = nullptr;
    QPlainTextEdit* txtReason = nullptr;
    QLabel* lblSupportIDDesc = nullptr;
    QLabel* lblSupportIDPrefix = nullptr;
    QLineEdit* txtSupportID = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdMakeFile = nullptr;
    QPushButton* cmdEditPerson = nullptr;
    QGroupBox* fraManual = nullptr;
    QCheckBox* chkSendCart = nullptr;
    QLineEdit* txtCartNumber = nullptr;
    QCheckBox* chkAudiowall = nullptr;
    QCheckBox* chkLogFiles = nullptr;
    QLabel* lblStartDate = nullptr;
    QDateEdit* dtpStartDate = nullptr;
    QLabel* lblEndDate = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QCheckBox* chkKWEL = nullptr;
    QPushButton* cmdSelectKWELDatabase = nullptr;
    QLabel* lblKWELDatabaseFName = nullptr;
    QLabel* lblKWELDatabaseDescription = nullptr;
    QFrame* pnlStatus = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* prgProgress = nullptr;
    QPushButton* cmdStop = nullptr;

    // The scheduling-database file-name label was clicked.
    void KWELFileNameClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Esc and Enter, wherever they were pressed in the window: true when
    // the window acted on the key.
    bool ActOnKey(int key);
    void BuildControls();
    void ConnectGenerator();
    bool Validate(qint32& cartNumber);
    void SetUpGenerator();
    bool AddCart(qint32 cartNumber);
    qint32 CreateWithDetails();
    QCoro::Task<> SendOrSaveSupportFile();
    // Stops the job's upload at once (Stop, the program closing).
    void StopJob();
    void EndJob();
    void ShowProgress(const QString& status);
    void HideProgress();
    void UpdateCartBox();
    void UpdateLogDates();
    void UpdateKWEL();

    bool bMakingFile = false;
    bool bStopRequested = false;
    QString m_cartZipPath;
};

// Opens the support-file maker, modeless, owned by owner.
void ShowSupportFileMaker(QWidget* owner);
