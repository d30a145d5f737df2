#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The playout system's audio-wall, player, editor, audio, CD-ripping and
// CD-database settings, read once at start-up. The settings the cart store
// uses (NoCarts and its like, the part folders) live in CartStore.h.

struct CartPlayerEntry {
    qint16 SoundCardNumber = 0; // 1-based wave-output device, 0 none
    qint32 BackColor = 0;
    qint32 ForeColor = 0;
};

struct AudioWallSettings {
    std::array<CartPlayerEntry, 7> CartPlayers{}; // players 1 to 6; entry 0 unused
    qint32 TotalNumberCartPlayers = 0;            // -1: automatic count
    qint16 AutomaticPlayerAssignment = 0;

    qint16 Instant = 0;
    qint16 EditPlayer = 0;
    qint16 FirstPlayerInOrder = 0;
    qint16 LastPlayerInOrder = 0;
    qint16 RegisterAsToolbars = 0;
    qint16 KeyboardClose = 0;
    qint16 MouseClose = 0;
    QString AudioEditorPath;

    qint16 AudioEditorPriority = 0;
    qint16 AudioEditorRunAtIdleSpeed = 0;
    qint16 LockPlayerWhenRecording = 0;
    qint16 UseLargeSSBuffers = 0;
    qint16 SSDebugMode = 0;
    qint16 SelectedCartMode = 0;
    qint32 SelectedCartColor = 0;
    qint32 SelectedCartColorText = 0;
    qint32 CartPlayedRecentColor = 0;
    qint16 ShowTimesBarInColor = 0;
    qint32 TimesBarColor = 0;
    qint32 TimesBarColorText = 0;
    qint32 CartNumberColor = 0;
    qint16 DisplayCartHasAudioAsSquare = 0;
    qint32 EmptyCartNumberColor = 0;
    qint32 EmptyCartBackColor = 0;
    qint32 EmptyCartForeColor = 0;
    qint16 CartFontBold = 0;
    qint16 CartFontSize = 0;
    qint16 DisplayCartTimeHours = 0;
    qint16 CartShowCompressed = 0;
    QString CartFontName;
    QString FadeFire;
    qint16 PlayerFadeFirePercent = 0;
    qint16 PlayerFadeSeconds = 0;
    qint16 PlayCartsInstantly = 0;
    qint16 OnlyAllowEjectStoppedCarts = 0;
    qint16 UseLegacyFileCopyMode = 0;
    qint16 HighlightPlayedCarts = 0;
    qint32 HighlightPlayedCartsInterval = 0;
    qint16 UsePlayerDucking = 0;
    qint16 GeneralVolume = 0;
    qint16 SweptVolume = 0;
    qint16 DuckAudioVolume = 0;
    qint16 CartGroupVolume = 0;
    qint16 AdvertVolume = 0;
    qint16 RecordingSoundCard = 0;
    qint32 KHz = 0;
    qint16 Channels = 0;
    qint16 Format = 0;
    qint16 AllowDifferentFormat = 0;
    qint16 RecordLocal = 0;

    qint16 AskBeforeProcess = 0;
    qint16 NormaliseAudioPercent = 0;
    qint16 AutoTopAudio = 0;
    qint16 AllowCDDB = 0;
    QString ServerAddress;
    QString EmailAddress;
    qint16 AllowSubmit = 0;
};

extern AudioWallSettings AudioWall;

// The CD-database server used when the settings name none.
QString DefaultCddbServer();

// The number of carts of the audio wall whose part 1 lies in
// `firstPartFolder` (as the playout files name it): "NoCarts" in
// [Audiowall] of Audwall.ini there, its leading decimal number held within
// 32 bits (so a value beyond them stays one that no audio wall has, which
// the connect refuses); 9999 when there is no folder, file, key or number.
// The start-up and the file-locations dialog both read it here.
qint32 ReadCartCount(const QString& firstPartFolder);

// Reads the settings from the playout INI file (a bare name lies in the
// Windows folder stand-in) and from Audwall.ini in the folder of part 1.
void LoadAudioWallSettings(const QString& iniFile);
