// The support-file maker: which files go in, the job's checks, the archive
// saved on this system or uploaded, and a job ended by Stop, by its window
// going or by the program closing.
#include "../../playout/PlayoutFixture.h"
#include "app/tools/SupportFile.h"
#include "app/tools/SupportUpload.h"
#include "core/FileHelpers.h"
#include "core/ProgramVersion.h"
#include "platform/TolvaneHome.h"
#include "platform/Wait.h"
#include "playout/CastrelEnvironment.h"
#include "playout/PlayoutPath.h"

#include "HttpTestServer.h"
#include "WakeupCounter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroTask>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <zip.h>

#include <array>

// Runs the support-file job through a frmSupportFile window whose prompts, settings and save
// dialog are answered by a fixture, and checks what was asked, packed, saved or sent. A case
// builds a SupportFixture, fills in the window, queues answers, then either runs MakeFile to its
// end with QCoro::waitFor or leaves it suspended on a mute service through WaitingUpload. File
// collection and the stall limit are tested by calling CollectSupportFiles and RunSupportUpload
// directly. The upload address, customer name, cart parts and cancelled waits are process-wide
// state, so a case sets what it depends on and cleanup() allows waits again before the next one.
class TestSupportFile : public QObject {
    Q_OBJECT

private slots:
    // After a case that closed the program.
    void cleanup() { AllowWaits(); }

    // Qt Test runs a slot ending in _data first and then the slot of the same name once per row,
    // so both names of a pair must change together. The other slots run once.
    void collectsFiles_data();
    void collectsFiles();
    void makesArchiveWithoutPasswords();
    void refusesIncompleteJob_data();
    void refusesIncompleteJob();
    void largeCartAsksFirst_data();
    void largeCartAsksFirst();
    void missingCartEndsJob();
    void cancelledDetailsMakeNothing();
    void saveFailureIsReported();
    void closeRefusedDuringJob();
    void jobBoxesShowTheNormalPointer_data();
    void jobBoxesShowTheNormalPointer();
    void keysOfTheWindow_data();
    void keysOfTheWindow();
    void uploadAnswers_data();
    void uploadAnswers();
    void uploadWithoutAUsableAddress_data();
    void uploadWithoutAUsableAddress();
    void stopCancelsTheUpload();
    void uploadEndsAtOnce_data();
    void uploadEndsAtOnce();
    void closingEndsTheUpload();
    void waitingUploadWakesNothing();
    void uploadEndsWhenNothingMoves();
    void noJobStartsWhileClosing();
    void largeFileAsksBeforeSending();
    void supportEmailAddressIsASetting();
};

namespace {

// Maps entry names to unpacked contents, walking the archive by index. The archive stays open and
// belongs to the caller. If two entries shared a name, the later one would replace the earlier in
// the map.
QMap<QString, QByteArray> EntriesOf(zip_t* archive) {
    QMap<QString, QByteArray> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        // The size from zip_stat_index is the unpacked one, so a single zip_fread into a buffer of
        // that length takes the whole entry. The buffer must be sized before the read because
        // zip_fread writes straight into it.
        QByteArray data(qsizetype(st.size), '\0');
        if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            zip_fread(file, data.data(), st.size);
            zip_fclose(file);
        }
        entries.insert(QString::fromUtf8(st.name), data);
    }
    return entries;
}

// Gives an empty map when the archive cannot be opened. Lookups with value() then yield empty
// bytes, so a caller's check for expected contents fails instead of crashing. Callers should check
// for something expected before they check that something is absent.
QMap<QString, QByteArray> Entries(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    auto entries = EntriesOf(archive);
    zip_close(archive);
    return entries;
}

// Opens an archive held in memory: the cart archive nested inside a support file, or the file
// field of an upload. The 0 passed for freep leaves the bytes owned by the caller, so they must
// outlive the archive; here both last for the call.
QMap<QString, QByteArray> EntriesOfBytes(const QByteArray& bytes) {
    zip_error_t error;
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // A successful zip_open_from_source takes over the source, and zip_close then releases it.
    // After a failed open the source still belongs to this function and has to be freed here. When
    // the source itself could not be created, the pointer is null and zip_source_free does
    // nothing.
    if (!archive) {
        zip_source_free(source);
        return {};
    }
    auto entries = EntriesOf(archive);
    zip_close(archive);
    return entries;
}

// The playout fixture with a data folder, the settings the maker reads, and
// a window whose saves go to out/.
class SupportFixture : public PlayoutFixture {
public:
    // The setting holds the Windows form of the data folder while data() writes to d/playout/data
    // on disk. The two must keep naming the same folder, or the collector would look past the
    // files that the cases create.
    SupportFixture() {
        useFixtureWall();
        CastrelDataLocation = QStringLiteral("D:\\Playout\\Data");
        QDir().mkpath(data(QStringLiteral("LOGS")));
        QDir().mkpath(Path(QStringLiteral("out")));
        ProgramVersion::ProductName = QStringLiteral("Tolvane Zentrix");
    }
    QString data(const QString& name) const {
        return Path(QStringLiteral("d/playout/data/") + name);
    }
    // Makes the parent folders first, so a case can name a file in a folder that does not exist
    // yet. Left without bytes it makes an empty file, which the collection cases use to tell empty
    // INI files from empty cart lists.
    void touch(const QString& file, const QByteArray& bytes = {}) {
        QDir().mkpath(QFileInfo(file).path());
        WriteFile(file, bytes);
    }
    // A window ready for a job: reason, identifier and sender given.
    std::unique_ptr<frmSupportFile> window() {
        // The save chooser keeps a pointer to this fixture, so the fixture must outlive the
        // window; the cases get this by declaring the fixture first. With the sender's details
        // already filled in, the details editor does not open unless a case clears them or the
        // service refuses the address.
        auto w = std::make_unique<frmSupportFile>();
        w->txtReason->setPlainText(QStringLiteral("Outputs stop\nafter midnight"));
        w->txtSupportID->setText(QStringLiteral("00421"));
        w->SupportFileGenerator1->PersonalDetails().setDetails(QStringLiteral("Ann Presenter"),
                                                               QStringLiteral("ann@radio.example"));
        // Takes the place of the save dialog. It reads saveTo when it is called, so a case may
        // change the path after the window has been made, and a case may also replace the chooser
        // altogether.
        w->SupportFileGenerator1->SaveLocationChooser = [this](const QString&) {
            ++saveAsked;
            return std::optional<QString>(saveTo);
        };
        return w;
    }
    // The out folder is made in the constructor body, so a save to this path works by default. A
    // case that wants the save to fail points it at a folder that does not exist.
    QString saveTo = Path(QStringLiteral("out/support.zip"));
    // Counts how often the job got as far as asking for a save location. Zero after a job means
    // that it ended before saving or that the upload made a save unnecessary.
    int saveAsked = 0;
};

// The first box of a job that has passed its checks and made its archive. Cases compare the whole
// list of boxes against it, so one more or one fewer box makes them fail.
const QString kUploadQuestion =
    QStringLiteral("Do you want to automatically upload this Support File to Tolvane?\n\nNote "
                   "that you must be connected to the internet before clicking OK");

// Points the upload at a service on 127.0.0.1 that takes the connection
// and never answers; false when it cannot listen.
bool UseSilentService(QTcpServer& silent) {
    // Listening without a port number lets the system choose a free one, so the address can be
    // built only after listen() has succeeded. The server must stay alive as long as the upload,
    // since its destruction would close the connection.
    if (!silent.listen(QHostAddress::LocalHost))
        return false;
    SetSupportUploadAddress(QStringLiteral("http://127.0.0.1:%1/upload").arg(silent.serverPort()));
    return true;
}

// Make File started on `window` with its upload pointed at a silent
// service: started() is true once the upload waits there.
class WaitingUpload {
public:
    // The signals are connected before MakeFile is called because a QCoro task starts running at
    // once, up to its first suspension. Connected afterwards, the lambdas could miss the path of
    // the made file or the first progress report.
    WaitingUpload(frmSupportFile& window, QTcpServer& silent) : m_silent(silent) {
        m_connections[0] =
            QObject::connect(window.SupportFileGenerator1, &SupportFileGenerator::CreateFinished,
                             [this](const QString& path) { made = path; });
        m_connections[1] =
            QObject::connect(window.SupportFileGenerator1, &SupportFileGenerator::UploadProgress,
                             [this](float, bool&) { ++m_progressEvents; });
        // The task is kept so that a case can ask isReady() straight after Stop, a close or the
        // window's destruction, without running the event loop in between.
        job = window.MakeFile();
    }
    // Both lambdas hold this object's address and were connected without a context object, so Qt
    // would not drop them when this object goes. The window usually lives longer and could still
    // emit. If the window went first, the connections are already void and disconnecting them
    // merely returns false.
    ~WaitingUpload() {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
    }
    // A copy would leave the lambdas writing to the first object, and both copies would disconnect
    // the same connections.
    WaitingUpload(const WaitingUpload&) = delete;
    WaitingUpload& operator=(const WaitingUpload&) = delete;

    bool started() {
        // Both conditions are needed: a progress report shows that the job has moved on to
        // uploading, and the pending connection shows that the service has been reached. qWaitFor
        // runs the event loop meanwhile and gives up after its default timeout, in which case peer
        // stays null.
        if (!QTest::qWaitFor(
                [this] { return m_progressEvents > 0 && m_silent.hasPendingConnections(); }))
            return false;
        // The server owns this socket, so the pointer is valid only while the server exists. Cases
        // therefore declare the server before this object.
        peer = m_silent.nextPendingConnection();
        return peer != nullptr;
    }

    QCoro::Task<> job;
    QString made;               // the file made for the upload
    QTcpSocket* peer = nullptr; // the service's side of the connection

private:
    QTcpServer& m_silent;
    int m_progressEvents = 0;
    std::array<QMetaObject::Connection, 2> m_connections;
};

// Ending shared by the boxes that explain why an upload was impossible or blocked. The
// invalid-address box and the general upload failure do not carry it, although a save follows
// those too.
const QString kThenSave = QStringLiteral("\n\nFor more information, please contact Tolvane "
                                         "Technical Support\n\nYou will now be able to save the "
                                         "file to your local system");
const QString kSent = QStringLiteral("Your Support File has been successfully sent to Tolvane");
const QString kInvalidEmail =
    QStringLiteral("You must enter a valid email address to send the support file to Tolvane");
// Built from kThenSave when the program starts. Constants of one source file are initialised in
// the order they are written, so this one has to stay below kThenSave.
const QString kEmailBlocked = QStringLiteral("You can not upload a support file because your "
                                             "email address has been blocked.") +
                              kThenSave;

// The value of one field of a multipart/form-data body.
QByteArray FormField(const QByteArray& body, const QByteArray& name) {
    // Searching for the name with both quotes stops a field from matching a longer name that
    // merely begins the same way. The first match in the body is taken.
    const QByteArray marker = "name=\"" + name + "\"";
    const qsizetype at = body.indexOf(marker);
    if (at < 0)
        return QByteArray();
    const qsizetype start = body.indexOf("\r\n\r\n", at);
    const qsizetype end = body.indexOf("\r\n--", start);
    return start < 0 || end < 0 ? QByteArray() : body.mid(start + 4, end - start - 4);
}

// Drops the folders but keeps the order, so the comparison in collectsFiles also fixes the order
// in which the files are collected.
QStringList Names(const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names;
}

} // namespace

void TestSupportFile::collectsFiles_data() {
    QTest::addColumn<bool>("withData");
    QTest::addColumn<bool>("sendLogs");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("audiowall");
    QTest::addColumn<bool>("legacyLists");
    QTest::addColumn<QStringList>("expected");
    // The test creates logs for 30 November and 1, 3 and 4 December. A range from d1 to d1 plus 2
    // days runs from 1 to 3 December with both ends included, so it takes two logs. The 2nd has no
    // file and is passed over without complaint.
    const QDate d1(2026, 12, 1);
    // These files are expected whether or not logs, audio wall or cart lists are chosen, as long
    // as there is a data folder. notes.txt is missing from the list because its type is not
    // collected.
    const QStringList tail{"castrel.ini", "Empty.INI", "studio.ini", "terminal.lst"};
    QTest::newRow("logs of the range, audio wall")
        << true << true << d1 << d1.addDays(2) << true << false
        << QStringList{"20261201.PLY", "20261203.PLY"} + tail + QStringList{"Audwall.ini"};
    // A reversed range selects no logs; the dates are not swapped round.
    QTest::newRow("end before start")
        << true << true << d1.addDays(2) << d1 << false << false << tail;
    // The range runs to 10 December and would cover three of the logs, so their absence comes from
    // the choice alone.
    QTest::newRow("logs not ticked")
        << true << false << d1 << d1.addDays(9) << false << false << tail;
    // Three cart parts name a list, but one list is empty and one path is blank, which leaves
    // CARTS1.LST. The row leaves logs out so that the lists are the difference to look at.
    QTest::newRow("legacy lists") << true << false << d1 << d1 << true << true
                                  << tail + QStringList{"Audwall.ini", "CARTS1.LST"};
    // Logs, audio wall and legacy lists are all wanted here, yet without a data folder castrel.ini
    // is the one file left. The other files still exist on disk, so it is the setting that
    // decides.
    QTest::newRow("no data folder")
        << false << true << d1 << d1.addDays(2) << true << true << QStringList{"castrel.ini"};
}

void TestSupportFile::collectsFiles() {
    QFETCH(bool, withData);
    QFETCH(bool, sendLogs);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(bool, audiowall);
    QFETCH(bool, legacyLists);
    QFETCH(QStringList, expected);
    SupportFixture fixture;
    for (const char* log : {"20261130.PLY", "20261201.PLY", "20261203.PLY", "20261204.PLY"})
        fixture.touch(fixture.data(QStringLiteral("LOGS/") + QLatin1String(log)), "log");
    // Every INI file of the data folder goes in, whatever its length; the
    // terminal list goes in even when empty.
    fixture.touch(fixture.data(QStringLiteral("studio.ini")), "[x]");
    fixture.touch(fixture.data(QStringLiteral("Empty.INI")));
    fixture.touch(fixture.data(QStringLiteral("terminal.lst")));
    fixture.touch(fixture.data(QStringLiteral("notes.txt")), "not sent");
    // This switch and the CartPart entries are globals. The switch is set from the row each time,
    // so no row inherits the value of the one before.
    MaintainLegacyCartList = legacyLists;
    // This list is not created in the case; it has to come with the playout fixture. Its Windows
    // path must turn into a real path on disk, which the isFile() check at the end confirms.
    CartPart[1].ListFilePath = QStringLiteral("D:\\Playout\\Carts\\CARTS1.LST");
    CartPart[2].ListFilePath = QStringLiteral("D:\\Playout\\Carts\\CST00005.LST");
    fixture.touch(fixture.carts(QStringLiteral("CST00005.LST"))); // empty: left out
    CartPart[3].ListFilePath = QStringLiteral("   ");
    if (!withData)
        CastrelDataLocation.clear();

    SupportFileChoices choices;
    choices.SendPlayLogs = sendLogs;
    choices.StartDate = start;
    choices.EndDate = end;
    choices.SendAudiowall = audiowall;
    const QStringList files = CollectSupportFiles(choices);
    // Compares names in order first, then checks that the paths behind them are existing files. A
    // correct name on an untranslated Windows path would pass the first check and fail the second.
    QCOMPARE(Names(files), expected);
    for (const QString& file : files)
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
}

// Follows one job from the window to the saved archive and reads that archive back. The settings
// hold one harmless value and two passwords, so the case shows both that settings are exported and
// that the passwords are held back.
void TestSupportFile::makesArchiveWithoutPasswords() {
    SupportFixture fixture;
    // The log carries today's date because the case leaves the window's date boxes as they start,
    // and that starting range has to include today.
    fixture.touch(fixture.data(QStringLiteral("LOGS/") +
                               QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                               QStringLiteral(".PLY")),
                  "played");
    SetSupportCustomerName(QStringLiteral("Radio North"));
    SettingsStore& store = fixture.store();
    const QString serviceKey = QStringLiteral("SOFTWARE\\Tolvane\\ZNT\\Services\\1");
    store.writeString(HKEY_LOCAL_MACHINE, serviceKey, QStringLiteral("FTPServer"),
                      QStringLiteral("ftp.radio.example"));
    // One password is stored scrambled and the other plain, since leaving out just one form would
    // still give the other away. The server name under the same key must survive, which shows that
    // values are dropped singly and not by whole key.
    store.writeString(HKEY_LOCAL_MACHINE, serviceKey, QStringLiteral("FTPPassword"),
                      ScramblePassword(QStringLiteral("s3cr3tWord"), true));
    store.writeString(HKEY_LOCAL_MACHINE, serviceKey, QStringLiteral("HTTPPassword"),
                      QStringLiteral("plainHttpPw"));
    auto window = fixture.window();
    window->chkSendCart->setChecked(true);
    window->txtCartNumber->setText(QStringLiteral("3"));

    fixture.prompter.queueAnswer(PromptAnswer::No); // no upload: saved here
    QCoro::waitFor(window->MakeFile());

    QCOMPARE(fixture.saveAsked, 1);
    QVERIFY(!window->MakingFile());
    QVERIFY(window->cmdMakeFile->isEnabled());
    QVERIFY(window->cmdEditPerson->isEnabled());
    QVERIFY(window->pnlStatus->isHidden());
    QCOMPARE(fixture.prompter.messages.size(), 2);
    QCOMPARE(fixture.prompter.messages[0].text, kUploadQuestion);
    // The upload question defaults to Yes,
    // so Enter uploads.
    QCOMPARE(fixture.prompter.messages[0].buttons, PromptButtons::YesNo);
    QCOMPARE(fixture.prompter.messages[0].defaultButton, PromptAnswer::Yes);
    QCOMPARE(fixture.prompter.messages[1].text,
             QStringLiteral("Your Support File has been successfully saved to ") + fixture.saveTo);

    const QMap<QString, QByteArray> entries = Entries(fixture.saveTo);
    const QByteArray info = entries.value(SupportFileGenerator::InformationEntryName());
    // The header joins the product name set by the fixture, the program version and the customer
    // name. The typed identifier 00421 becomes TNV00421 in the reference, and the line break
    // inside the reason comes out as CRLF.
    QVERIFY(info.startsWith("Tolvane Zentrix v" + ProgramVersion::Text().toLatin1() +
                            " Support File for Radio North\r\n"));
    QVERIFY(info.contains("Support Reference: [TNV00421]\r\n"));
    QVERIFY(info.contains("Outputs stop\r\nafter midnight\r\n"));
    const QByteArray registry = entries.value(SupportFileGenerator::RegistryEntryName(0));
    QVERIFY(registry.startsWith("REGEDIT4"));
    QVERIFY(registry.contains("ftp.radio.example"));
    QVERIFY(registry.contains("Radio North"));
    // No password value, scrambled or plain, goes into any entry.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QVERIFY2(!it.value().contains("plainHttpPw"), qPrintable(it.key()));
        // Scrambling the same text again must give the same result as when the setting was
        // written; otherwise this check would look for a string that was never stored.
        QVERIFY2(!it.value().contains(ScramblePassword("s3cr3tWord", true).toLatin1()),
                 qPrintable(it.key()));
        // Stricter than the two checks above: the names of the password values must be missing as
        // well, in the playout files as much as in the registry export.
        QVERIFY2(!it.value().contains("Password"), qPrintable(it.key()));
    }
    // The playout files and the cart's transport archive.
    QStringList names;
    // The cart travels as an archive inside the archive. It is found by its upper-case .ZIP ending
    // and opened from memory, where cart 3 appears under its five-digit name CST00003.WAV.
    QByteArray cartZip;
    for (const QString& key : entries.keys()) {
        names << QFileInfo(key).fileName();
        if (key.endsWith(QStringLiteral(".ZIP")))
            cartZip = entries.value(key);
    }
    QVERIFY(names.contains(QStringLiteral("castrel.ini")));
    QVERIFY(names.contains(QStringLiteral("Audwall.ini")));
    QVERIFY(names.contains(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".PLY"));
    QVERIFY(EntriesOfBytes(cartZip).contains(QStringLiteral("CST00003.WAV")));
    // Nothing of the job stays behind: no cart archive beside the carts, no
    // made file in the temporary folder.
    QVERIFY(QDir(fixture.carts()).entryList({"*.ZIP"}).isEmpty());
    QVERIFY(window->SupportFileGenerator1->MadeFile().isEmpty());
}

void TestSupportFile::refusesIncompleteJob_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("sendCart");
    QTest::addColumn<QString>("cart");
    QTest::addColumn<QString>("supportId");
    QTest::addColumn<QString>("message");
    const QString cartText = QStringLiteral(
        "You must enter the number of the cart you want to send, or de-select the Send Cart "
        "option");
    // Spaces and a line break count as no reason, so the text is judged without its surrounding
    // white space.
    QTest::newRow("blank reason") << "  \n " << false << ""
                                  << "1"
                                  << "You must give a reason for this sending this Support File";
    QTest::newRow("empty cart box") << "why" << true << ""
                                    << "1" << cartText;
    // Zero is turned away with the same message as an empty box, so a cart number has to be above
    // zero.
    QTest::newRow("cart 0") << "why" << true << "0"
                            << "1" << cartText;
    // The address is read while the rows are being made, before the row's own fixture exists. The
    // expected text is therefore right only as long as that fixture's settings hold no other
    // address.
    QTest::newRow("blank identifier declined")
        << "why" << false << ""
        << "   "
        << "You should enter a Support ID from Tolvane Technical Support before you create this "
           "Support File.\nIf you do not have one, you should email " +
               SupportEmailAddress() +
               " and you will recieve a code by automated reply.\n\nDo you want to continue?";
}

void TestSupportFile::refusesIncompleteJob() {
    QFETCH(QString, reason);
    QFETCH(bool, sendCart);
    QFETCH(QString, cart);
    QFETCH(QString, supportId);
    QFETCH(QString, message);
    SupportFixture fixture;
    auto window = fixture.window();
    window->txtReason->setPlainText(reason);
    window->chkSendCart->setChecked(sendCart);
    window->txtCartNumber->setText(cart);
    window->txtSupportID->setText(supportId);
    // Queued for all rows, but it matters to the identifier row, where No ends the job. The other
    // rows show a plain message that needs no choice.
    fixture.prompter.queueAnswer(PromptAnswer::No);
    window->cmdMakeFile->click();
    // One message in total shows that the first failed check ends the job, with no later check or
    // question following it. The click needs no waiting because the refusal comes before the job
    // has anything to wait for.
    QCOMPARE(fixture.prompter.texts(), QStringList{message});
    // Only the Support ID question defaults to No.
    if (fixture.prompter.lastMessage().buttons == PromptButtons::YesNo)
        QCOMPARE(fixture.prompter.lastMessage().defaultButton, PromptAnswer::No);
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(window->cmdMakeFile->isEnabled());
}

void TestSupportFile::largeCartAsksFirst_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("asked");
    // The limit itself is still accepted: 10,000,000 bytes raise no question and 10,000,001 do, so
    // the comparison is strictly greater than.
    QTest::newRow("exactly the limit") << qint64(10000000) << false;
    QTest::newRow("one byte more") << qint64(10000001) << true;
}

void TestSupportFile::largeCartAsksFirst() {
    QFETCH(qint64, size);
    QFETCH(bool, asked);
    SupportFixture fixture;
    QFile audio(fixture.carts(QStringLiteral("CST00009.WAV")));
    QVERIFY(audio.open(QIODevice::WriteOnly));
    // Resizing sets the length without writing audio. That is enough, because both rows end before
    // the cart is packed.
    QVERIFY(audio.resize(size));
    audio.close();
    auto window = fixture.window();
    window->chkSendCart->setChecked(true);
    window->txtCartNumber->setText(QStringLiteral("9"));
    // Without an identifier the row at the limit also meets a question that the queued No can end.
    // Both rows thus stop after one box, and the larger one shows that the cart's size is asked
    // about before the missing identifier.
    window->txtSupportID->clear();
    fixture.prompter.queueAnswer(PromptAnswer::No);
    QCoro::waitFor(window->MakeFile());
    QCOMPARE(fixture.prompter.messages.size(), 1);
    QCOMPARE(fixture.prompter.messages[0].text.startsWith("Warning! Cart 9 is very large"), asked);
    // The large-cart question defaults to Yes; the
    // Support ID question asked instead defaults to No.
    QCOMPARE(fixture.prompter.messages[0].defaultButton,
             asked ? PromptAnswer::Yes : PromptAnswer::No);
    QCOMPARE(fixture.saveAsked, 0);
}

// A cart number that passes the entry check may still have nothing behind it. The job then ends
// with a message, goes on to neither upload nor save, leaves no half-made archive beside the carts
// and frees the button for another try.
void TestSupportFile::missingCartEndsJob() {
    SupportFixture fixture;
    auto window = fixture.window();
    window->chkSendCart->setChecked(true);
    window->txtCartNumber->setText(QStringLiteral("5000"));
    QCoro::waitFor(window->MakeFile());
    QVERIFY(fixture.prompter.texts().contains(QStringLiteral("Cart 5000 could not be included")));
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(!window->MakingFile());
    QVERIFY(window->cmdMakeFile->isEnabled());
    QVERIFY(QDir(fixture.carts()).entryList({"*.ZIP"}).isEmpty());
}

void TestSupportFile::cancelledDetailsMakeNothing() {
    SupportFixture fixture;
    auto window = fixture.window();
    window->SupportFileGenerator1->PersonalDetails().setDetails(QString(), QString());
    fixture.prompter.queueInput(QStringLiteral("Ann"));
    // No value stands for Cancel, here at the second question. Two questions asked in all shows
    // that the customer name was not asked for afterwards, and the name given first is thrown away
    // with the rest.
    fixture.prompter.queueInput(std::nullopt);
    QCoro::waitFor(window->MakeFile());
    QCOMPARE(fixture.prompter.asked.size(), 2);
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(fixture.prompter.messages.isEmpty());
    QVERIFY(window->SupportFileGenerator1->PersonalDetails().Name().isEmpty());

    // Details given in the editor are kept and the job goes on.
    fixture.prompter.queueInput(QStringLiteral("Ann"));
    fixture.prompter.queueInput(QStringLiteral("ann@radio.example"));
    // Given with spaces around it to show that the customer name is trimmed before it is stored.
    // This second run on the same window also shows that a cancelled job leaves nothing that
    // blocks the next.
    fixture.prompter.queueInput(QStringLiteral(" Radio North "));
    fixture.prompter.queueAnswer(PromptAnswer::No); // no upload
    QCoro::waitFor(window->MakeFile());
    QCOMPARE(fixture.saveAsked, 1);
    QVERIFY(QFile::exists(fixture.saveTo));
    QCOMPARE(window->SupportFileGenerator1->SenderEmail(), QStringLiteral("ann@radio.example"));
    QCOMPARE(SupportCustomerName(), QStringLiteral("Radio North"));
}

void TestSupportFile::saveFailureIsReported() {
    SupportFixture fixture;
    fixture.saveTo = fixture.Path(QStringLiteral("no/such/folder/support.zip"));
    auto window = fixture.window();
    QCoro::waitFor(window->MakeFile());
    QCOMPARE(fixture.saveAsked, 1);
    // The last message is examined because boxes about the upload may come before it. The
    // comparison stops at the fixed wording, since the description that follows comes from the
    // failed save and may differ between systems.
    QVERIFY(fixture.prompter.lastMessage().text.startsWith(
        "There was a problem saving the Support File to " + fixture.saveTo +
        " and the Description of the error was:\n\n"));
    QVERIFY(!QFile::exists(fixture.saveTo));
}

void TestSupportFile::closeRefusedDuringJob() {
    SupportFixture fixture;
    auto window = fixture.window();
    window->show();
    // Starts as true so that the case fails if the chooser is not called at all.
    bool closed = true;
    // The chooser runs in the middle of the job, which makes it a handy moment to try closing the
    // window. Returning no path then acts as a cancelled save dialog and lets the job finish,
    // after which closing has to work.
    window->SupportFileGenerator1->SaveLocationChooser = [&](const QString&) {
        closed = window->close();
        return std::optional<QString>();
    };
    QCoro::waitFor(window->MakeFile());
    QVERIFY(!closed);
    QVERIFY(fixture.prompter.texts().contains(QStringLiteral(
        "You cannot close this window while a support file is being generated/uploaded")));
    QVERIFY(window->isVisible());
    QVERIFY(window->close());
}

// The job shows the hourglass over its own window while it works, never
// over the whole program: the main and service windows, and every box the
// job raises (its own, the cart transport's and the temporary file name's),
// keep the normal pointer. The window's pointer is normal again at the end.
void TestSupportFile::jobBoxesShowTheNormalPointer_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("a cart that could not be included") << "cart";
    QTest::newRow("the cart transport's report") << "transport";
    QTest::newRow("no temporary file name") << "temporary name";
    QTest::newRow("the personal-details editor") << "details";
    QTest::newRow("the failed creation") << "creation";
}

// Hooks in the prompter record the program's pointer while a box is open, and a handler on
// CreateStarted records both pointers during the work. The causes are chosen so that boxes from
// different parts of the job are covered.
void TestSupportFile::jobBoxesShowTheNormalPointer() {
    QFETCH(QString, cause);
    SupportFixture fixture;
    auto window = fixture.window();
    SupportFileGenerator* generator = window->SupportFileGenerator1;
    const auto programBusy = [] { return QApplication::overrideCursor() != nullptr; };
    // The attribute is checked as well as the shape because a widget without a pointer of its own
    // reports the one it inherits. Only with WA_SetCursor set does the hourglass belong to this
    // window.
    const auto windowBusy = [&window] {
        return window->testAttribute(Qt::WA_SetCursor) &&
               window->cursor().shape() == Qt::WaitCursor;
    };
    QList<bool> programBusyUnderBoxes;
    fixture.prompter.whileShown = [&](const FakePrompter::Message&) {
        programBusyUnderBoxes << programBusy();
    };
    fixture.prompter.whileAsked = [&](const FakePrompter::Input&) {
        programBusyUnderBoxes << programBusy();
    };
    // How the pointers stand while the archive is made.
    std::optional<QPair<bool, bool>> busyWhileMaking; // window, program
    connect(generator, &SupportFileGenerator::CreateStarted, window.get(),
            [&] { busyWhileMaking = qMakePair(windowBusy(), programBusy()); });
    // Set for the two causes where a more exact box comes before the general one about the cart.
    // It also selects which checks are made after the job.
    QString firstBox;
    if (cause == "cart") {
        window->chkSendCart->setChecked(true);
        window->txtCartNumber->setText(QStringLiteral("5000"));
    } else if (cause == "transport" || cause == "temporary name") {
        window->chkSendCart->setChecked(true);
        window->txtCartNumber->setText(QStringLiteral("3"));
        // A plain file in place of the private temporary folder: nothing can
        // be made there, also by root.
        QVERIFY(QDir(TolvaneHome::tempDir()).removeRecursively());
        QFile spoiled(TolvaneHome::tempDir());
        QVERIFY(spoiled.open(QIODevice::WriteOnly));
        if (cause == "temporary name") {
            // Without a part folder, the archive's name is asked of the
            // private temporary folder.
            CartPart[1].Directory.clear();
            firstBox = QStringLiteral("Error getting a temporary file name :");
        } else {
            firstBox = QStringLiteral("There was a problem Opening the temporary file");
        }
    } else if (cause == "details") {
        generator->PersonalDetails().setDetails(QString(), QString());
        fixture.prompter.queueInput(QStringLiteral("Ann"));
        fixture.prompter.queueInput(QStringLiteral("ann@radio.example"));
        fixture.prompter.queueInput(QStringLiteral("Radio North"));
        fixture.prompter.queueAnswer(PromptAnswer::No); // no upload
    } else {
        // Stop, pressed as the archive is being made, makes it fail.
        connect(generator, &SupportFileGenerator::CreateStarted, window.get(),
                [&] { window->cmdStop->click(); });
    }
    QVERIFY(!programBusy());
    QCoro::waitFor(window->MakeFile());
    // Without this check, a job that raised no box would pass the next line by comparing two empty
    // lists.
    QVERIFY(!programBusyUnderBoxes.isEmpty());
    QCOMPARE(programBusyUnderBoxes, QList<bool>(programBusyUnderBoxes.size(), false));
    if (cause == "cart") {
        QCOMPARE(fixture.prompter.texts(), QStringList{"Cart 5000 could not be included"});
    } else if (!firstBox.isEmpty()) {
        const QStringList texts = fixture.prompter.texts();
        // Two boxes are expected: the part that failed reports its own cause, then the job adds
        // which cart it could not include.
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.first().startsWith(firstBox), qPrintable(texts.first()));
        QCOMPARE(texts.last(), QStringLiteral("Cart 3 could not be included"));
    } else if (cause == "details") {
        QCOMPARE(fixture.prompter.asked.size(), 3);
        // True for the window and false for the program: the hourglass is shown over the job's own
        // window alone.
        QCOMPARE(busyWhileMaking, std::optional(qMakePair(true, false)));
        QCOMPARE(fixture.saveAsked, 1);
    } else {
        QCOMPARE(fixture.prompter.texts(),
                 QStringList{"There was a problem creating the Support File - Stopped by the "
                             "user"});
        QCOMPARE(busyWhileMaking, std::optional(qMakePair(true, false)));
    }
    QVERIFY(!programBusy());
    QVERIFY(!windowBusy());
}

void TestSupportFile::keysOfTheWindow_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("outcome"); // make, newline, close
    // The rows cover Return and keypad Enter, which are different keys in Qt, and controls that
    // would treat Enter differently if left to themselves, such as a check box, a date box and a
    // button.
    QTest::newRow("Enter in the support ID")
        << "txtSupportID" << int(Qt::Key_Return) << false << "make";
    QTest::newRow("keypad Enter in the support ID")
        << "txtSupportID" << int(Qt::Key_Enter) << true << "make";
    QTest::newRow("Enter in the cart number")
        << "txtCartNumber" << int(Qt::Key_Return) << false << "make";
    QTest::newRow("Enter on a check box")
        << "chkAudiowall" << int(Qt::Key_Return) << false << "make";
    QTest::newRow("Enter on a date") << "dtpStartDate" << int(Qt::Key_Return) << false << "make";
    QTest::newRow("Enter on Make File") << "cmdMakeFile" << int(Qt::Key_Return) << false << "make";
    QTest::newRow("Enter in the reason")
        << "txtReason" << int(Qt::Key_Return) << false << "newline";
    QTest::newRow("Esc in the reason") << "txtReason" << int(Qt::Key_Escape) << false << "close";
    QTest::newRow("Esc in the support ID")
        << "txtSupportID" << int(Qt::Key_Escape) << false << "close";
}

// Keys pressed in the window's controls, with the focus where the user put
// it: Enter makes the file (the blank reason's message shows that it ran)
// except in the reason box, and Esc closes the window.
void TestSupportFile::keysOfTheWindow() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(QString, outcome);
    SupportFixture fixture;
    auto window = fixture.window();
    // A blank reason stops the job at its first check, so Enter leaves a single message behind and
    // no archive has to be made to prove that it ran.
    window->txtReason->setPlainText(QStringLiteral("  "));
    window->chkSendCart->setChecked(true);
    window->txtCartNumber->setText(QStringLiteral("5"));
    window->show();
    window->activateWindow();
    // Keyboard focus can be given only in an active window, so the case waits for activation and
    // then for the focus itself before it presses a key.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* target = window->findChild<QWidget*>(control);
    QVERIFY(target);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // A real keypad Enter carries the keypad modifier, so the test sends it too; otherwise a
    // handler that looks at modifiers would see a key press that no keyboard makes.
    QTest::keyClick(target, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    const QStringList reasonMessage{
        QStringLiteral("You must give a reason for this sending this Support File")};
    // The three comparisons are made for every row, so they also catch side effects: Esc must not
    // start a job, and Enter in the reason box must neither start one nor close the window.
    QCOMPARE(fixture.prompter.texts(), outcome == "make" ? reasonMessage : QStringList());
    QCOMPARE(window->txtReason->toPlainText().contains(QLatin1Char('\n')), outcome == "newline");
    QCOMPARE(window->isVisible(), outcome != "close");
}

void TestSupportFile::uploadAnswers_data() {
    QTest::addColumn<QList<int>>("statuses"); // the service's answers in turn
    QTest::addColumn<QStringList>("inputs");  // the details editor's answers; "" cancels
    QTest::addColumn<QStringList>("boxes");   // after the upload question
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("lastEmail"); // sent with the last request
    const QString cancel;
    QTest::newRow("sent") << QList<int>{200} << QStringList{} << QStringList{kSent} << false
                          << "ann@radio.example";
    QTest::newRow("refused e-mail, editor cancelled")
        << QList<int>{422} << QStringList{cancel} << QStringList{kInvalidEmail} << true
        << "ann@radio.example";
    // The first request gets 422, which opens the details editor; its three answers are name,
    // address and customer. The second request then gets 200 and carries the new address, and
    // because it was delivered nothing is saved locally.
    QTest::newRow("refused e-mail, corrected")
        << QList<int>{422, 200} << QStringList{"Ann", "ann@north.example", "Radio North"}
        << QStringList{kInvalidEmail, kSent} << false << "ann@north.example";
    // A blocked address also opens the editor, as a refused one does, since another address might
    // be accepted. Cancelling it leads to the local save.
    QTest::newRow("blocked e-mail") << QList<int>{403} << QStringList{cancel}
                                    << QStringList{kEmailBlocked} << true << "ann@radio.example";
    // With 423 the sender is blocked whatever the address, so the editor does not open and the job
    // goes straight on to the local save.
    QTest::newRow("blocked sender")
        << QList<int>{423} << QStringList{}
        << QStringList{QStringLiteral("You can not upload a support file because your TOLVID has "
                                      "been blocked.") +
                       kThenSave}
        << true << "ann@radio.example";
    // A status without a meaning of its own is reported by number. The job still offers the local
    // save, so the made file is not lost.
    QTest::newRow("service fault")
        << QList<int>{500} << QStringList{}
        << QStringList{QStringLiteral("There was a problem uploading the Support File - The "
                                      "support service answered with status 500")}
        << true << "ann@radio.example";
}

void TestSupportFile::uploadAnswers() {
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, boxes);
    QFETCH(bool, saved);
    QFETCH(QString, lastEmail);
    SupportFixture fixture;
    HttpTestServer service(fixture.Path(QStringLiteral("service")));
    QVERIFY(service.start());
    service.setAnswerStatuses(statuses);
    SetSupportUploadAddress(QStringLiteral("http://127.0.0.1:%1/upload").arg(service.port()));
    SetSupportCustomerName(QStringLiteral("Radio South"));
    auto window = fixture.window();
    // No answer is queued for the upload question itself; the case relies on the prompter then
    // letting the upload go ahead.
    for (const QString& input : inputs)
        fixture.prompter.queueInput(input.isEmpty() ? std::nullopt : std::optional<QString>(input));

    QCoro::waitFor(window->MakeFile());

    QStringList shown = QStringList{kUploadQuestion} + boxes;
    if (saved)
        shown << QStringLiteral("Your Support File has been successfully saved to ") +
                     fixture.saveTo;
    QCOMPARE(fixture.prompter.texts(), shown);
    QCOMPARE(fixture.saveAsked, saved ? 1 : 0);
    QVERIFY(!window->MakingFile());
    QVERIFY(window->pnlStatus->isHidden());
    const QList<HttpTestServer::Request> requests = service.requests();
    // One request for each status shows that the job sends again only after corrected details, and
    // does not repeat a refused upload by itself.
    QCOMPARE(requests.size(), statuses.size());
    const HttpTestServer::Request& last = requests.last();
    QVERIFY(last.requestLine.startsWith("POST /upload "));
    QVERIFY(last.header("Content-Type").startsWith("multipart/form-data"));
    QCOMPARE(FormField(last.body, "email"), lastEmail.toUtf8());
    // Three inputs mean that the editor was completed, so its customer name must replace the
    // stored Radio South in the request.
    QCOMPARE(FormField(last.body, "customer"),
             inputs.size() == 3 ? QByteArray("Radio North") : QByteArray("Radio South"));
    QCOMPARE(FormField(last.body, "reference"), QByteArray("[TNV00421]"));
    // The received bytes are opened as an archive, which shows that the file arrived whole and
    // that its reference agrees with the one sent as a form field.
    const QMap<QString, QByteArray> sent = EntriesOfBytes(FormField(last.body, "file"));
    QVERIFY(sent.value(SupportFileGenerator::InformationEntryName()).contains("[TNV00421]"));
}

void TestSupportFile::uploadWithoutAUsableAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("box");
    const QString unreadable =
        QStringLiteral("You can not upload a support file because the information could not be "
                       "read to determine where to upload the Support File to.") +
        kThenSave;
    QTest::newRow("none set") << "" << unreadable;
    QTest::newRow("not an address") << "::nonsense" << unreadable;
    QTest::newRow("plain http to another machine") << "http://support.example/upload" << unreadable;
    // CLOSED is a marker that the test replaces with a real local address before use.
    QTest::newRow("no connection")
        << "CLOSED"
        << QStringLiteral("You can not upload a support file because a connection to the "
                          "Internet could not be found.") +
               kThenSave;
}

void TestSupportFile::uploadWithoutAUsableAddress() {
    QFETCH(QString, address);
    QFETCH(QString, box);
    SupportFixture fixture;
    if (address == "CLOSED") {
        // A port that was free a moment ago: nothing listens there.
        QTcpServer probe;
        // The probe learns a free port and gives it up at the end of this block. By the time the
        // upload connects, its attempt is refused quickly instead of running into a timeout.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        address = QStringLiteral("http://127.0.0.1:%1/upload").arg(probe.serverPort());
    }
    SetSupportUploadAddress(address);
    auto window = fixture.window();
    QCoro::waitFor(window->MakeFile());
    // The failed upload is explained first, and then the file is saved locally with its usual
    // confirmation.
    QCOMPARE(fixture.prompter.texts(),
             (QStringList{kUploadQuestion, box,
                          QStringLiteral("Your Support File has been successfully saved to ") +
                              fixture.saveTo}));
    QCOMPARE(fixture.prompter.messages[1].icon, PromptIcon::Exclamation);
    QCOMPARE(fixture.saveAsked, 1);
}

void TestSupportFile::stopCancelsTheUpload() {
    SupportFixture fixture;
    QTcpServer silent;
    QVERIFY(UseSilentService(silent));
    auto window = fixture.window();
    int progressEvents = 0;
    bool stopShownWhileSending = false;
    connect(window->SupportFileGenerator1, &SupportFileGenerator::UploadProgress, window.get(),
            [&](float, bool&) {
                // Stop is pressed on the first report only. A final count of one then shows that
                // no further progress was reported after the click, even though the click came
                // from inside the upload's own callback.
                if (++progressEvents == 1) {
                    // This window is not shown in the case, so isVisible() would be false.
                    // isVisibleTo asks whether the button would appear if the window were shown.
                    stopShownWhileSending = window->cmdStop->isVisibleTo(window.get()) &&
                                            window->lblStatus->text() == "Sending...";
                    window->cmdStop->click();
                }
            });

    QCoro::waitFor(window->MakeFile());

    QVERIFY(stopShownWhileSending);
    QCOMPARE(progressEvents, 1);                                      // ended at once by Stop
    QCOMPARE(fixture.prompter.texts(), QStringList{kUploadQuestion}); // no box, no save
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(!window->MakingFile());
    QVERIFY(window->pnlStatus->isHidden());
    QVERIFY(window->cmdMakeFile->isEnabled());
}

// Stop clicked while the upload waits on its silent service, and the window
// destroyed then (its owner went): either ends the job there and then,
// quietly, and the upload lets go of its connection and the made file.
void TestSupportFile::uploadEndsAtOnce_data() {
    QTest::addColumn<bool>("destroyWindow");
    QTest::newRow("Stop") << false;
    QTest::newRow("window destroyed") << true;
}

void TestSupportFile::uploadEndsAtOnce() {
    QFETCH(bool, destroyWindow);
    SupportFixture fixture;
    QTcpServer silent;
    QVERIFY(UseSilentService(silent));
    auto window = fixture.window();
    WaitingUpload upload(*window, silent);
    // These checks fix the starting point: the job is waiting, and its made file exists. Without
    // them, the later checks could pass for a job that had not begun.
    QVERIFY(upload.started());
    QVERIFY(!upload.job.isReady());
    QVERIFY(window->MakingFile());
    QVERIFY(QFile::exists(upload.made));

    // Destroying the window takes its generator along while the job is suspended. The upload
    // object keeps no reference to the window, so it can still be asked about the job afterwards.
    if (destroyWindow)
        window.reset();
    else
        window->cmdStop->click();

    // Checked with no event loop in between, so the job has to finish within the click or the
    // destruction itself.
    QVERIFY(upload.job.isReady());
    QVERIFY(!window || !window->MakingFile());
    QVERIFY(!window || window->cmdMakeFile->isEnabled());
    QCOMPARE(fixture.prompter.texts(), QStringList{kUploadQuestion}); // no box, no save
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(!QFile::exists(upload.made));
    // The service learns of the closed connection through socket events, so this check has to
    // wait, unlike the ones before it.
    QTRY_COMPARE(upload.peer->state(), QAbstractSocket::UnconnectedState);
}

// The program closing while the upload waits on its silent service (the
// main window cancels every wait, then closes the open windows): the job
// ends at once and quietly, and the window lets itself be closed.
void TestSupportFile::closingEndsTheUpload() {
    SupportFixture fixture;
    QTcpServer silent;
    QVERIFY(UseSilentService(silent));
    auto window = fixture.window();
    window->show();
    WaitingUpload upload(*window, silent);
    QVERIFY(upload.started());
    QVERIFY(window->MakingFile());

    // The order matters. Cancelling the waits ends the job, and only then may the window close;
    // during a running job close() is refused with a box, as closeRefusedDuringJob shows.
    CancelAllWaits();
    QVERIFY(window->close());

    QVERIFY(upload.job.isReady());
    QVERIFY(!window->MakingFile());
    QVERIFY(!window->isVisible());
    // No error box, no "cannot close" box, no save.
    QCOMPARE(fixture.prompter.texts(), QStringList{kUploadQuestion});
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(!QFile::exists(upload.made));
    QTRY_COMPARE(upload.peer->state(), QAbstractSocket::UnconnectedState);
}

// While the service is silent the upload sleeps: nothing wakes it, and no
// progress is reported, until something happens.
void TestSupportFile::waitingUploadWakesNothing() {
    SupportFixture fixture;
    QTcpServer silent;
    QVERIFY(UseSilentService(silent));
    auto window = fixture.window();
    WaitingUpload upload(*window, silent);
    QVERIFY(upload.started());
    // What the upload had to send has gone.
    QTest::qWait(200);
    // Created after the pause, so traffic from sending the request is not counted.
    const WakeupCounter counter;
    QTest::qWait(1000);
    qInfo("%d wake-ups in a second of silence", counter.wakeups());
    // A few wake-ups are tolerated because other parts of the program may cause them. An upload
    // that polled, say every 100 ms, would cause about ten in this second and fail.
    QVERIFY2(counter.wakeups() <= 5, "the upload woke while its service was silent");
    QVERIFY(!upload.job.isReady());
    window->cmdStop->click();
    QVERIFY(upload.job.isReady());
}

// A service that takes the upload and then neither takes nor says anything
// for the stall limit ends it as a failure, and the connection is let go.
void TestSupportFile::uploadEndsWhenNothingMoves() {
    // Calls the upload without window or job so that a limit of 1000 ms can be passed in, which
    // keeps the case short.
    SupportFixture fixture;
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString file = fixture.Path(QStringLiteral("out/support.zip"));
    // The upload treats the file as plain bytes, so 20,000 letters serve as well as an archive.
    fixture.touch(file, QByteArray(20000, 'z'));
    const SupportUploadRequest request{
        QStringLiteral("http://127.0.0.1:%1/upload").arg(silent.serverPort()), file,
        QStringLiteral("ann@radio.example"), QStringLiteral("Radio North"), QString()};
    QList<float> reported;
    QElapsedTimer clock;
    clock.start();
    const SupportUploadOutcome outcome = QCoro::waitFor(RunSupportUpload(
        request,
        [&](float percent) {
            reported << percent;
            // False lets the upload carry on, so the stall limit is what ends it.
            return false;
        },
        {}, 1000));
    QCOMPARE(outcome.code, qint32(SupportSendFailed));
    QCOMPARE(outcome.description,
             QStringLiteral("The support service took and sent nothing for 1 s"));
    // The lower bound shows that the limit was really waited out; the upper one leaves room for a
    // slow machine while still catching an upload that does not stop.
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY2(clock.elapsed() < 5000, "the upload waited on after its stall limit");
    // Reported at the start and once it had all gone.
    QVERIFY(reported.size() >= 2);
    QCOMPARE(reported.first(), 0.0f);
    QCOMPARE(reported.last(), 100.0f);
    // The server accepted the connection while waitFor ran the event loop, so it can be collected
    // afterwards and watched until the upload's side has closed it.
    QTcpSocket* peer = silent.nextPendingConnection();
    QVERIFY(peer);
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
}

// Make File pressed once closing has begun makes nothing and asks nothing.
void TestSupportFile::noJobStartsWhileClosing() {
    SupportFixture fixture;
    auto window = fixture.window();
    // The window already exists when closing begins, as it would for a user. The refusal is silent
    // and puts nothing out of use; cleanup() lifts the cancelled state for the cases that follow.
    CancelAllWaits();
    QCoro::waitFor(window->MakeFile());
    QVERIFY(fixture.prompter.texts().isEmpty());
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(!window->MakingFile());
    QVERIFY(window->cmdMakeFile->isEnabled());
}

void TestSupportFile::largeFileAsksBeforeSending() {
    SupportFixture fixture;
    HttpTestServer service(fixture.Path(QStringLiteral("service")));
    QVERIFY(service.start());
    SetSupportUploadAddress(QStringLiteral("http://127.0.0.1:%1/upload").arg(service.port()));
    // Random bytes do not shrink in the archive.
    QByteArray noise(int(SupportFileGenerator::LargeUploadBytes), Qt::Uninitialized);
    // The fixed seed gives the same bytes in each run. fillRange works in 32-bit words, hence the
    // cast and the division by four.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    // The .INI ending is what gets the file collected, since no option of the window picks it.
    fixture.touch(fixture.data(QStringLiteral("BIG.INI")), noise);
    auto window = fixture.window();
    fixture.prompter.queueAnswer(PromptAnswer::Yes); // upload
    fixture.prompter.queueAnswer(PromptAnswer::No);  // not this large file

    QCoro::waitFor(window->MakeFile());

    QCOMPARE(fixture.prompter.texts(),
             (QStringList{kUploadQuestion,
                          QStringLiteral("Caution - this Support File is quite large and may "
                                         "take some time to send.\n\nAre you sure you want to "
                                         "continue?")}));
    QCOMPARE(fixture.prompter.messages[1].icon, PromptIcon::Question);
    // ConfirmRequest's question defaults to Yes.
    QCOMPARE(fixture.prompter.messages[1].buttons, PromptButtons::YesNo);
    QCOMPARE(fixture.prompter.messages[1].defaultButton, PromptAnswer::Yes);
    // The service saw no request, so the size question comes before anything is sent. Declining it
    // ends the job without the local save that follows a failed upload.
    QVERIFY(service.requests().isEmpty());
    QCOMPARE(fixture.saveAsked, 0);
}

void TestSupportFile::supportEmailAddressIsASetting() {
    SupportFixture fixture;
    const QString key = QStringLiteral("SOFTWARE\\Tolvane\\ZNT\\Support");
    // Read before the setting is written, so it can serve as the reference for the later
    // comparison.
    const QString builtIn = SupportEmailAddress();
    QVERIFY(builtIn.contains('@'));
    fixture.store().writeString(HKEY_LOCAL_MACHINE, key, QStringLiteral("SupportEmailAddress"),
                                QStringLiteral("help@north.example"));
    QCOMPARE(SupportEmailAddress(), QStringLiteral("help@north.example"));
    auto window = fixture.window();
    window->txtSupportID->clear();
    fixture.prompter.queueAnswer(PromptAnswer::No);
    QCoro::waitFor(window->MakeFile());
    // The changed address must also reach the text of the identifier question, so the message is
    // built when it is shown. value(0) gives an empty text if no box appeared, and the check then
    // fails cleanly.
    QVERIFY(fixture.prompter.texts().value(0).contains("you should email help@north.example and"));
    fixture.store().writeString(HKEY_LOCAL_MACHINE, key, QStringLiteral("SupportEmailAddress"),
                                QString());
    QCOMPARE(SupportEmailAddress(), builtIn);
}

// Creates the QApplication that the widgets need and runs the cases in the order in which the
// class declares them.
QTEST_MAIN(TestSupportFile)
#include "tst_supportfile.moc"
