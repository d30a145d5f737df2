/*
 * Tests how one service's settings travel between the registry, a ServiceSettingsFields value and
 * the settings dialog. The field tests read a service, alter the fields with Edit(), then check or
 * write them and look at the raw stored values through Stored(). The dialog tests drive the real
 * widgets and watch the same store, a FakeMainWindow that counts reports and a prompter that
 * records messages and gives queued answers. init() and cleanup() run around every test and data
 * row, so the tests rely on starting from a new installation. Most expectations for service 2
 * share the key in kKey, and the message constants are compared as whole texts.
 */
#include "core/Registry.h"
#include "core/windows/SystemColour.h"
#include "dialogs/InfoSource.h"
#include "dialogs/ServiceSettingsDialog.h"
#include "dialogs/ServiceSettingsFields.h"
#include "dialogs/StandardDialogs.h"
#include "service/MainWindowLink.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/TestInstallation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHostInfo>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// The tests work on service 2 and not on service 1, so a mix-up of service numbers shows up as a
// value in the wrong key. The helpers below depend on this key, and tests that use them must
// therefore pass 2 as the service number.
const QString kKey = QStringLiteral("Software\\Tolvane\\ZNT\\Service2");
// Stands for "no such value" in comparisons. The round-trip rows spell the same text inside their
// "name=value" pairs, so a change here has to be made in those rows as well.
const char* const kMissing = "<missing>";

QString SubKey(const QString& kind) {
    return kKey + QLatin1Char('\\') + kind;
}

// A stored value as text, kMissing when there is none; DWORDs in decimal.
QString Stored(const QString& key, const QString& name) {
    // The string query comes first, and a non-zero result means there is no value. Empty text with
    // a zero result may be a number, so a numeric read follows. If that yields nothing either, the
    // empty text is returned, which keeps an empty value distinct from kMissing.
    QString text;
    if (QueryRegistryStringValue(HKEY_LOCAL_MACHINE, key, name, text) != 0)
        return QLatin1String(kMissing);
    if (text.isEmpty()) {
        // -999999 is the marker for "no number here". It has to be a value that no test stores,
        // because a stored -999999 would come back as empty text, while 0 and -3 must come back as
        // numbers.
        const qint32 number = GetRegistryLong(HKEY_LOCAL_MACHINE, key, name, -999999);
        if (number != -999999)
            return QString::number(number);
    }
    return text;
}

void StoreText(const QString& name, const QString& value, const QString& key = kKey) {
    SaveRegistryString(HKEY_LOCAL_MACHINE, key, name, value, QString());
}

// Passes -999999 as the last argument rather than a plausible setting such as 0 or 1. Tests depend
// on odd numbers really reaching the store: a BouncePort of 0 is expected to read back as 0,
// whereas an absent one reads as 1.
void StoreLong(const QString& name, qint32 value) {
    SaveRegistryLong(HKEY_LOCAL_MACHINE, kKey, name, value, -999999);
}

// Turns the position in the list into the enumerator, so the list must keep the order of
// PeriodicKind: "Encoder" is at index 2 and gives PeriodicKind(2). The match is exact and
// case-sensitive, and an unknown name gives PeriodicKind(-1), which is no kind at all.
PeriodicKind KindNamed(const QString& name) {
    static const QStringList names{"DAB", "Web", "Encoder", "HTTP", "Serial"};
    return PeriodicKind(names.indexOf(name));
}

// Applies edits "field=value" to the fields; a periodic "DAB=3" ticks the
// kind, "DAB-=3" fills its box and clears the tick.
void Edit(ServiceSettingsFields& f, const QStringList& edits) {
    for (const QString& edit : edits) {
        // The split is at the first "=" and the value keeps any later ones. "DAB=" gives the field
        // "DAB" with empty text, which is how a row ticks a kind and leaves its box blank. Edits
        // are applied in list order, so a later edit of the same field wins.
        const QString field = edit.section('=', 0, 0);
        const QString value = edit.section('=', 1);
        // A field name not matched in this chain falls through to the periodic kinds at the end,
        // where KindNamed() has no entry for it. A new field therefore needs its own branch before
        // those two. Some branches set a flag along with the text: "bounce= host " also turns the
        // bounce link on, while "bouncePort=20" leaves that flag as it was.
        if (field == "name")
            f.serviceName = value;
        else if (field == "noPicture")
            f.noPictureFileName = value;
        else if (field == "logging")
            f.logging = true, f.loggingPath = value;
        else if (field == "travel")
            f.travelFlag = true, f.travelFlagText = value;
        else if (field == "travelOff")
            f.travelFlag = false, f.travelFlagText = value;
        else if (field == "timeout")
            f.travelFlagTimeout = value;
        else if (field == "numberUpdates")
            f.numberUpdates = value;
        else if (field == "display")
            f.updateDisplay = value;
        else if (field == "bounce")
            f.bounce = true, f.bounceServer = value;
        else if (field == "bouncePort")
            f.bouncePort = value.toInt();
        else if (field == "controlPort")
            f.controlPort = value.toInt();
        else if (field == "source")
            f.sourceCode = value.toInt();
        else if (field == "dallet50")
            f.dallet50File = value;
        else if (field == "generic")
            f.genericTextFile = value;
        else if (field == "cart")
            f.cartLines = {value.section(',', 0, 0).toInt(), value.section(',', 1, 1).toInt(),
                           value.section(',', 2, 2).toInt()};
        else if (field == "timing")
            f.updateOnTimingChange = value == "1";
        else if (field == "presenter")
            f.processPresenterUpdates = value == "1";
        else if (field == "show")
            f.processShowUpdates = value == "1";
        else if (field.endsWith('-'))
            f.PeriodicOf(KindNamed(field.chopped(1))) = {false, value};
        else
            f.PeriodicOf(KindNamed(field)) = {true, value};
    }
}

// Stands in for the main window and records what the dialog tells it. The count rises on every
// call of the setter, including those that pass false, so a test can tell "reported as unchanged"
// from "not reported". The popup and finish calls do nothing, since these tests look at the
// changed flag alone.
class FakeMainWindow : public MainWindowLink {
public:
    void ServiceFinished() override {}
    bool ServicePropertiesChanged() const override { return changed; }
    void SetServicePropertiesChanged(bool value) override {
        changed = value;
        ++reports;
    }
    void ShowServicePopup(QWidget*, const QPoint&) override {}
    void ShowServiceMainPopup(QWidget*, const QPoint&) override {}

    bool changed = false;
    int reports = 0;
};

// Finds the dialog among the application's top-level windows, because the object from
// LoadServiceSettings() is used here through an interface that does not hand out the widget.
// Hidden windows are in that list too, so a result does not mean the dialog is visible. The first
// match is returned, which is unambiguous while one such dialog exists.
frmServiceSettings* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<frmServiceSettings*>(widget))
            return dialog;
    }
    return nullptr;
}

// These texts are compared character for character with what the prompter recorded, so a change of
// wording in the dialog has to be repeated here.
const QString kInfo = QStringLiteral("You must specify a name for this ZNT Service");
const QString kLogPath = QStringLiteral("You must enter a Path to store the Log files in");
const QString kTravelText = QStringLiteral("To use the Travel Flag feature, you must enter the "
                                           "text to examine the Current Item's Title.");
const QString kTravelTime = QStringLiteral("To use the Travel Flag feature, you must enter the "
                                           "number of seconds to turn off the flag after.");
const QString kUpdates = QStringLiteral("You can only have up to 999 updates on a server");
const QString kDisplay = QStringLiteral(
    "You can only specify an ZNT Display Update Interval from 0 to 3600 seconds (1 hour)");
// The kind is passed with its article, as in "a DAB" or "an HTTP", because the article is part of
// the sentence that is compared.
QString IntervalMessage(const QString& kind) {
    return "You must specify " + kind + " Update Interval from 0 to 3600 seconds (1 hour)";
}
const QString kComputer = QStringLiteral("You must enter a Computer Name");
const QString kTravelBeyond = QStringLiteral("The Travel Flag timeout cannot be above 32767");
QString OwnBounceMessage(int controlNumber) {
    return QStringLiteral("Port %1 of this computer is a control port of this ZNT: a bounce link "
                          "to it would send every message back to this ZNT for ever. Bounce to "
                          "another ZNT (another computer or port).")
        .arg(controlNumber);
}

// One of this machine's addresses that is not a loopback one; "" when it has
// none.
QString InterfaceAddress() {
    // Only IPv4 addresses are taken, and the first one found is returned. The caller leaves out
    // its data row when the result is empty, so a machine without a network still runs the
    // remaining rows.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QString();
}

} // namespace

// The private slots are what Qt Test runs, and a slot ending in _data supplies the rows for the
// slot of the same name. The prompter is declared before the object that installs it, so on
// destruction, which runs in reverse order, the installer goes first.
class TestServiceSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsOnAnEmptyStore();
    void defaultName_data();
    void defaultName();
    void checks_data();
    void checks();
    void missingLoggingFolder_data();
    void missingLoggingFolder();
    void okOnAnEmptyServiceWritesTheShownDefaults();
    void roundTrip_data();
    void roundTrip();
    void writeLeavesOtherValuesAlone();
    void storedValuesTheListsCannotShow();

    void dialogShowsTheStoredService();
    void dialogFilledAndOkWritesAndReportsChanged();
    void dialogRefusalKeepsItOpenAndWritesNothing();
    void generalRefusalShowsItsTabBeforeTheMessage_data();
    void generalRefusalShowsItsTabBeforeTheMessage();
    void dialogCancelAndCloseBox();
    void bounceToThisProgramIsRefused_data();
    void bounceToThisProgramIsRefused();
    void cancelWhileTheBounceComputerIsLookedUp();
    void storedValuesLongerThanTheirBoxesAreShownWholeAndKept();
    void numberBoxesLimitTyping();
    void controlPortBelowOneSelectsPortOne_data();
    void controlPortBelowOneSelectsPortOne();
    void boxesSelectTheirTextOnFocus();
    void governedBoxesShowTheirStateInColour_data();
    void governedBoxesShowTheirStateInColour();

private:
    std::unique_ptr<TestInstallation> mInstall;
    FakePrompter mPrompter;
    std::unique_ptr<ScopedPrompter> mScoped;
};

// The prompter is a plain member and lives as long as the test object, so messages from the
// previous row have to be cleared. Without that, comparisons of the whole message list would fail
// in the next row.
void TestServiceSettings::init() {
    mInstall = std::make_unique<TestInstallation>();
    mPrompter.clear();
    mScoped = std::make_unique<ScopedPrompter>(mPrompter);
}

// Undoes init() in reverse: the prompter is uninstalled before the installation it was used with
// is removed. Qt Test calls this even after a failed comparison has left the test early, so tests
// need no clean-up of their own for these two.
void TestServiceSettings::cleanup() {
    mScoped.reset();
    mInstall.reset();
}

// Pins down what a service without stored values looks like, which other tests use as their
// starting point. Note that the encoder is the one periodic kind ticked at first, with 5, and that
// presenter and show updates start switched on.
void TestServiceSettings::defaultsOnAnEmptyStore() {
    const ServiceSettingsFields f = ReadServiceSettingsFields(2);
    QCOMPARE(f.serviceName, DefaultServiceName(2));
    QCOMPARE(f.noPictureFileName, QStringLiteral("nopicture.jpg"));
    QVERIFY(!f.logging);
    QCOMPARE(f.loggingPath, QString());
    QVERIFY(!f.travelFlag);
    QCOMPARE(f.travelFlagTimeout, QStringLiteral("60"));
    QCOMPARE(f.sourceCode, kSourcePlayout);
    QCOMPARE(f.controlPort, 1);
    // The extra parentheses keep the commas inside the braces from being taken as further macro
    // arguments.
    QCOMPARE(f.cartLines, (std::array<int, 3>{1, 2, 3}));
    for (int i = 0; i < kPeriodicKinds; ++i) {
        const bool encoder = PeriodicKind(i) == PeriodicKind::Encoder;
        QCOMPARE(f.periodic[size_t(i)].ticked, encoder);
        QCOMPARE(f.periodic[size_t(i)].text, encoder ? QStringLiteral("5") : QString());
    }
    QCOMPARE(f.numberUpdates, QStringLiteral("25"));
    QCOMPARE(f.updateDisplay, QStringLiteral("10"));
    QVERIFY(!f.updateOnTimingChange);
    QVERIFY(f.processPresenterUpdates);
    QVERIFY(f.processShowUpdates);
    QVERIFY(!f.bounce);
    QCOMPARE(f.bounceServer, QString());
    QCOMPARE(f.bouncePort, 1);
}

// A null string in the "stored" column means that nothing is stored. The last row has blanks
// around the name to show that reading does not trim it.
void TestServiceSettings::defaultName_data() {
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("service 1 alone") << 1 << QString() << DefaultServiceName(1);
    QTest::newRow("service 2 numbered") << 2 << QString() << DefaultServiceName(1) + " 2";
    QTest::newRow("stored name kept as is") << 2 << " Radio "
                                            << " Radio ";
}

void TestServiceSettings::defaultName() {
    QFETCH(int, service);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // Tests for null and not for empty, so a row could also store an empty name. The key is built
    // from the service number because the rows cover service 1 as well as 2.
    if (!stored.isNull())
        StoreText("ServiceName", stored,
                  "Software\\Tolvane\\ZNT\\Service" + QString::number(service));
    QCOMPARE(ReadServiceSettingsFields(qint16(service)).serviceName, shown);
    // Guards the first rows: if the default name were empty, they would compare one empty text
    // with another and prove nothing.
    QVERIFY(!DefaultServiceName(1).isEmpty());
}

// Each row gives edits to the default fields, the one message expected (empty when the check
// passes) and whether the refusal asks for the General tab. That last column is true for a blank
// logging path and for the travel flag's text and timeout, and false for the other refusals here.
void TestServiceSettings::checks_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("generalTab");
    QTest::newRow("defaults pass") << QStringList{} << QString() << false;
    QTest::newRow("name of blanks") << QStringList{"name=   "} << kInfo << false;
    QTest::newRow("name with leading blanks") << QStringList{"name=  A"} << QString() << false;
    QTest::newRow("logging path blank") << QStringList{"logging=  "} << kLogPath << true;
    QTest::newRow("travel text blank") << QStringList{"travel= "} << kTravelText << true;
    QTest::newRow("travel timeout 0")
        << QStringList{"travel=T", "timeout=0"} << kTravelTime << true;
    QTest::newRow("travel timeout no number")
        << QStringList{"travel=T", "timeout=x"} << kTravelTime << true;
    // The numbers are checked as stored (or read by the service), rounded
    // half to even.
    QTest::newRow("travel timeout .4 is 0")
        << QStringList{"travel=T", "timeout=.4"} << kTravelTime << true;
    // A tie goes to the even neighbour: .5 becomes 0 and is refused, while 0.6 becomes 1 and
    // passes.
    QTest::newRow("travel timeout .5 is 0")
        << QStringList{"travel=T", "timeout=.5"} << kTravelTime << true;
    QTest::newRow("travel timeout 0.6 is 1")
        << QStringList{"travel=T", "timeout=0.6"} << QString() << false;
    // The tie here lies between 32767 and 32768. The even one is 32768, which no longer fits in 16
    // signed bits, so the upper limit is tested after rounding and not on the typed text.
    QTest::newRow("travel timeout 32767.5 is 32768")
        << QStringList{"travel=T", "timeout=32767.5"} << kTravelBeyond << true;
    QTest::newRow("DAB .4 is 0") << QStringList{"DAB=.4"} << IntervalMessage("a DAB") << false;
    QTest::newRow("HTTP .5 is 0") << QStringList{"HTTP=.5"} << IntervalMessage("an HTTP") << false;
    QTest::newRow("Serial 0.6 is 1") << QStringList{"Serial=0.6"} << QString() << false;
    // 3600.5 rounds to the even 3600 and just passes, while 3600.6 in the next row becomes 3601
    // and is refused. A check on the unrounded number would refuse both.
    QTest::newRow("Web 3600.5 is 3600") << QStringList{"Web=3600.5"} << QString() << false;
    QTest::newRow("Encoder 3600.6 is 3601")
        << QStringList{"Encoder=3600.6"} << IntervalMessage("an Encoder") << false;
    QTest::newRow("999.4 updates are 999")
        << QStringList{"numberUpdates=999.4"} << QString() << false;
    QTest::newRow("999.6 updates are 1000")
        << QStringList{"numberUpdates=999.6"} << kUpdates << false;
    QTest::newRow("-0.4 updates are 0") << QStringList{"numberUpdates=-0.4"} << QString() << false;
    QTest::newRow("display 3600.4 is 3600") << QStringList{"display=3600.4"} << QString() << false;
    // With the flag not ticked, its text and timeout are not checked, so a blank text and a 0
    // pass. The row with 99999 shows the same for the upper limit.
    QTest::newRow("travel not ticked, timeout 0")
        << QStringList{"travelOff=", "timeout=0"} << QString() << false;
    // The service holds the timeout in 16 bits.
    QTest::newRow("travel timeout 32767")
        << QStringList{"travel=T", "timeout=32767"} << QString() << false;
    QTest::newRow("travel timeout 32768")
        << QStringList{"travel=T", "timeout=32768"} << kTravelBeyond << true;
    QTest::newRow("travel not ticked, timeout 99999")
        << QStringList{"travelOff=", "timeout=99999"} << QString() << false;
    QTest::newRow("1000 updates") << QStringList{"numberUpdates=1000"} << kUpdates << false;
    QTest::newRow("-1 updates") << QStringList{"numberUpdates=-1"} << kUpdates << false;
    QTest::newRow("0 and 999 updates")
        << QStringList{"numberUpdates=999", "display=0"} << QString() << false;
    QTest::newRow("0 updates") << QStringList{"numberUpdates=0"} << QString() << false;
    QTest::newRow("display 3601") << QStringList{"display=3601"} << kDisplay << false;
    QTest::newRow("display 3600") << QStringList{"display=3600"} << QString() << false;
    QTest::newRow("DAB 0") << QStringList{"DAB=0"} << IntervalMessage("a DAB") << false;
    QTest::newRow("DAB empty") << QStringList{"DAB="} << IntervalMessage("a DAB") << false;
    QTest::newRow("DAB no number") << QStringList{"DAB=x5"} << IntervalMessage("a DAB") << false;
    QTest::newRow("DAB 3601") << QStringList{"DAB=3601"} << IntervalMessage("a DAB") << false;
    QTest::newRow("DAB 2.5") << QStringList{"DAB=2.5"} << QString() << false;
    // A kind that is not ticked is not checked, so the 0 left in its box does no harm.
    QTest::newRow("DAB not ticked with 0") << QStringList{"DAB-=0"} << QString() << false;
    QTest::newRow("Web 0") << QStringList{"Web=0"} << IntervalMessage("a WEB") << false;
    QTest::newRow("Encoder 0") << QStringList{"Encoder=0"} << IntervalMessage("an Encoder")
                               << false;
    QTest::newRow("HTTP 0") << QStringList{"HTTP=0"} << IntervalMessage("an HTTP") << false;
    QTest::newRow("Serial 0") << QStringList{"Serial=0"} << IntervalMessage("an Serial") << false;
    QTest::newRow("bounce without server") << QStringList{"bounce= "} << kComputer << false;
    // The edits are listed in the opposite order to the checks. This shows that the order of the
    // refusals belongs to the check itself and not to the order in which the fields were filled.
    QTest::newRow("first failure wins: name before bounce")
        << QStringList{"bounce=", "name="} << kInfo << false;
    // Three fields are out of range at once, and the message for the display interval is the one
    // expected, so that check comes before the periodic kinds.
    QTest::newRow("first failure wins: DAB before Serial")
        << QStringList{"Serial=0", "DAB=0", "display=-1"} << kDisplay << false;
    QTest::newRow("first failure wins: Web before Encoder")
        << QStringList{"Encoder=0", "Web=9999"} << IntervalMessage("a WEB") << false;
}

// Starts from the defaults, which pass, so a refusal can come only from the edited fields.
// Comparing the whole list of texts also proves that a refusal shows exactly one message and that
// a pass shows none.
void TestServiceSettings::checks() {
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    QFETCH(bool, generalTab);
    ServiceSettingsFields fields = ReadServiceSettingsFields(2);
    Edit(fields, edits);
    const ServiceSettingsCheck check = CheckServiceSettingsFields(fields, mPrompter);
    QCOMPARE(check.passed, message.isEmpty());
    QCOMPARE(check.showGeneralTab, generalTab);
    QCOMPARE(mPrompter.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (!message.isEmpty()) {
        // The icon depends on which message it is: those about the logging path, the travel flag
        // and the computer name carry an exclamation mark, and the remaining ones are plain
        // information. The message is inspected only when one is expected, since a passing row has
        // none to look at.
        const bool exclamation = message == kLogPath || message == kTravelText ||
                                 message == kTravelTime || message == kTravelBeyond ||
                                 message == kComputer;
        QCOMPARE(mPrompter.lastMessage().icon,
                 exclamation ? PromptIcon::Exclamation : PromptIcon::Information);
        QCOMPARE(mPrompter.lastMessage().buttons, PromptButtons::Ok);
    }
}

void TestServiceSettings::missingLoggingFolder_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("passed");
    QTest::newRow("No refuses") << false << false << false << false;
    QTest::newRow("Yes creates the folder and goes on") << true << false << true << true;
    QTest::newRow("Yes but creation fails") << true << true << false << false;
}

// Covers a logging path that is filled in but has no folder yet. The check then asks whether to
// create it, so unlike the other checks it can change the disk. The refusal by No and the failed
// creation both leave showGeneralTab false.
void TestServiceSettings::missingLoggingFolder() {
    QFETCH(bool, yes);
    QFETCH(bool, blocked);
    QFETCH(bool, created);
    QFETCH(bool, passed);
    // A plain file where a parent folder should be makes creation fail.
    const QString parent = mInstall->Path("logs");
    // Opening for writing creates the file, and the QFile closes it at the end of this block. With
    // "logs" being a file, "logs/station" cannot become a folder.
    if (blocked) {
        QFile file(parent);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString path = parent + "/station";
    ServiceSettingsFields fields = ReadServiceSettingsFields(2);
    Edit(fields, {"logging=" + path});
    // The answer is queued before the check runs, because the question is asked and answered
    // inside that call.
    mPrompter.queueAnswer(yes ? PromptAnswer::Yes : PromptAnswer::No);
    const ServiceSettingsCheck check = CheckServiceSettingsFields(fields, mPrompter);
    QCOMPARE(check.passed, passed);
    QVERIFY(!check.showGeneralTab);
    QCOMPARE(mPrompter.messages.first().text,
             "Would you like the folder '" + path + "' created for you?");
    QCOMPARE(mPrompter.messages.first().icon, PromptIcon::Question);
    QCOMPARE(mPrompter.messages.first().buttons, PromptButtons::YesNo);
    // Yes is the default button.
    QCOMPARE(mPrompter.messages.first().defaultButton, PromptAnswer::Yes);
    QCOMPARE(QFileInfo(path).isDir(), created);
    // Creation that fails brings a second message after the question. In the other two rows the
    // question is the only one: No refuses without further words, and a successful creation goes
    // on silently.
    QCOMPARE(mPrompter.messages.size() > 1, blocked);
}

// Writing back exactly what was read shows which defaults end up in the store and which stay
// absent. Control port 1 is written out, for example, while the default source type and the
// switched-on presenter updates are left out. Code that reads these values therefore has to supply
// the same defaults itself.
void TestServiceSettings::okOnAnEmptyServiceWritesTheShownDefaults() {
    WriteServiceSettingsFields(2, ReadServiceSettingsFields(2));
    const QStringList written{"ServiceName=" + DefaultServiceName(2),
                              "NoPictureFileName=nopicture.jpg",
                              "CartItemNameLine=1",
                              "CartArtist1Line=2",
                              "CartArtist2Line=3",
                              "NumberUpdatesOnServer=25",
                              "UpdateDisplayInterval=10",
                              "UpdateOnTimingChange=0",
                              "CastrelTCPControlPort=1",
                              "BouncePort=1"};
    // The name is put in front of both sides so that a failure shows which value differs, and not
    // just two bare values.
    for (const QString& pair : written)
        QCOMPARE(pair.section('=', 0, 0) + "=" + Stored(kKey, pair.section('=', 0, 0)), pair);
    for (const char* name :
         {"LoggingPath", "TravelFlagActivateString", "TravelFlagDeactivateTimeout",
          "InfoSourceType", "InfoSourceFileName", "ProcessPresenterUpdates", "ProcessShowUpdates",
          "UseBounce", "BounceServer"})
        QCOMPARE(Stored(kKey, name), QLatin1String(kMissing));
    QCOMPARE(Stored(SubKey("Encoder"), "UpdateInterval"), QStringLiteral("5"));
    // Kinds that are not ticked get an explicit 0 and not an absent value. This matters for the
    // encoder in particular, whose absent value would read back as ticked with 5.
    for (const char* kind : {"DAB", "WEB", "HTTPRequest", "Serial"})
        QCOMPARE(Stored(SubKey(kind), "UpdateInterval"), QStringLiteral("0"));
}

// Rows hold the edits and the stored "name=value" pairs they lead to. A pair with <missing>
// expects no value, either because the setting equals its default or because it does not apply to
// the chosen source.
void TestServiceSettings::roundTrip_data() {
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("general texts kept as typed")
        << QStringList{"name= My Station ", "noPicture=", "logging=/var/log x"}
        << QStringList{"ServiceName= My Station ", "NoPictureFileName=<missing>",
                       "LoggingPath=/var/log x"};
    // The text is trimmed for storing, and 2.5 lies between 2 and 3, so the even 2 is stored as
    // the timeout.
    QTest::newRow("travel flag ticked: trimmed text, rounded timeout")
        << QStringList{"travel=  TRAVEL ", "timeout=2.5"}
        << QStringList{"TravelFlagActivateString=TRAVEL", "TravelFlagDeactivateTimeout=2"};
    QTest::newRow("travel timeout 60 is the default")
        << QStringList{"travel=T", "timeout=60"}
        << QStringList{"TravelFlagActivateString=T", "TravelFlagDeactivateTimeout=<missing>"};
    // Two file paths are filled in, but source 11 selects the first, so that path alone is stored
    // and the generic one is lost. The control port goes with the playout source and is not kept
    // for a file source.
    QTest::newRow("file source: port deleted, file written")
        << QStringList{"source=11", "dallet50=/data/now.wsx", "generic=/other.asc"}
        << QStringList{"InfoSourceType=11", "CastrelTCPControlPort=<missing>",
                       "InfoSourceFileName=/data/now.wsx"};
    QTest::newRow("playout source: port written, file deleted")
        << QStringList{"controlPort=7", "dallet50=/data/now.wsx"}
        << QStringList{"InfoSourceType=<missing>", "CastrelTCPControlPort=7",
                       "InfoSourceFileName=<missing>"};
    QTest::newRow("cart lines, none selected stores 0")
        << QStringList{"cart=3,0,1"}
        << QStringList{"CartItemNameLine=3", "CartArtist1Line=0", "CartArtist2Line=1"};
    QTest::newRow("misc options and bounce")
        << QStringList{"timing=1", "presenter=0", "show=0", "bounce= host ", "bouncePort=20"}
        << QStringList{"UpdateOnTimingChange=1", "ProcessPresenterUpdates=0",
                       "ProcessShowUpdates=0",   "UseBounce=1",
                       "BounceServer=host",      "BouncePort=20"};
    QTest::newRow("bounce port none selected is deleted")
        << QStringList{"bouncePort=0"} << QStringList{"BouncePort=<missing>"};
}

// Checks the write twice: first against the raw values of the row, then by reading the fields
// back. The second part catches a writer and a reader that disagree about a default even where the
// raw values look right.
void TestServiceSettings::roundTrip() {
    QFETCH(QStringList, edits);
    QFETCH(QStringList, stored);
    ServiceSettingsFields fields = ReadServiceSettingsFields(2);
    Edit(fields, edits);
    WriteServiceSettingsFields(2, fields);
    for (const QString& pair : stored)
        QCOMPARE(pair.section('=', 0, 0) + "=" + Stored(kKey, pair.section('=', 0, 0)), pair);

    // Read back, the fields are those written (the unselected file paths
    // and a not-ticked travel timeout are not saved).
    const ServiceSettingsFields back = ReadServiceSettingsFields(2);
    QCOMPARE(back.serviceName, fields.serviceName);
    QCOMPARE(back.noPictureFileName,
             fields.noPictureFileName.isEmpty() ? "nopicture.jpg" : fields.noPictureFileName);
    QCOMPARE(back.logging, fields.logging);
    QCOMPARE(back.loggingPath, fields.loggingPath);
    // The timeout is not compared after reading, since a text such as "2.5" is stored as 2 and so
    // does not return as typed.
    QCOMPARE(back.travelFlag, fields.travelFlag);
    QCOMPARE(back.travelFlagText, fields.travelFlagText.trimmed());
    QCOMPARE(back.sourceCode, fields.sourceCode);
    QCOMPARE(back.SourceFile(), fields.SourceFile());
    // With a file source no port is stored, so reading gives the default of 1 whatever the field
    // held.
    QCOMPARE(back.controlPort, fields.sourceCode == kSourcePlayout ? fields.controlPort : 1);
    QCOMPARE(back.cartLines, fields.cartLines);
    QCOMPARE(back.updateOnTimingChange, fields.updateOnTimingChange);
    QCOMPARE(back.processPresenterUpdates, fields.processPresenterUpdates);
    QCOMPARE(back.processShowUpdates, fields.processShowUpdates);
    QCOMPARE(back.bounce, fields.bounce);
    QCOMPARE(back.bounceServer, fields.bounceServer.trimmed());
    // A port of 0 is deleted and reads back as the first entry.
    QCOMPARE(back.bouncePort, fields.bouncePort == 0 ? 1 : fields.bouncePort);
}

// Writing must touch only the settings the dialog owns. The values stored first belong to other
// features under the same service, including an interval in a "File" key that is not one of the
// periodic kinds.
void TestServiceSettings::writeLeavesOtherValuesAlone() {
    StoreText("InstantUpdate", "1");
    StoreText("LastUpdateOnServerIndex", "7");
    StoreText("UpdateInterval", "30", SubKey("File"));
    StoreText("UpdateInterval", "3", SubKey("Web"));
    ServiceSettingsFields fields = ReadServiceSettingsFields(2);
    // Makes sure the stored 3 was read as ticked. Otherwise clearing the tick below would change
    // nothing, and the 0 expected later would not show that an old interval is replaced.
    QVERIFY(fields.PeriodicOf(PeriodicKind::Web).ticked);
    // The 12 stays in the box of a kind that is not ticked and is dropped on writing. The 2.5 is
    // stored as typed: periodic intervals are rounded for the range check but kept as text in the
    // store.
    Edit(fields, {"Web-=12", "HTTP=2.5"});
    WriteServiceSettingsFields(2, fields);
    QCOMPARE(Stored(kKey, "InstantUpdate"), QStringLiteral("1"));
    QCOMPARE(Stored(kKey, "LastUpdateOnServerIndex"), QStringLiteral("7"));
    QCOMPARE(Stored(SubKey("File"), "UpdateInterval"), QStringLiteral("30"));
    // "WEB" and "Web" are one key; a kind not ticked stores 0.
    QCOMPARE(Stored(SubKey("Web"), "UpdateInterval"), QStringLiteral("0"));
    QCOMPARE(Stored(SubKey("HTTPRequest"), "UpdateInterval"), QStringLiteral("2.5"));
}

void TestServiceSettings::storedValuesTheListsCannotShow() {
    StoreLong("CastrelTCPControlPort", 25);
    StoreLong("BouncePort", 0);
    StoreLong("UseBounce", -1);
    StoreText("CartItemNameLine", "0");
    StoreText("CartArtist1Line", "2.5");
    StoreText("CartArtist2Line", "4");
    StoreText("UpdateInterval", " 0 ", SubKey("Encoder"));
    StoreText("UpdateInterval", " 12 ", SubKey("DAB"));
    const ServiceSettingsFields f = ReadServiceSettingsFields(2);
    QCOMPARE(f.controlPort, 0);
    QCOMPARE(f.bouncePort, 0);
    QVERIFY(f.bounce);
    QCOMPARE(f.cartLines, (std::array<int, 3>{0, 2, 0}));
    QVERIFY(!f.PeriodicOf(PeriodicKind::Encoder).ticked);
    QCOMPARE(f.PeriodicOf(PeriodicKind::Encoder).text, QString());
    QVERIFY(f.PeriodicOf(PeriodicKind::DAB).ticked);
    QCOMPARE(f.PeriodicOf(PeriodicKind::DAB).text, QStringLiteral("12"));
}

// Loads a service into the dialog without showing it, and checks that stored values reach the
// right widgets and that boxes follow their check boxes.
void TestServiceSettings::dialogShowsTheStoredService() {
    StoreText("ServiceName", "Radio Two");
    StoreLong("InfoSourceType", kSourceDallet50);
    // The fixture folder is a string macro joined to the literal at compile time. The file must
    // exist, because the preview box is expected to show its contents as soon as the service is
    // loaded.
    const QString file = QStringLiteral(ZNT_FIXTURES_DIR "/nowplaying/dallet50.txt");
    StoreText("InfoSourceFileName", file);
    StoreLong("BouncePort", 0);
    StoreText("UpdateInterval", "0", SubKey("Encoder"));
    StoreText("UpdateInterval", "9", SubKey("Serial"));
    frmServiceSettings dialog;
    dialog.SetServiceNumber(2);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Service Settings"));
    QCOMPARE(dialog.tbsOptions()->currentIndex(), 0);
    QCOMPARE(dialog.txtServiceName()->text(), QStringLiteral("Radio Two"));
    InfoSourceTab* source = dialog.SourceTab();
    QCOMPARE(source->SourceCode(), kSourceDallet50);
    QCOMPARE(source->PathBox(kSourceDallet50)->text(), file);
    QVERIFY(source->PreviewBox(kSourceDallet50)->toPlainText().startsWith("Current Item:"));
    // Index -1 means that nothing is selected in the list, which is how a stored port of 0 is
    // shown.
    QCOMPARE(dialog.comboBouncePort()->currentIndex(), -1);
    QVERIFY(!dialog.chkPeriodic(PeriodicKind::Encoder)->isChecked());
    QVERIFY(!dialog.txtPeriodic(PeriodicKind::Encoder)->isEnabled());
    QVERIFY(dialog.chkPeriodic(PeriodicKind::Serial)->isChecked());
    QVERIFY(dialog.txtPeriodic(PeriodicKind::Serial)->isEnabled());
    QCOMPARE(dialog.txtPeriodic(PeriodicKind::Serial)->text(), QStringLiteral("9"));
    QVERIFY(!dialog.txtZNTServer()->isEnabled());
    dialog.chkEnableBounce()->click();
    QVERIFY(dialog.txtZNTServer()->isEnabled());
}

// Follows the whole way from opening through the main window link to the stored values. The main
// window has to be set before the settings are loaded and has to outlive them; it is declared
// first for that reason.
void TestServiceSettings::dialogFilledAndOkWritesAndReportsChanged() {
    FakeMainWindow main;
    StandardServiceDialogs dialogs;
    dialogs.SetMainWindow(&main, nullptr);
    auto settings = dialogs.LoadServiceSettings(2);
    settings->ShowModeless({});
    QVERIFY(settings->IsVisible());
    frmServiceSettings* dialog = OpenDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->ServiceNumber(), qint16(2));
    QCOMPARE(dialog->txtServiceName()->text(), DefaultServiceName(2));

    dialog->txtServiceName()->setText("Morning FM");
    dialog->chkPeriodic(PeriodicKind::DAB)->click();
    // The check box is clicked first because a disabled box takes no keys. The "x" is rejected
    // while typing, which leaves "30".
    QTest::keyClicks(dialog->txtPeriodic(PeriodicKind::DAB), "3x0");
    dialog->chkEnableBounce()->click();
    QTest::keyClicks(dialog->txtZNTServer(), " relay ");
    // List positions count from 0 and ports from 1, so index 4 is port 5, the value expected in
    // the store below.
    dialog->comboBouncePort()->setCurrentIndex(4);
    dialog->SourceTab()->SelectSource(kSourceGenericText);
    dialog->SourceTab()->PathBox(kSourceGenericText)->setText("/data/board.asc");
    dialog->cmdOK()->click();

    // These checks follow the click directly with no waiting, so this OK has to store and close
    // within the click.
    QVERIFY(mPrompter.texts().isEmpty());
    QVERIFY(!settings->IsVisible());
    QVERIFY(main.changed);
    QCOMPARE(main.reports, 1);
    QCOMPARE(Stored(kKey, "ServiceName"), QStringLiteral("Morning FM"));
    // The DAB box takes digits and "." only.
    QCOMPARE(Stored(SubKey("DAB"), "UpdateInterval"), QStringLiteral("30"));
    QCOMPARE(Stored(kKey, "UseBounce"), QStringLiteral("1"));
    QCOMPARE(Stored(kKey, "BounceServer"), QStringLiteral("relay"));
    QCOMPARE(Stored(kKey, "BouncePort"), QStringLiteral("5"));
    QCOMPARE(Stored(kKey, "InfoSourceType"), QStringLiteral("51"));
    QCOMPARE(Stored(kKey, "InfoSourceFileName"), QStringLiteral("/data/board.asc"));
    QCOMPARE(Stored(kKey, "CastrelTCPControlPort"), QLatin1String(kMissing));
    // Releasing the settings object must also destroy the dialog it opened. Hiding it would not be
    // enough here, since OpenDialog() finds hidden windows too.
    settings.reset();
    QCOMPARE(OpenDialog(), nullptr);
}

// Refuses twice in the same dialog, once for a field outside the General tab and once for one on
// it. The absence of the whole key proves that nothing at all was written before the refusal, not
// even the settings that were in order.
void TestServiceSettings::dialogRefusalKeepsItOpenAndWritesNothing() {
    FakeMainWindow main;
    StandardServiceDialogs dialogs;
    dialogs.SetMainWindow(&main, nullptr);
    auto settings = dialogs.LoadServiceSettings(2);
    settings->ShowModeless({});
    frmServiceSettings* dialog = OpenDialog();
    QVERIFY(dialog);
    dialog->tbsOptions()->setCurrentIndex(3);
    dialog->chkEnableBounce()->click();
    dialog->cmdOK()->click();
    QCOMPARE(mPrompter.texts(), QStringList{kComputer});
    QCOMPARE(dialog->tbsOptions()->currentIndex(), 3);
    QVERIFY(settings->IsVisible());
    QCOMPARE(main.reports, 0);
    QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));

    // A refusal of the general tab brings it to the front.
    dialog->chkEnableBounce()->click();
    // Bounce was switched off again just above, so that the missing computer name cannot be the
    // reason for the second refusal. The travel flag box is found by its caption, which must keep
    // this beginning.
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
        if (box->text().startsWith("Turn on 'Travel flag'"))
            box->click();
    }
    dialog->cmdOK()->click();
    QCOMPARE(mPrompter.texts().last(), kTravelText);
    QCOMPARE(dialog->tbsOptions()->currentIndex(), 0);
    QVERIFY(settings->IsVisible());
    QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
}

void TestServiceSettings::generalRefusalShowsItsTabBeforeTheMessage_data() {
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("tab"); // in front while the message is up
    QTest::newRow("logging path") << "logging" << kLogPath << 0;
    QTest::newRow("travel flag text") << "travel" << kTravelText << 0;
    QTest::newRow("travel flag timeout") << "timeout" << kTravelTime << 0;
    QTest::newRow("display interval (not General)") << "display" << kDisplay << 2;
}

// A refused General-tab field brings that tab to the front before its
// message comes up; any other refusal leaves the tab the user is on.
void TestServiceSettings::generalRefusalShowsItsTabBeforeTheMessage() {
    QFETCH(QString, refused);
    QFETCH(QString, message);
    QFETCH(int, tab);
    frmServiceSettings dialog;
    dialog.SetServiceNumber(2);
    dialog.show();
    if (refused == "logging") {
        dialog.chkLogging()->click();
        dialog.txtLoggingPath()->clear();
    } else if (refused == "travel" || refused == "timeout") {
        dialog.chkTravelFlagActivate()->click();
        dialog.txtTravelFlagActivate()->setText(refused == "travel" ? "" : "TRAVEL");
        dialog.txtTravelFlagDeactivateTimeout()->setText("0");
    } else {
        dialog.txtUpdateDisplay()->setText("3601");
    }
    // Switches to tab 2 last, after the fields are filled. The rows that expect 0 can then pass
    // only if the dialog changes the tab itself, while the display row expects to stay on 2.
    dialog.tbsOptions()->setCurrentIndex(2);
    QList<int> tabsUnderBoxes;
    // Runs while a message is up and notes the tab in front at that moment. Looking after the
    // click alone could not tell a tab that changed before the message from one that changed after
    // it.
    mPrompter.whileShown = [&](const FakePrompter::Message&) {
        tabsUnderBoxes << dialog.tbsOptions()->currentIndex();
    };
    dialog.cmdOK()->click();
    // The callback refers to local variables, so it is removed before the comparisons: a failed
    // QCOMPARE returns at once and would leave it pointing at a dialog and a list that are gone.
    mPrompter.whileShown = nullptr;
    QCOMPARE(mPrompter.texts(), QStringList{message});
    QCOMPARE(tabsUnderBoxes, QList<int>{tab});
    QCOMPARE(dialog.tbsOptions()->currentIndex(), tab);
    QVERIFY(dialog.isVisible());
}

// Opens the same settings three times and leaves them in three ways. The close box reports nothing
// to the main window, while Escape reports "not changed". The Cancel button drops the edited name
// and leaves the store empty.
void TestServiceSettings::dialogCancelAndCloseBox() {
    FakeMainWindow main;
    StandardServiceDialogs dialogs;
    dialogs.SetMainWindow(&main, nullptr);
    auto settings = dialogs.LoadServiceSettings(2);

    // Set to true beforehand, so it can be seen that closing by the box leaves the flag alone and
    // that Escape clears it.
    main.changed = true;
    settings->ShowModeless({});
    OpenDialog()->close();
    QVERIFY(!settings->IsVisible());
    QVERIFY(main.changed);
    QCOMPARE(main.reports, 0);

    settings->ShowModeless({});
    QTest::keyClick(OpenDialog(), Qt::Key_Escape);
    QVERIFY(!settings->IsVisible());
    QVERIFY(!main.changed);
    QCOMPARE(main.reports, 1);

    settings->ShowModeless({});
    OpenDialog()->txtServiceName()->setText("Changed");
    OpenDialog()->cmdCancel()->click();
    QVERIFY(!settings->IsVisible());
    QVERIFY(!main.changed);
    QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey));
}

// A bounce link to a control port of this same program (this service's or
// another's) on this machine would relay every message to itself for ever:
// OK refuses it, whether the computer is written as an address or a name
// (looked up first), and the dialog stays open with nothing written. A link
// to another computer, or to a port no service of this program listens on,
// is stored.
void TestServiceSettings::bounceToThisProgramIsRefused_data() {
    QTest::addColumn<QStringList>("edits");  // of service 2, whose control port is 5
    QTest::addColumn<bool>("service1SetUp"); // service 1 (control port 3) has a name
    QTest::addColumn<int>("refusedPort");    // 0: stored
    QTest::newRow("itself, by loopback address")
        << QStringList{"bounce=127.0.0.1", "bouncePort=5"} << true << 5;
    QTest::newRow("service 1, by name")
        << QStringList{"bounce=localhost", "bouncePort=3"} << true << 3;
    QTest::newRow("itself, by the unspecified address")
        << QStringList{"bounce=0.0.0.0", "bouncePort=5"} << true << 5;
    // The control port is changed in the same edit and is not stored yet. The check has to use the
    // port in the dialog for the service being edited, and stored ports for the others.
    QTest::newRow("itself, on the port just chosen")
        << QStringList{"bounce=127.0.0.1", "controlPort=9", "bouncePort=9"} << true << 9;
    // Added only where the machine can look up its own name, as the row would otherwise fail
    // because of the network set-up and not because of the dialog.
    if (!QHostInfo::fromName(QHostInfo::localHostName()).addresses().isEmpty())
        QTest::newRow("itself, by this machine's name")
            << QStringList{"bounce=" + QHostInfo::localHostName(), "bouncePort=5"} << true << 5;
    if (!InterfaceAddress().isEmpty())
        QTest::newRow("service 1, by this machine's address")
            << QStringList{"bounce=" + InterfaceAddress(), "bouncePort=3"} << true << 3;
    QTest::newRow("a port no service listens on")
        << QStringList{"bounce=127.0.0.1", "bouncePort=9"} << true << 0;
    // The address comes from a block reserved for documentation, so it does not belong to this
    // machine and the equal port number does not matter.
    QTest::newRow("another computer")
        << QStringList{"bounce=192.0.2.7", "bouncePort=5"} << true << 0;
    // With a file source, service 2 no longer opens a control port, so its stored port 5 is free
    // to bounce to.
    QTest::newRow("its old port, now reading a file")
        << QStringList{"bounce=127.0.0.1", "bouncePort=5", "source=11", "dallet50=/np.txt"} << true
        << 0;
    QTest::newRow("a service this program does not run")
        << QStringList{"bounce=localhost", "bouncePort=7"} << true << 0;
    // Not set up, service 1 opens nothing: nothing listens on its port.
    QTest::newRow("service 1, not set up")
        << QStringList{"bounce=localhost", "bouncePort=3"} << false << 0;
}

// Sets up a program that runs two services: port 3 for service 1, port 5 for service 2 and port 7
// for a service 3 that lies beyond the stored number of services. The port of service 1 is stored
// even in the row where it has no name, so the name alone decides whether that port counts.
void TestServiceSettings::bounceToThisProgramIsRefused() {
    QFETCH(QStringList, edits);
    QFETCH(bool, service1SetUp);
    QFETCH(int, refusedPort);
    SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT", "NumberServices", 2, 0);
    if (service1SetUp)
        SaveRegistryString(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT\\Service1", "ServiceName",
                           "Radio One", QString());
    SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT\\Service1",
                     "CastrelTCPControlPort", 3, 0);
    SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT\\Service3",
                     "CastrelTCPControlPort", 7, 0);
    StoreLong("CastrelTCPControlPort", 5);
    FakeMainWindow main;
    StandardServiceDialogs dialogs;
    dialogs.SetMainWindow(&main, nullptr);
    auto settings = dialogs.LoadServiceSettings(2);
    settings->ShowModeless({});
    frmServiceSettings* dialog = OpenDialog();
    QVERIFY(dialog);
    // Starts from what the dialog shows and puts the edited fields back into its widgets, so OK
    // reads them as if they had been entered by hand.
    ServiceSettingsFields fields = dialog->Fields();
    Edit(fields, edits);
    dialog->ShowFields(fields);

    dialog->cmdOK()->click();
    if (refusedPort == 0) {
        // Waits while events are handled, because a computer given by name is looked up first and
        // OK then finishes after the click has returned.
        QTRY_VERIFY(!settings->IsVisible());
        QVERIFY(mPrompter.texts().isEmpty());
        QCOMPARE(Stored(kKey, "UseBounce"), QStringLiteral("1"));
        return;
    }
    QTRY_COMPARE(mPrompter.texts(), QStringList{OwnBounceMessage(refusedPort)});
    QCOMPARE(mPrompter.lastMessage().icon, PromptIcon::Exclamation);
    QVERIFY(settings->IsVisible());
    QCOMPARE(main.reports, 0);
    QCOMPARE(Stored(kKey, "UseBounce"), QLatin1String(kMissing));
    QCOMPARE(Stored(kKey, "BounceServer"), QLatin1String(kMissing));
    // The dialog takes edits again, and OK stores another computer.
    QVERIFY(dialog->cmdOK()->isEnabled());
    QVERIFY(dialog->tbsOptions()->isEnabled());
    // Only the computer is replaced and the port stays the refused one, which shows that the
    // refusal rests on computer and port together. The message count of 1 at the end confirms that
    // the second OK raised no further objection.
    dialog->txtZNTServer()->setText("192.0.2.7");
    dialog->cmdOK()->click();
    QTRY_VERIFY(!settings->IsVisible());
    QCOMPARE(Stored(kKey, "BounceServer"), QStringLiteral("192.0.2.7"));
    QCOMPARE(mPrompter.texts().size(), 1);
}

// Cancel while the bounce link's computer is looked up ends the edit: the
// look-up's answer then writes nothing and shows nothing.
void TestServiceSettings::cancelWhileTheBounceComputerIsLookedUp() {
    StoreLong("CastrelTCPControlPort", 5);
    FakeMainWindow main;
    StandardServiceDialogs dialogs;
    dialogs.SetMainWindow(&main, nullptr);
    bool ended = false;
    auto settings = dialogs.LoadServiceSettings(2);
    settings->ShowModeless([&] { ended = true; });
    frmServiceSettings* dialog = OpenDialog();
    QVERIFY(dialog);
    ServiceSettingsFields fields = dialog->Fields();
    Edit(fields, {"bounce=localhost", "bouncePort=5"});
    dialog->ShowFields(fields);

    dialog->cmdOK()->click();
    QVERIFY(settings->IsVisible());
    // OK is disabled during the look-up, so a second one cannot be started. Cancel stays usable
    // and reports the end of the edit at once, without waiting for the answer.
    QVERIFY(!dialog->cmdOK()->isEnabled()); // the look-up runs
    dialog->cmdCancel()->click();
    QVERIFY(ended);
    QVERIFY(!settings->IsVisible());
    // Time for the look-up's answer to come (a name in the hosts file).
    QTest::qWait(500);
    QVERIFY(mPrompter.texts().isEmpty());
    QVERIFY(!settings->IsVisible());
    QVERIFY(!main.changed);
    // The key does exist here, because the control port was stored in it at the start, so the
    // second half of the condition is what decides.
    QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, kKey) ||
            Stored(kKey, "UseBounce") == QLatin1String(kMissing));
}

// Imported or hand-edited settings may hold values with more characters
// than their boxes take when typing: each is shown whole, and OK keeps it.
void TestServiceSettings::storedValuesLongerThanTheirBoxesAreShownWholeAndKept() {
    StoreText("TravelFlagActivateString", "TRAVEL");
    StoreLong("TravelFlagDeactivateTimeout", 1200);
    StoreText("UpdateInterval", "12.75", SubKey("DAB"));
    StoreText("UpdateDisplayInterval", "1200.5");
    StoreText("NumberUpdatesOnServer", "0100");
    frmServiceSettings dialog;
    dialog.SetServiceNumber(2);
    QCOMPARE(dialog.txtTravelFlagDeactivateTimeout()->text(), QStringLiteral("1200"));
    QCOMPARE(dialog.txtPeriodic(PeriodicKind::DAB)->text(), QStringLiteral("12.75"));
    QCOMPARE(dialog.txtUpdateDisplay()->text(), QStringLiteral("1200.5"));
    QCOMPARE(dialog.txtNumberUpdates()->text(), QStringLiteral("0100"));
    dialog.show();
    dialog.cmdOK()->click();
    QVERIFY(mPrompter.texts().isEmpty());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Stored(kKey, "TravelFlagDeactivateTimeout"), QStringLiteral("1200"));
    QCOMPARE(Stored(SubKey("DAB"), "UpdateInterval"), QStringLiteral("12.75"));
    QCOMPARE(Stored(kKey, "UpdateDisplayInterval"), QStringLiteral("1200.5"));
    // The number of updates is stored as a number, so the leading zero seen in the box is gone
    // after OK. The interval texts above keep their form.
    QCOMPARE(Stored(kKey, "NumberUpdatesOnServer"), QStringLiteral("100"));
}

// Typing stops at the box's length; a longer stored value does not grow.
// Typed over, it may leave what its setting holds, and OK refuses it.
void TestServiceSettings::numberBoxesLimitTyping() {
    StoreText("TravelFlagActivateString", "TRAVEL");
    StoreLong("TravelFlagDeactivateTimeout", 30000);
    frmServiceSettings dialog;
    dialog.SetServiceNumber(2);
    dialog.show();
    QLineEdit* timeout = dialog.txtTravelFlagDeactivateTimeout();
    // Puts the cursor behind the last digit without selecting anything, so the key would add a
    // sixth character if the box allowed it.
    timeout->end(false);
    QTest::keyClicks(timeout, "5");
    QCOMPARE(timeout->text(), QStringLiteral("30000"));
    // Replacing the first digit keeps the length at five and gives 90000, above 32767. The length
    // limit cannot prevent this, so the check on OK has to.
    timeout->setSelection(0, 1);
    QTest::keyClicks(timeout, "9");
    QCOMPARE(timeout->text(), QStringLiteral("90000"));
    dialog.tbsOptions()->setCurrentIndex(2);
    dialog.cmdOK()->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(mPrompter.texts(), QStringList{kTravelBeyond});
    QCOMPARE(dialog.tbsOptions()->currentIndex(), 0);
    QCOMPARE(Stored(kKey, "TravelFlagDeactivateTimeout"), QStringLiteral("30000"));

    // Once the long value has been replaced, the usual limit applies again: of 12345 only 123 gets
    // in. The display and serial boxes below take four characters.
    timeout->selectAll();
    QTest::keyClicks(timeout, "12345");
    QCOMPARE(timeout->text(), QStringLiteral("123"));
    QLineEdit* display = dialog.txtUpdateDisplay();
    display->selectAll();
    QTest::keyClicks(display, "12345");
    QCOMPARE(display->text(), QStringLiteral("1234"));
    QLineEdit* updates = dialog.txtNumberUpdates();
    updates->selectAll();
    QTest::keyClicks(updates, "12345");
    QCOMPARE(updates->text(), QStringLiteral("123"));
    QLineEdit* serial = dialog.txtPeriodic(PeriodicKind::Serial);
    // The box must be enabled before keys reach it, and the serial kind starts without a tick.
    dialog.chkPeriodic(PeriodicKind::Serial)->setChecked(true);
    serial->selectAll();
    QTest::keyClicks(serial, "12345");
    QCOMPARE(serial->text(), QStringLiteral("1234"));
}

void TestServiceSettings::controlPortBelowOneSelectsPortOne_data() {
    QTest::addColumn<qint32>("stored");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -3;
}

// Ports below 1 fall back to the first entry, and OK then stores that 1 in place of the old value.
// A port above the list is treated differently: 25 is read as no selection.
void TestServiceSettings::controlPortBelowOneSelectsPortOne() {
    QFETCH(qint32, stored);
    StoreText("ServiceName", "Radio Two");
    StoreLong("CastrelTCPControlPort", stored);
    frmServiceSettings dialog;
    dialog.SetServiceNumber(2);
    QCOMPARE(dialog.Fields().controlPort, 1);
    dialog.show();
    dialog.cmdOK()->click();
    QVERIFY(mPrompter.texts().isEmpty());
    QCOMPARE(Stored(kKey, "CastrelTCPControlPort"), QStringLiteral("1"));
}

// Uses two reasons for the focus change, since QLineEdit itself selects its text when reached by
// Tab but not when clicked. The mouse case thus shows what the dialog adds.
void TestServiceSettings::boxesSelectTheirTextOnFocus() {
    StoreText("ServiceName", "Radio Two");
    StoreText("UpdateInterval", "7", SubKey("DAB"));
    frmServiceSettings dialog;
    dialog.SetServiceNumber(2);
    dialog.show();
    dialog.activateWindow();
    // Focus events come only to the active window, so the test waits for activation before setting
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.txtServiceName()->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(dialog.txtServiceName()->selectedText(), QStringLiteral("Radio Two"));
    // The DAB box lies on this tab and has to be visible to receive the focus.
    dialog.tbsOptions()->setCurrentIndex(2);
    QLineEdit* dab = dialog.txtPeriodic(PeriodicKind::DAB);
    dab->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(dab->selectedText(), QStringLiteral("7"));
}

void TestServiceSettings::governedBoxesShowTheirStateInColour_data() {
    QTest::addColumn<QString>("box");
    // These names are the keys of the table built in the test, and the last five must also be
    // names that KindNamed() knows.
    for (const char* box : {"logging path", "travel text", "travel timeout", "bounce server",
                            "bounce port", "DAB", "Web", "Encoder", "HTTP", "Serial"})
        QTest::newRow(box) << QString::fromLatin1(box);
}

// Each box that a check box governs, after the check box was clicked on and
// off: enabled on the window colour while it is ticked, else disabled on the
// button-face colour.
void TestServiceSettings::governedBoxesShowTheirStateInColour() {
    QFETCH(QString, box);
    frmServiceSettings dialog;
    dialog.SetServiceNumber(2);
    dialog.show();
    QHash<QString, std::pair<QCheckBox*, QWidget*>> governed{
        {"logging path", {dialog.chkLogging(), dialog.txtLoggingPath()}},
        {"travel text", {dialog.chkTravelFlagActivate(), dialog.txtTravelFlagActivate()}},
        {"travel timeout",
         {dialog.chkTravelFlagActivate(), dialog.txtTravelFlagDeactivateTimeout()}},
        {"bounce server", {dialog.chkEnableBounce(), dialog.txtZNTServer()}},
        {"bounce port", {dialog.chkEnableBounce(), dialog.comboBouncePort()}}};
    for (const char* kind : {"DAB", "Web", "Encoder", "HTTP", "Serial"})
        governed.insert(kind,
                        {dialog.chkPeriodic(KindNamed(kind)), dialog.txtPeriodic(KindNamed(kind))});
    // A name that is not in the table gives a pair of null pointers, which the next line turns
    // into a failure before anything is clicked.
    const auto [check, governedBox] = governed.value(box);
    QVERIFY(check && governedBox);
    const QColor window = ColourFromValue(WindowBackgroundColour);
    const QColor buttonFace = ColourFromValue(ButtonFaceColour);
    // If the two colours were equal on this system, the comparisons below would pass whichever
    // colour a box had.
    QVERIFY(window != buttonFace);
    // Two clicks cover both states wherever a check box starts. The encoder starts ticked and goes
    // off first, while the others go on first.
    for (int click = 0; click < 2; ++click) {
        check->click();
        const bool on = check->isChecked();
        QCOMPARE(governedBox->isEnabled(), on);
        // Names the Active group outright, because a widget's palette otherwise answers for its
        // current state, and a disabled box would give the colour of the Disabled group.
        QCOMPARE(governedBox->palette().color(QPalette::Active, QPalette::Base),
                 on ? window : buttonFace);
    }
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the class with Q_OBJECT is defined in this source file, and the generated code
// needs its full definition.
QTEST_MAIN(TestServiceSettings)
#include "tst_servicesettings.moc"
