// Choosing the playout INI file and preparing the playout environment.
#include "PlayoutFixture.h"
#include "core/Registry.h"

#include <QFileInfo>

// Runs InitialiseCastrelEnvironment with made-up command lines, registry values and screen facts,
// then checks the globals it leaves, among them CastrelIniPath, CommandLine and LogLevel. The INI
// it settles on decides what LoadCastrelDataLocation reads afterwards, so that order matters;
// CreateCastrelDataDirectories is tested separately with a given location. FakeDialogs answers for
// the configuration chooser, and the fixture's prompter collects the messages. The choice of INI
// sticks once made, so each data row starts with a new PlayoutFixture.
class TestCastrelEnvironment : public QObject {
    Q_OBJECT

private slots:
    void iniChoice_data();
    void iniChoice();
    void choiceIsMadeOncePerRun();
    void debugSwitch_data();
    void debugSwitch();
    void smallScreenWarningOnce_data();
    void smallScreenWarningOnce();
    void screenRecordWithoutMultiMonitor();
    void dataLocationFromChosenIni_data();
    void dataLocationFromChosenIni();
    void dataDirectoriesCreated();
    void dataDirectoriesStopAtUsers();
    void dataDirectoryFailureReportedAndGoesOn();
};

namespace {

// Gives a preset answer in place of a real chooser and keeps the arguments of the latest call. An
// empty answer means that the user cancelled.
class FakeDialogs : public PlayoutDialogs {
public:
    QString chooseConfigurationSet(const QString& productKey, const QString& standardConfigFile,
                                   bool showOptionsMenu) override {
        ++shown;
        lastProductKey = productKey;
        lastStandard = standardConfigFile;
        lastOptions = showOptionsMenu;
        return answer;
    }
    QString answer;
    int shown = 0;
    QString lastProductKey;
    QString lastStandard;
    // Starts as true, so the check for false passes only if a call has really written it.
    bool lastOptions = true;
};

// With a value of 1 the chooser comes up, unless the command line names an INI. Call it before the
// environment is initialised.
void SetMultiConfig(qint32 value) {
    SaveRegistryLong(HKEY_LOCAL_MACHINE, CastrelProductKey(), QStringLiteral("MultiConfigFile"),
                     value, 0);
}

// Describes one monitor that is also the whole desktop, with a work area ending 40 pixels above
// the bottom edge, as a taskbar would leave it.
ScreenFacts Screen(int width, int height) {
    ScreenFacts screen;
    screen.WidthPixels = screen.DesktopWidthPixels = width;
    screen.HeightPixels = screen.DesktopHeightPixels = height;
    screen.WorkAreaBottomPixels = height - 40;
    screen.MonitorWidthsPixels = {width};
    return screen;
}

QStringList Folders(const QString& path) {
    // Files are left out, so a file sitting in a folder's place does not count as that folder. The
    // sort respects case, hence "SCHEDULE" comes before "Scripts".
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

void TestCastrelEnvironment::iniChoice_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("multiConfig");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("iniPath");
    QTest::addColumn<int>("chooserShown");
    QTest::newRow("default") << "" << 0 << "" << true << "CASTREL.INI" << 0;
    // The command line wins over the configuration sets, so the chooser stays away although the
    // value is 1. The path ends at the blank before /DEBUG.
    QTest::newRow("command line keeps case") << "/LI:d:\\playout\\studio2.ini /DEBUG" << 1 << ""
                                             << true << "d:\\playout\\studio2.ini" << 0;
    // Only the switch is matched without regard to case; the path keeps its letters, which matters
    // on a file system that tells them apart.
    QTest::newRow("switch in any case")
        << "-x /li:/srv/Playout/Studio2.ini" << 0 << "" << true << "/srv/Playout/Studio2.ini" << 0;
    QTest::newRow("configuration set") << "" << 1 << "studio2.ini" << true << "studio2.ini" << 1;
    // Cancelling is the one row that returns false, and it leaves no INI path behind.
    QTest::newRow("chooser cancelled") << "" << 1 << "" << false << "" << 1;
}

void TestCastrelEnvironment::iniChoice() {
    QFETCH(QString, commandLine);
    QFETCH(int, multiConfig);
    QFETCH(QString, chosen);
    QFETCH(bool, result);
    QFETCH(QString, iniPath);
    QFETCH(int, chooserShown);
    PlayoutFixture fixture;
    SetMultiConfig(multiConfig);
    FakeDialogs dialogs;
    dialogs.answer = chosen;

    QCOMPARE(InitialiseCastrelEnvironment(commandLine, dialogs, Screen(1024, 768)), result);
    QCOMPARE(CastrelIniPath, iniPath);
    // The stored line gains one trailing blank, so even an empty command line becomes a single
    // blank.
    QCOMPARE(CommandLine, commandLine + QLatin1Char(' '));
    QCOMPARE(dialogs.shown, chooserShown);
    if (chooserShown) {
        QCOMPARE(dialogs.lastProductKey, QStringLiteral("SOFTWARE\\Tolvane\\Castrel"));
        QCOMPARE(dialogs.lastStandard, QStringLiteral("castrel.ini"));
        QVERIFY(!dialogs.lastOptions);
    }
}

void TestCastrelEnvironment::choiceIsMadeOncePerRun() {
    PlayoutFixture fixture;
    SetMultiConfig(1);
    FakeDialogs dialogs;
    dialogs.answer = QStringLiteral("studio2.ini");
    QVERIFY(InitialiseCastrelEnvironment(QString(), dialogs, Screen(1024, 768)));
    // An empty answer would now count as cancelled and return false, so a true result below shows
    // that the chooser is not asked again.
    dialogs.answer.clear();
    QVERIFY(
        InitialiseCastrelEnvironment(QStringLiteral("/LI:other.ini"), dialogs, Screen(1024, 768)));
    // The first choice also outlasts an INI named on the later command line, although CommandLine
    // itself is replaced.
    QCOMPARE(CastrelIniPath, QStringLiteral("studio2.ini"));
    QCOMPARE(CommandLine, QStringLiteral("/LI:other.ini "));
    QCOMPARE(dialogs.shown, 1);
}

void TestCastrelEnvironment::debugSwitch_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // Minus one has every bit set.
    QTest::newRow("sets every line") << "/debug" << 0 << -1;
    // The switch only raises a level of 0; a level that is already set, here 10, is not
    // overwritten.
    QTest::newRow("earlier level kept") << "/DEBUG" << 10 << 10;
    // The switch is searched for as plain text, so /DEBUGGER counts because it contains /DEBUG.
    QTest::newRow("found inside a longer word") << "/DEBUGGER" << 0 << -1;
    QTest::newRow("absent") << "/LI:x.ini" << 0 << 0;
}

void TestCastrelEnvironment::debugSwitch() {
    QFETCH(QString, commandLine);
    QFETCH(int, before);
    QFETCH(int, after);
    PlayoutFixture fixture;
    FakeDialogs dialogs;
    LogLevel = before;
    QVERIFY(InitialiseCastrelEnvironment(commandLine, dialogs, Screen(1024, 768)));
    QCOMPARE(LogLevel, after);
    // The level is a global and would carry over into the tests that follow.
    LogLevel = 0;
}

void TestCastrelEnvironment::smallScreenWarningOnce_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("warned");
    QTest::newRow("1024 x 576") << 1024 << 576 << true;
    // Width alone brings no warning: 640 is under the 800 in the message, but the height reaches
    // 600. The row above is wide enough and is warned for its 576 lines.
    QTest::newRow("640 x 600") << 640 << 600 << false;
}

void TestCastrelEnvironment::smallScreenWarningOnce() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, warned);
    PlayoutFixture fixture;
    FakeDialogs dialogs;
    QVERIFY(InitialiseCastrelEnvironment(QString(), dialogs, Screen(width, height)));
    QCOMPARE(fixture.prompter.messages.size(), warned ? 1 : 0);
    if (warned) {
        const QString text = fixture.prompter.lastMessage().text;
        QVERIFY(text.startsWith(QStringLiteral("Tolvane ZNT is designed to work with a minimum "
                                               "screen resolution of 800x600.\n\n")));
        QVERIFY(
            text.endsWith(QStringLiteral("For more information, email ") + SupportEmailAddress()));
        QCOMPARE(fixture.prompter.lastMessage().icon, PromptIcon::Exclamation);
        // This registry value remembers that the warning was given, which is why the second call
        // below adds no message.
        QCOMPARE(GetRegistryLong(HKEY_LOCAL_MACHINE, CastrelV2Key(),
                                 QStringLiteral("LowDisplayResWarning"), 0),
                 1);
    }
    QVERIFY(InitialiseCastrelEnvironment(QString(), dialogs, Screen(width, height)));
    QCOMPARE(fixture.prompter.messages.size(), warned ? 1 : 0);
}

void TestCastrelEnvironment::screenRecordWithoutMultiMonitor() {
    PlayoutFixture fixture;
    FakeDialogs dialogs;
    ScreenFacts screen = Screen(1280, 1024);
    // Three monitors are listed, yet the switch must bring the count down to one.
    screen.MonitorWidthsPixels = {1280, 1920, 800};
    QVERIFY(InitialiseCastrelEnvironment(QStringLiteral("/NoMultiMonitor"), dialogs, screen));
    QVERIFY(!MultiMonitor);
    QCOMPARE(MonitorCount, qint16(1));
    // There are 15 twips to a pixel at 96 dpi, so the width is 19200. The height comes from the
    // work area, not the full screen: 984 pixels make 14760.
    QCOMPARE(DesktopWidthTwips, 1280 * 15);
    QCOMPARE(DesktopHeightTwips, (1024 - 40) * 15);
    QVERIFY(WideScreen);

    // A second call works the screen out afresh, so WideScreen must fall back to false and not
    // stick. The switch is also found in capitals.
    QVERIFY(
        InitialiseCastrelEnvironment(QStringLiteral("/NOMULTIMONITOR"), dialogs, Screen(640, 480)));
    QVERIFY(!WideScreen);
}

void TestCastrelEnvironment::dataLocationFromChosenIni_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("data");
    QTest::newRow("standard INI") << ""
                                  << "D:\\Playout\\Data";
    QTest::newRow("named on the command line") << "/LI:STUDIO2.INI"
                                               << "D:\\Studio2\\Data";
    // An INI that does not exist is no failure: the environment still initialises and the data
    // location is just empty.
    QTest::newRow("missing INI") << "/LI:none.ini"
                                 << "";
}

void TestCastrelEnvironment::dataLocationFromChosenIni() {
    QFETCH(QString, commandLine);
    QFETCH(QString, data);
    PlayoutFixture fixture;
    FakeDialogs dialogs;
    QVERIFY(InitialiseCastrelEnvironment(commandLine, dialogs, Screen(1024, 768)));
    // Reads from the INI chosen by the call above, so it has to come after it.
    LoadCastrelDataLocation();
    QCOMPARE(CastrelDataLocation, data);
}

void TestCastrelEnvironment::dataDirectoriesCreated() {
    PlayoutFixture fixture;
    // The fixture keeps drive D: under its own "d" folder, so this is where D:\Playout\Data ends
    // up on disk.
    const QString data = fixture.Path(QStringLiteral("d/playout/data"));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/users"))); // found whatever its case

    CreateCastrelDataDirectories(QStringLiteral("D:\\Playout\\Data"));
    // The existing "users" serves as USERS; a second folder in capitals would show up in this
    // list.
    QCOMPARE(Folders(data), (QStringList{"Commands", "Logs", "SCHEDULE", "Scripts", "users"}));
    QVERIFY(fixture.prompter.messages.isEmpty());

    // Running again over existing folders is quiet, and an empty location creates nothing.
    CreateCastrelDataDirectories(QStringLiteral("D:\\Playout\\Data"));
    CreateCastrelDataDirectories(QString());
    QCOMPARE(Folders(data).size(), 5);
    QVERIFY(fixture.prompter.messages.isEmpty());
}

void TestCastrelEnvironment::dataDirectoriesStopAtUsers() {
    PlayoutFixture fixture;
    const QString data = fixture.Path(QStringLiteral("d/playout/data"));
    // USERS is the folder that decides: with a file in its place, none of the others is created
    // either.
    PlayoutFixture::WriteFile(data + QStringLiteral("/USERS"), "a file in the way");
    CreateCastrelDataDirectories(QStringLiteral("D:\\Playout\\Data"));
    QVERIFY(Folders(data).isEmpty());
}

void TestCastrelEnvironment::dataDirectoryFailureReportedAndGoesOn() {
    PlayoutFixture fixture;
    const QString data = fixture.Path(QStringLiteral("d/playout/data"));
    PlayoutFixture::WriteFile(data + QStringLiteral("/Logs"), "a file in the way");
    CreateCastrelDataDirectories(QStringLiteral("D:\\Playout\\Data"));
    // Unlike USERS, a blocked Logs folder does not stop the rest. It is absent here because the
    // file in its place is not a folder.
    QCOMPARE(Folders(data), (QStringList{"Commands", "SCHEDULE", "Scripts", "USERS"}));
    QCOMPARE(fixture.prompter.messages.size(), 1);
    // The report names the location as the program was given it, not the fixture's folder on disk.
    QVERIFY(fixture.prompter.lastMessage().text.startsWith(
        QStringLiteral("There was a problem while creating the Logs directory in \n"
                       "D:\\Playout\\Data\\Logs")));
}

QTEST_GUILESS_MAIN(TestCastrelEnvironment)
#include "tst_castrelenvironment.moc"
