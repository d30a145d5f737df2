// Reading the audio-wall and player settings from the playout fixture.
#include "PlayoutFixture.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QFileInfo>

// The loader fills program-wide variables such as AudioWall, CartPart and NoCarts, and the tests
// read the results there. Tests that load settings build a PlayoutFixture first, then change INI
// files, devices, clock or command line, and only then call LoadAudioWallSettings, since the load
// is what reads them.
class TestAudioWallSettings : public QObject {
    Q_OBJECT

private slots:
    void fixtureSettings();
    void outOfRangeNumberFallsBackWithLogLine();
    void defaultsWithoutFiles();
    void versionUpgradeBacksUpOnce_data();
    void versionUpgradeBacksUpOnce();
    void versionStaysWhenBackupFails();
    void players_data();
    void players();
    void waveDeviceQueries_data();
    void waveDeviceQueries();
    void countedPlayerPicksPairedRecordingCard();
};

namespace {

// Must run before the load it is meant to affect. A total of "-1" makes the loader count the
// suitable output devices, unless a /players switch gives the number. A failed QVERIFY returns
// from this helper only, so the calling test is marked as failed but runs on.
void SetPlayers(const PlayoutFixture& fixture, const QString& total, const QString& automatic) {
    IniFile ini(fixture.Path(QStringLiteral("windows/castrel.ini")));
    QVERIFY(ini.writeString(QStringLiteral("CartPlayers"), QStringLiteral("TotalNumberCartPlayers"),
                            total));
    QVERIFY(ini.writeString(QStringLiteral("CartPlayers"),
                            QStringLiteral("AutomaticPlayerAssignment"), automatic));
}

// The maker matters only to the test that pairs recording cards; the others leave it at 1.
WaveDeviceCaps Device(quint32 formats, quint16 maker = 1) {
    return WaveDeviceCaps{formats, maker};
}

// CartPlayers is indexed from 1. All six entries are read, also those beyond the number of
// players, so a comparison shows as well that unused players keep card 0.
QList<qint16> SoundCards() {
    QList<qint16> cards;
    for (int i = 1; i <= 6; ++i)
        cards.append(AudioWall.CartPlayers[i].SoundCardNumber);
    return cards;
}

QString LogText() {
    return QString::fromLatin1(PlayoutFixture::ReadFile(LogFilePath()));
}

} // namespace

// The expected values come from the fixture's INI files, so an edit there has to be matched here.
// Compare with defaultsWithoutFiles to see which values differ from the built-in ones: NoCarts is
// 1200 here and 9999 there.
void TestAudioWallSettings::fixtureSettings() {
    PlayoutFixture fixture;
    LoadAudioWallSettings(CastrelIniPath); // "CASTREL.INI" names windows/castrel.ini

    QCOMPARE(NoCarts, 1200);
    QCOMPARE(PictureFileExtension, QStringLiteral("JPG"));
    QVERIFY(AllowAudioFileLinking);
    QVERIFY(UseCopyrightInCartChunk);
    QVERIFY(UseIndividualCartListFiles);
    QVERIFY(!MaintainLegacyCartList);
    QCOMPARE(CartPart[1].Directory, QStringLiteral("D:\\Playout\\Carts"));
    QCOMPARE(CartPart[3].Directory, QString());
    QCOMPARE(CartPart[11].Directory, QStringLiteral("D:\\Playout\\Carts"));
    QCOMPARE(AudioWall.AudioEditorPath, QStringLiteral("D:\\Tools\\Edit.exe"));

    QCOMPARE(AudioWall.TotalNumberCartPlayers, 2);
    // Player 1 plays on card 3 and player 2 on card 1; the order is the player's, not the card's.
    QCOMPARE(SoundCards(), (QList<qint16>{3, 1, 0, 0, 0, 0}));
    QCOMPARE(AudioWall.CartPlayers[1].BackColor, 16711680);
    QCOMPARE(AudioWall.CartPlayers[1].ForeColor, 0x0000FF);
    QCOMPARE(AudioWall.CartPlayers[2].ForeColor, 65535);
    // Colours are loaded for players beyond the total of 2 as well.
    QCOMPARE(AudioWall.CartPlayers[3].ForeColor, 0xFFA0A0);
    QCOMPARE(AudioWall.Instant, qint16(2));
    QCOMPARE(AudioWall.MouseClose, qint16(0));
    QCOMPARE(AudioWall.LastPlayerInOrder, qint16(255));

    QCOMPARE(AudioWall.GeneralVolume, qint16(80));
    QCOMPARE(AudioWall.SweptVolume, qint16(55));
    QCOMPARE(AudioWall.DuckAudioVolume, qint16(70));
    QCOMPARE(AudioWall.PlayerFadeFirePercent, qint16(80));
    // The value is above the largest signed 32-bit number, so it is written unsigned and cast:
    // 0x8000000F is stored as -2147483633.
    QCOMPARE(AudioWall.EmptyCartBackColor, qint32(0x8000000Fu));
    QCOMPARE(AudioWall.EmptyCartForeColor, qint32(0x80000012u));
    QCOMPARE(AudioWall.CartFontName, QStringLiteral("MS Sans Serif"));
    QCOMPARE(AudioWall.KHz, 44100);
    QCOMPARE(AudioWall.RecordingSoundCard, qint16(1));

    QCOMPARE(AudioWall.AllowCDDB, qint16(1));
    QCOMPARE(AudioWall.EmailAddress, QStringLiteral("studio@example.org"));
    QCOMPARE(AudioWall.ServerAddress, DefaultCddbServer());
    QCOMPARE(AudioWall.NormaliseAudioPercent, qint16(63));
}

void TestAudioWallSettings::outOfRangeNumberFallsBackWithLogLine() {
    PlayoutFixture fixture;
    // The fixture is built with LogOff(), so the level is set after it and before the load whose
    // log line is checked.
    LogLevel = -1;
    LoadAudioWallSettings(QStringLiteral("castrel.ini"));
    QCOMPARE(AudioWall.UseLargeSSBuffers, qint16(0));
    QVERIFY(LogText().contains(QStringLiteral("UseLargeSSBuffers")));
    QCOMPARE(NoCarts, 1200); // the reading went on
}

// With no INI file to read, each value checked is the loader's own default. The player total is no
// fixed default: it comes from counting, and gives 0 because no devices are set.
void TestAudioWallSettings::defaultsWithoutFiles() {
    PlayoutFixture fixture;
    LoadAudioWallSettings(QStringLiteral("missing.ini"));

    QCOMPARE(NoCarts, 9999);
    QCOMPARE(PictureFileExtension, QStringLiteral("JPG"));
    QVERIFY(!AllowAudioFileLinking);
    QVERIFY(!UseCopyrightInCartChunk);
    QVERIFY(!UseIndividualCartListFiles);
    QVERIFY(MaintainLegacyCartList);
    QCOMPARE(AudioWall.AutomaticPlayerAssignment, qint16(1));
    QCOMPARE(AudioWall.TotalNumberCartPlayers, 0); // counted: no devices
    QCOMPARE(AudioWall.GeneralVolume, qint16(100));
    QCOMPARE(AudioWall.SweptVolume, qint16(100));
    QCOMPARE(AudioWall.DuckAudioVolume, qint16(90));
    QCOMPARE(AudioWall.PlayerFadeFirePercent, qint16(65));
    QCOMPARE(AudioWall.SelectedCartColor, 0xC00000);
    QCOMPARE(AudioWall.EmptyCartNumberColor, 0x9A9A9A);
    QCOMPARE(AudioWall.CartPlayers[6].ForeColor, 0xFFFFFF);
    QCOMPARE(AudioWall.Channels, qint16(2));
    QCOMPARE(AudioWall.AutoTopAudio, qint16(1));
    QCOMPARE(AudioWall.ServerAddress, DefaultCddbServer());
}

// Versions below 2.6, or none at all, lead to a backup and are raised to 2.6. 2.6 itself is the
// boundary and needs no backup, and a later version such as 3.1 must not be lowered.
void TestAudioWallSettings::versionUpgradeBacksUpOnce_data() {
    QTest::addColumn<QString>("version"); // empty: no "Version" key
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("after");
    QTest::newRow("2.5") << "2.5" << true << "2.6";
    QTest::newRow("no key") << "" << true << "2.6";
    QTest::newRow("2.6") << "2.6" << false << "2.6";
    QTest::newRow("3.1") << "3.1" << false << "3.1";
}

void TestAudioWallSettings::versionUpgradeBacksUpOnce() {
    QFETCH(QString, version);
    QFETCH(bool, backup);
    QFETCH(QString, after);
    PlayoutFixture fixture;
    // The fixed date gives the backup folder its name, 2024-03-05. The clock is declared before
    // its guard so that it outlives it.
    ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    ScopedClock clockGuard(clock);
    IniFile wall(fixture.carts(QStringLiteral("Audwall.ini")));
    if (version.isEmpty())
        QVERIFY(wall.deleteKey(QStringLiteral("Audiowall"), QStringLiteral("Version")));
    else
        QVERIFY(wall.writeString(QStringLiteral("Audiowall"), QStringLiteral("Version"), version));

    LoadAudioWallSettings(QStringLiteral("castrel.ini"));
    const QString dated = fixture.carts(QStringLiteral("Backups/2024-03-05"));
    // One cart list stands for the whole backup.
    QCOMPARE(QFileInfo::exists(dated + QStringLiteral("/CARTS1.LST")), backup);
    QCOMPARE(wall.readString(QStringLiteral("Audiowall"), QStringLiteral("Version"), QString()),
             after);

    // A second start finds the new version and backs up nothing.
    QDir(fixture.carts(QStringLiteral("Backups"))).removeRecursively();
    // The first backup was removed just before, so a dated folder found now could only come from
    // this second load.
    LoadAudioWallSettings(QStringLiteral("castrel.ini"));
    QVERIFY(!QFileInfo::exists(dated));
}

// A plain file named Backups stands where the folder should go, so the backup can't be made. The
// fixture's version 2.5 must then stay, because raising it would keep the next start from trying
// the backup again.
void TestAudioWallSettings::versionStaysWhenBackupFails() {
    PlayoutFixture fixture;
    PlayoutFixture::WriteFile(fixture.carts(QStringLiteral("Backups")), "not a folder");
    LoadAudioWallSettings(QStringLiteral("castrel.ini"));
    IniFile wall(fixture.carts(QStringLiteral("Audwall.ini")));
    QCOMPARE(wall.readString(QStringLiteral("Audiowall"), QStringLiteral("Version"), QString()),
             QStringLiteral("2.5"));
}

void TestAudioWallSettings::players_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<QList<WaveDeviceCaps>>("outputs");
    QTest::addColumn<int>("players");
    QTest::addColumn<QList<qint16>>("cards");
    QTest::addColumn<bool>("countLogged");
    const quint32 ok = WaveFormat::Mono44k | WaveFormat::Stereo44k;
    const QList<WaveDeviceCaps> none;
    const QList<WaveDeviceCaps> threeOk{Device(ok), Device(ok), Device(ok)};
    // The switch wins over the INI total of 2, and 9 is cut to 6. Players 1 and 2 keep the
    // fixture's cards 3 and 1; players 3 to 6 get their own number as card, though no devices
    // exist.
    QTest::newRow("switch caps at 6")
        << "/players=9"
        << "2"
        << "0" << none << 6 << QList<qint16>{3, 1, 3, 4, 5, 6} << false;
    // Counting would give 3 here, so a result of 2 shows that the switch replaces the count. The
    // switch is also matched in capitals.
    QTest::newRow("switch instead of count")
        << "/PLAYERS=2"
        << "-1"
        << "1" << threeOk << 2 << QList<qint16>{1, 2, 0, 0, 0, 0} << false;
    // The middle device offers only 22 kHz and is passed over. Devices 0 and 2 remain, and as card
    // numbers are the device index plus one, the cards are 1 and 3.
    QTest::newRow("counted devices")
        << ""
        << "-1"
        << "1" << QList<WaveDeviceCaps>{Device(ok), Device(WaveFormat::Stereo22k), Device(ok)} << 2
        << QList<qint16>{1, 3, 0, 0, 0, 0} << true;
    // A total of 0 is taken as it is and doesn't start a count, even with three suitable devices.
    QTest::newRow("none") << ""
                          << "0"
                          << "1" << threeOk << 0 << QList<qint16>{0, 0, 0, 0, 0, 0} << false;
    // Three players share two devices: the third finds no further card and gets the last suitable
    // one, 2, again.
    QTest::newRow("automatic runs out") << ""
                                        << "3"
                                        << "1" << QList<WaveDeviceCaps>{Device(ok), Device(ok)} << 3
                                        << QList<qint16>{1, 2, 2, 0, 0, 0} << false;
}

void TestAudioWallSettings::players() {
    QFETCH(QString, commandLine);
    QFETCH(QString, total);
    QFETCH(QString, automatic);
    QFETCH(QList<WaveDeviceCaps>, outputs);
    QFETCH(int, players);
    QFETCH(QList<qint16>, cards);
    QFETCH(bool, countLogged);
    PlayoutFixture fixture;
    LogLevel = -1;
    CommandLine = commandLine + QLatin1Char(' ');
    // The first list holds the outputs, the second the inputs. It must be set before the load,
    // which counts the devices and assigns the cards.
    SetWaveDevices({outputs, {}});
    SetPlayers(fixture, total, automatic);

    LoadAudioWallSettings(QStringLiteral("castrel.ini"));
    QCOMPARE(AudioWall.TotalNumberCartPlayers, players);
    QCOMPARE(SoundCards(), cards);
    // The log line tells a counted total from one that came from the switch or the INI file.
    QCOMPARE(LogText().contains(QStringLiteral("Number Suitable Wave Out Devices=")), countLogged);
}

// The queries report "none" differently: Find gives -1, but Last gives 0, which is also the index
// of the first device. Only the count tells the rows "only device 0" and "no devices" apart for
// Last.
void TestAudioWallSettings::waveDeviceQueries_data() {
    QTest::addColumn<QList<WaveDeviceCaps>>("outputs");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("find");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("count");
    const QList<WaveDeviceCaps> onlyFirst{Device(WaveFormat::Mono44k), Device(WaveFormat::Mono22k)};
    QTest::newRow("only device 0") << onlyFirst << 44100 << 0 << 0 << 1;
    QTest::newRow("22 kHz on device 1") << onlyFirst << 22050 << 1 << 1 << 1;
    QTest::newRow("no devices") << QList<WaveDeviceCaps>{} << 44100 << -1 << 0 << 0;
    QTest::newRow("48 kHz never") << onlyFirst << 48000 << -1 << 0 << 0;
}

void TestAudioWallSettings::waveDeviceQueries() {
    QFETCH(QList<WaveDeviceCaps>, outputs);
    QFETCH(int, rate);
    QFETCH(int, find);
    QFETCH(int, last);
    QFETCH(int, count);
    SetWaveDevices({outputs, {}});
    QCOMPARE(FindSuitableWaveOutDevice(0, rate, 1), qint16(find));
    QCOMPARE(LastSuitableWaveOutDevice(rate, 1), qint16(last));
    QCOMPARE(CountSuitableWaveOutDevices(rate, 1), qint16(count));
    // The device list is program-wide and this test has no fixture, so it empties the list itself.
    SetWaveDevices({});
}

void TestAudioWallSettings::countedPlayerPicksPairedRecordingCard() {
    PlayoutFixture fixture;
    SetPlayers(fixture, QStringLiteral("-1"), QStringLiteral("1"));
    const WaveDeviceCaps ok = Device(WaveFormat::Mono44k);
    // The three outputs give three players. The inputs differ only in their maker, so that value
    // decides the pick: the first input with 39 has index 1, which is card 2.
    SetWaveDevices({{ok, ok, ok},
                    {Device(WaveFormat::Mono44k, 1), Device(WaveFormat::Mono44k, 39),
                     Device(WaveFormat::Mono44k, 39)}});
    LoadAudioWallSettings(QStringLiteral("castrel.ini"));
    QCOMPARE(SoundCards(), (QList<qint16>{1, 2, 3, 0, 0, 0}));
    QCOMPARE(AudioWall.RecordingSoundCard, qint16(2)); // the first paired device

    IniFile(fixture.Path(QStringLiteral("windows/castrel.ini")))
        .writeString(QStringLiteral("Audio"), QStringLiteral("RecordingSoundCard"),
                     QStringLiteral("9"));
    // Loading again into the same variables must replace the 2 from before. The 9 in the INI file
    // exceeds the three inputs and becomes 3.
    LoadAudioWallSettings(QStringLiteral("castrel.ini"));
    QCOMPARE(AudioWall.RecordingSoundCard, qint16(3)); // lowered to the last input device
    SetWaveDevices({});
}

QTEST_GUILESS_MAIN(TestAudioWallSettings)
#include "tst_audiowallsettings.moc"
