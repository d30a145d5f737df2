/*
 * Fills the global AudioWall and the cart store's globals from two INI files.
 * LoadAudioWallSettings settles the player count and sound cards first, because later defaults
 * build on them. The playout INI also names the folder of cart part 1, where Audwall.ini lies, so
 * the second file can be opened only after the first has been read. Both are read through
 * SettingsReader, which supplies the defaults. Loading can also write: an older Audwall.ini has
 * its cart lists backed up and its version raised.
 */
#include "playout/AudioWallSettings.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/ProgramLog.h"
#include "platform/IniFile.h"
#include "playout/CartStore.h"
#include "playout/CastrelEnvironment.h"
#include "playout/IniNumbers.h"
#include "playout/PlayoutPath.h"
#include "playout/WaveDevices.h"

AudioWallSettings AudioWall;

QString DefaultCddbServer() {
    return QStringLiteral("gnudb.gnudb.org");
}

qint32 ReadCartCount(const QString& firstPartFolder) {
    constexpr qint32 kDefaultCount = 9999;
    // Never the file-system root: without a folder there is no Audwall.ini.
    if (firstPartFolder.isEmpty())
        return kDefaultCount;
    return IniFile(PlayoutLocalPath(firstPartFolder + QStringLiteral("\\Audwall.ini")))
        .readInt(QStringLiteral("Audiowall"), QStringLiteral("NoCarts"), kDefaultCount);
}

namespace {

// The device searches, the count and the "last device" queries all ask for this one format, so
// their results agree with each other. The recording format is set separately, by KHz, Channels
// and Format.
constexpr qint32 kSampleRate = 44100;
constexpr qint16 kMono = 1;

const QString kCartPlayers = QStringLiteral("CartPlayers");
const QString kAudio = QStringLiteral("Audio");
const QString kCarts = QStringLiteral("Carts");
const QString kFileLocations = QStringLiteral("FileLocations");
const QString kAudiowall = QStringLiteral("Audiowall");

// Reads one INI file's numbers and texts with the program's defaults.
class SettingsReader {
public:
    // An empty path stands for no file: every read gives its default.
    explicit SettingsReader(const QString& localPath)
        : m_ini(localPath), m_none(localPath.isEmpty()) {}

    qint16 i16(const QString& section, const QString& key, qint16 def) const {
        return m_none ? def : ReadIniInteger(m_ini, section, key, def);
    }
    qint32 i32(const QString& section, const QString& key, qint32 def) const {
        return m_none ? def : ReadIniLong(m_ini, section, key, def);
    }
    QString text(const QString& section, const QString& key, const QString& def) const {
        return m_none ? def : m_ini.readString(section, key, def, 255);
    }
    // Bypasses the m_none check, so use it only when there is a file; ReadAudioWallFile writes
    // through it after its early return for a missing folder.
    IniFile& ini() { return m_ini; }

private:
    IniFile m_ini;
    bool m_none;
};

// The command line's "/PLAYERS=" value, when it has one.
void ApplyPlayersSwitch() {
    const QString players = QStringLiteral("/PLAYERS=");
    if (CommandLineHas(players))
        AudioWall.TotalNumberCartPlayers = RoundToLong(LeadingNumber(CommandLineValue(players)));
    // Applies with or without the switch, because CartPlayers has room for players 1 to 6 only: 8
    // becomes 6, while the -1 of an automatic count passes unchanged.
    if (AudioWall.TotalNumberCartPlayers > 6)
        AudioWall.TotalNumberCartPlayers = 6;
}

// The next suitable output device for a player, searching on from `next`.
qint16 NextDevice(qint16& next) {
    const qint16 d = FindSuitableWaveOutDevice(next, kSampleRate, kMono);
    // A failed search sets `next` back to 0, so the following player starts again at the first
    // device.
    next = d >= 0 ? qint16(d + 1) : qint16(0);
    return d;
}

// Used when the INI file gives a count. Players above it get card 0; the others take devices in
// turn or, with AutomaticPlayerAssignment off, the card their own key names, by default the
// player's own number.
void AssignConfiguredPlayers(const SettingsReader& in) {
    qint16 next = 0;
    for (int i = 1; i <= 6; ++i) {
        CartPlayerEntry& player = AudioWall.CartPlayers[i];
        if (i > AudioWall.TotalNumberCartPlayers) {
            player.SoundCardNumber = 0;
        } else if (AudioWall.AutomaticPlayerAssignment != 0) {
            // With suitable devices 0 and 1 and four players, the cards are 1, 2, 2, 1: player 3
            // finds nothing from index 2 on and takes the last device, then player 4 searches from
            // 0 again.
            const qint16 d = NextDevice(next);
            player.SoundCardNumber =
                d >= 0 ? qint16(d + 1) : qint16(LastSuitableWaveOutDevice(kSampleRate, kMono) + 1);
        } else {
            player.SoundCardNumber =
                in.i16(kCartPlayers, QStringLiteral("SoundCardNumber%1").arg(i), qint16(i));
        }
    }
}

// Used when the INI count is -1. Unlike in AssignConfiguredPlayers, a player whose search fails
// keeps card 0: with devices 0 and 1 and /PLAYERS=4 the cards are 1, 2, 0, 1. The parameter
// changes only when a matching input is found.
void AssignCountedPlayers(qint16& defaultRecordingSoundCard) {
    // A count from the command line has already replaced the -1, and then the devices are not
    // counted.
    if (AudioWall.TotalNumberCartPlayers == -1) {
        AudioWall.TotalNumberCartPlayers = CountSuitableWaveOutDevices(kSampleRate, kMono);
        WriteLog(QStringLiteral("Number Suitable Wave Out Devices=") +
                     QString::number(AudioWall.TotalNumberCartPlayers),
                 -1);
        AudioWall.TotalNumberCartPlayers = qMin(AudioWall.TotalNumberCartPlayers, 6);
        WriteLog(QStringLiteral("Checked Number Suitable Wave Out Devices=") +
                     QString::number(AudioWall.TotalNumberCartPlayers),
                 -1);
    }
    // Cleared first because the loop below passes over players without a device and those above
    // the count, which must not keep a card from an earlier load.
    for (int i = 1; i <= 6; ++i)
        AudioWall.CartPlayers[i].SoundCardNumber = 0;
    const QList<WaveDeviceCaps>& inputs = CurrentWaveDevices().Inputs;
    bool recordingChosen = false;
    qint16 next = 0;
    for (int i = 1; i <= AudioWall.TotalNumberCartPlayers && i <= 6; ++i) {
        const qint16 d = NextDevice(next);
        if (d < 0)
            continue;
        AudioWall.CartPlayers[i].SoundCardNumber = qint16(d + 1);
        // Looks at the input with the same index as the player's output; there may be fewer inputs
        // than outputs, hence the size check. The first match wins.
        if (!recordingChosen && d < inputs.size() && inputs.at(d).ManufacturerId == 39) {
            defaultRecordingSoundCard = qint16(d + 1);
            recordingChosen = true;
        }
    }
}

void ReadPlayerColours(const SettingsReader& in) {
    static constexpr qint32 kForeDefaults[7] = {0,        0x0000FF, 0x00FF00, 0xFFA0A0,
                                                0xFFFFFF, 0x00FFFF, 0xFFFFFF};
    for (int i = 1; i <= 6; ++i) {
        CartPlayerEntry& player = AudioWall.CartPlayers[i];
        player.BackColor = in.i32(kCartPlayers, QStringLiteral("BackColor%1").arg(i), 0);
        player.ForeColor =
            in.i32(kCartPlayers, QStringLiteral("ForeColor%1").arg(i), kForeDefaults[i]);
    }
}

void ReadPlayerAndEditorSettings(const SettingsReader& in) {
    AudioWallSettings& s = AudioWall;
    // Defaults to the number of players, so the players must be assigned before this. The count
    // has no lower limit, so it is held within 16 bits before the cast.
    s.Instant = in.i16(kCartPlayers, QStringLiteral("Instant"),
                       qint16(qBound(-32768, s.TotalNumberCartPlayers, 32767)));
    s.EditPlayer = in.i16(kCartPlayers, QStringLiteral("EditPlayer"), 0);
    s.FirstPlayerInOrder = in.i16(kCartPlayers, QStringLiteral("FirstPlayerInOrder"), 1);
    s.LastPlayerInOrder = in.i16(kCartPlayers, QStringLiteral("LastPlayerInOrder"), 255);
    s.RegisterAsToolbars = in.i16(kCartPlayers, QStringLiteral("RegisterAsToolbars"), 0);
    s.KeyboardClose = in.i16(kCarts, QStringLiteral("KeyboardClose"), 0);
    s.MouseClose = in.i16(kCarts, QStringLiteral("MouseClose"), 1);
    // Part 1's folder decides where Audwall.ini is looked for, so this must run before that file
    // is opened.
    for (int p = 1; p <= CartPartCount; ++p)
        CartPart[p].Directory =
            in.text(kFileLocations, QStringLiteral("Carts%1").arg(p), QString());
    // Two keys in rising priority: SampleEditor falls back to the path already held, in short
    // form, and its result is the fallback for AudioEditor.
    s.AudioEditorPath =
        in.text(kFileLocations, QStringLiteral("SampleEditor"), GetShortPath(s.AudioEditorPath));
    s.AudioEditorPath = in.text(kFileLocations, QStringLiteral("AudioEditor"), s.AudioEditorPath);
}

void ReadAudioDisplaySettings(const SettingsReader& in) {
    AudioWallSettings& s = AudioWall;
    s.AudioEditorPriority = in.i16(kAudio, QStringLiteral("AudioEditorPriority"), 10);
    s.AudioEditorRunAtIdleSpeed = in.i16(kAudio, QStringLiteral("AudioEditorRunAtIdleSpeed"), 0);
    MaintainLegacyCartList = in.i16(kAudio, QStringLiteral("MaintainLegacyCartList"), 1) != 0;
    UseIndividualCartListFiles =
        in.i16(kAudio, QStringLiteral("UseIndividualCartListFiles"), 0) != 0;
    s.LockPlayerWhenRecording = in.i16(kAudio, QStringLiteral("LockPlayerWhenRecording"), 0);
    s.UseLargeSSBuffers = in.i16(kAudio, QStringLiteral("UseLargeSSBuffers"), 0);
    s.SSDebugMode = in.i16(kAudio, QStringLiteral("SSDebugMode"), 0);
    s.SelectedCartMode = in.i16(kAudio, QStringLiteral("SelectedCartMode"), 1);
    s.SelectedCartColor = in.i32(kAudio, QStringLiteral("SelectedCartColor"), 0xC00000);
    s.SelectedCartColorText = in.i32(kAudio, QStringLiteral("SelectedCartColorText"), 0xFFFFFF);
    s.CartPlayedRecentColor = in.i32(kAudio, QStringLiteral("CartPlayedRecentColor"), 0x0000FF);
    s.ShowTimesBarInColor = in.i16(kAudio, QStringLiteral("ShowTimesBarInColor"), 1);
    s.TimesBarColor = in.i32(kAudio, QStringLiteral("TimesBarColor"), 0xC00000);
    s.TimesBarColorText = in.i32(kAudio, QStringLiteral("TimesBarColorText"), 0xFFFFFF);
    s.CartNumberColor = in.i32(kAudio, QStringLiteral("CartNumberColor"), 0x0000FF);
    s.DisplayCartHasAudioAsSquare =
        in.i16(kAudio, QStringLiteral("DisplayCartHasAudioAsSquare"), 0);
    s.EmptyCartNumberColor = in.i32(kAudio, QStringLiteral("EmptyCartNumberColor"), 0x9A9A9A);
    // The value is too large for a positive qint32, so it is written unsigned and cast to keep its
    // bit pattern; the next default is treated alike.
    s.EmptyCartBackColor =
        in.i32(kAudio, QStringLiteral("EmptyCartBackColor"), qint32(0x8000000Fu));
    s.EmptyCartForeColor =
        in.i32(kAudio, QStringLiteral("EmptyCartForeColor"), qint32(0x80000012u));
    s.CartFontBold = in.i16(kAudio, QStringLiteral("CartFontBold"), 0);
    s.CartFontSize = in.i16(kAudio, QStringLiteral("CartFontSize"), 8);
    s.DisplayCartTimeHours = in.i16(kAudio, QStringLiteral("DisplayCartTimeHours"), 0);
    s.CartShowCompressed = in.i16(kAudio, QStringLiteral("CartShowCompressed"), 0);
    s.CartFontName =
        in.text(kAudio, QStringLiteral("CartFontName"), QStringLiteral("MS Sans Serif"));
    s.FadeFire = in.text(kAudio, QStringLiteral("FadeFire"), QStringLiteral("0.65"));
    // FadeFire is a fraction kept as text and gives the default percentage: "0.65" becomes 65. It
    // must therefore be read first.
    s.PlayerFadeFirePercent = in.i16(kAudio, QStringLiteral("PlayerFadeFirePercent"),
                                     RoundToInteger(LeadingNumber(s.FadeFire) * 100));
    s.PlayerFadeSeconds = in.i16(kAudio, QStringLiteral("PlayerFadeSeconds"), 2);
    s.PlayCartsInstantly = in.i16(kAudio, QStringLiteral("PlayCartsInstantly"), 1);
    s.OnlyAllowEjectStoppedCarts = in.i16(kAudio, QStringLiteral("OnlyAllowEjectStoppedCarts"), 0);
    s.UseLegacyFileCopyMode = in.i16(kAudio, QStringLiteral("UseLegacyFileCopyMode"), 0);
    s.HighlightPlayedCarts = in.i16(kCarts, QStringLiteral("HighlightPlayedCarts"), 0);
    s.HighlightPlayedCartsInterval =
        in.i32(kCarts, QStringLiteral("HighlightPLayedCartsInterval"), 0);
}

void ReadVolumeAndRecordingSettings(const SettingsReader& in, qint16 defaultRecordingSoundCard) {
    AudioWallSettings& s = AudioWall;
    s.UsePlayerDucking = in.i16(kAudio, QStringLiteral("UsePlayerDucking"), 1);
    s.GeneralVolume = in.i16(kAudio, QStringLiteral("GeneralVolume"), 100);
    // With ducking on, the SweptVolume key is not read at all.
    s.SweptVolume = s.UsePlayerDucking != 0 ? s.GeneralVolume
                                            : in.i16(kAudio, QStringLiteral("SweptVolume"), 100);
    // Ten below the general volume unless set, so 100 gives 90. The bound keeps the subtraction
    // within 16 bits.
    s.DuckAudioVolume = in.i16(kAudio, QStringLiteral("DuckAudioVolume"),
                               qint16(qMax(-32768, s.GeneralVolume - 10)));
    s.CartGroupVolume = in.i16(kAudio, QStringLiteral("CartGroupVolume"), 100);
    s.AdvertVolume = in.i16(kAudio, QStringLiteral("AdvertVolume"), 100);
    s.RecordingSoundCard =
        in.i16(kAudio, QStringLiteral("RecordingSoundCard"), defaultRecordingSoundCard);
    // Cards are numbered from 1, so the last input's index plus one is the highest usable number;
    // a higher one, such as that of a card since removed, is lowered to it.
    const qint16 lastInput = qint16(LastSuitableWaveInDevice(kSampleRate, kMono) + 1);
    if (s.RecordingSoundCard > lastInput)
        s.RecordingSoundCard = lastInput;
    s.KHz = in.i32(kAudio, QStringLiteral("KHz"), 44100);
    s.Channels = in.i16(kAudio, QStringLiteral("Channels"), 2);
    s.Format = in.i16(kAudio, QStringLiteral("Format"), 1);
    s.AllowDifferentFormat = in.i16(kAudio, QStringLiteral("AllowDifferentFormat"), 0);
    s.RecordLocal = in.i16(kAudio, QStringLiteral("RecordLocal"), 0);
}

// Audwall.ini's cart settings, and the one-time upgrade of its version.
void ReadAudioWallFile(SettingsReader& wall, bool haveFolder) {
    // The cart count and picture extension are set even without a folder; the two flags after the
    // return then keep the values they had.
    NoCarts = ReadCartCount(CartPart[1].Directory);
    PictureFileExtension =
        wall.text(kAudiowall, QStringLiteral("PictureFileExtension"), QStringLiteral("JPG"));
    if (!haveFolder)
        return;
    AllowAudioFileLinking = wall.i16(kAudiowall, QStringLiteral("AllowAudioFileLinking"), 0) != 0;
    UseCopyrightInCartChunk =
        wall.i16(QStringLiteral("CartChunk"), QStringLiteral("UseCopyrightInCartChunk"), 0) != 0;
    const QString version = wall.text(kAudiowall, QStringLiteral("Version"), QStringLiteral("0.0"));
    // Both sides are floats, so "2.6" rounds just as the constant does and counts as up to date.
    // The text is compared as a number: "2.10" is 2.1 and is upgraded, as is a missing version,
    // taken as 0.0.
    if (float(LeadingNumber(version)) >= 2.6f)
        return;
    // The version is raised only after a successful backup, so a failed backup, or a failed write
    // below, leads to another try at the next load.
    if (!BackupCartLists(false)) {
        WriteLog(QStringLiteral("Audio Wall lists not backed up; version left at ") + version, -1);
        return;
    }
    if (!wall.ini().writeString(kAudiowall, QStringLiteral("Version"), QStringLiteral("2.6")))
        WriteLog(QStringLiteral("Could not write the Audio Wall version to ") + wall.ini().path(),
                 -1);
}

// Read from Audwall.ini, so these settings belong to the audio wall's folder and not to the
// playout INI.
void ReadCdSettings(const SettingsReader& wall) {
    AudioWallSettings& s = AudioWall;
    const QString ripping = QStringLiteral("CDRipping");
    const QString cddb = QStringLiteral("CDDB");
    s.AskBeforeProcess = wall.i16(ripping, QStringLiteral("AskBeforeProcess"), 0);
    s.NormaliseAudioPercent = wall.i16(ripping, QStringLiteral("NormaliseAudioPercent"), 63);
    s.AutoTopAudio = wall.i16(ripping, QStringLiteral("AutoTopAudio"), 1);
    s.AllowCDDB = wall.i16(cddb, QStringLiteral("AllowCDDB"), 0);
    s.ServerAddress = wall.text(cddb, QStringLiteral("ServerAddress"), DefaultCddbServer());
    s.EmailAddress = wall.text(cddb, QStringLiteral("EmailAddress"), QString());
    s.AllowSubmit = wall.i16(cddb, QStringLiteral("AllowSubmit"), 0);
}

} // namespace

void LoadAudioWallSettings(const QString& iniFile) {
    InitialiseCartGlobals();
    const SettingsReader in(PlayoutIniPath(iniFile));
    // Used only when the INI file has no RecordingSoundCard; AssignCountedPlayers may replace it
    // before then.
    qint16 defaultRecordingSoundCard = qint16(LastSuitableWaveInDevice(kSampleRate, kMono) + 1);

    AudioWall.AutomaticPlayerAssignment =
        in.i16(kCartPlayers, QStringLiteral("AutomaticPlayerAssignment"), 1);
    AudioWall.TotalNumberCartPlayers =
        in.i32(kCartPlayers, QStringLiteral("TotalNumberCartPlayers"), -1);
    // Noted before the switch can overwrite the -1. With no INI count and /PLAYERS=3, the total is
    // 3, yet AssignCountedPlayers still does the assigning.
    const bool automaticCount = AudioWall.TotalNumberCartPlayers == -1;
    ApplyPlayersSwitch();
    if (automaticCount)
        AssignCountedPlayers(defaultRecordingSoundCard);
    else
        AssignConfiguredPlayers(in);

    ReadPlayerColours(in);
    ReadPlayerAndEditorSettings(in);
    ReadAudioDisplaySettings(in);
    ReadVolumeAndRecordingSettings(in, defaultRecordingSoundCard);

    // Without a folder for part 1 there is no Audwall.ini: its settings keep
    // their defaults rather than being read from the file-system root.
    const bool haveFolder = !CartPart[1].Directory.isEmpty();
    SettingsReader wall(
        haveFolder ? PlayoutLocalPath(CartPart[1].Directory + QStringLiteral("\\Audwall.ini"))
                   : QString());
    ReadAudioWallFile(wall, haveFolder);
    ReadCdSettings(wall);
}
