#pragma once

#include "playout/CartRecord.h"

#include <QString>
#include <QtGlobal>

#include <array>

// The audio wall: carts 1 to NoCarts, kept in parts of 1000, each part with
// its own folder and list file of 300-byte records.

// One entry of the part table.
struct CartPartEntry {
    QString Directory;    // the part's folder, as the playout files name it; blank: not set
    QString ListFilePath; // Directory & "\" & ListFileName
    QString ListFileName; // "Carts<part>.lst" once connected
    bool IsOpen = false;
    qint32 State = 0;      // 0 unset, 1 connected, 2 missing or failed
    qint32 FileNumber = 0; // handle of the open list file; 0 before the first open
    // The user declined to create the missing list file; no silent connect
    // creates it behind their back.
    bool CreateDeclined = false;
    // A connect that may still ask whether to create this part's list is
    // running (its question may be up): while the list is missing, lookups
    // leave the part alone.
    bool AwaitingQuestion = false;
    // The file-locations dialog's OK has yet to decide this part's folder:
    // while its list is missing there, lookups leave the part alone (no
    // silent connect marks the new folder missing or makes its list).
    bool AwaitingLocation = false;
    // The file-locations dialog's OK moves this part to another folder:
    // until OK has finished, lookups leave the part alone, list or no list
    // (its old list is closed and its new one not yet opened).
    bool Moving = false;
};

constexpr int CartPartCount = 11;
constexpr int CartsPerPart = 1000;
// The most carts an audio wall has: six-digit cart numbers, as the cart
// file names allow.
constexpr qint32 MaxCarts = 999999;

// Parts 1 to 11; entry 0 is unused.
extern std::array<CartPartEntry, CartPartCount + 1> CartPart;

// Audio-wall settings the cart store reads (filled by LoadAudioWallSettings).
extern qint32 NoCarts;
extern QString PictureFileExtension;
extern bool AllowAudioFileLinking;
extern bool UseIndividualCartListFiles;
extern bool UseCopyrightInCartChunk;
extern bool MaintainLegacyCartList;

// Blank cart, rebuilt by InitialiseCartGlobals.
extern CartInfo BlankCartInfo;
extern CartListRecord BlankListRecord;

// Closes every list file and puts the table and settings back to their
// start values (a new run; tests).
void ResetCartStore();

void InitialiseCartGlobals();

// Part of cart n: 1 for 1-1000 ... 10 for 9001-10000, 11 above 10000 and
// for negative numbers, 0 for cart 0.
int GetCartPart(qint32 n);
QString GetCartPartDirectory(qint32 n);
QString GetCartBaseFileName(qint32 n);
QString GetCartPictureFileName(qint32 n, int k);
QString GetCartAudioFileName(qint32 n, bool ignoreLink, bool quotePath);
QString GetCartNotesFileName(qint32 n, bool& found);

// 0 success, -1 no such cart or part not connected, else an error number.
// info is always defined: the blank record on every failure.
qint32 GetCartInfo(CartInfo& info, qint32 n);
QString GetCartTitle(const CartInfo& info, bool trimmed, QString& title);

// Closes the list file of part 1-11; its lookups fail until a connect opens
// one again. For a part whose folder changes.
void CloseCartPartList(int part);

// Whether NoCarts is a number of carts an audio wall has: 1 to MaxCarts.
bool CartCountUsable();

// Opens the list files of one part (1-11) or of all (0). True on FAILURE.
// A list that is there but cannot be opened or filled up fails no part: it
// is logged (no box), the part counts as connected, and its carts read blank;
// the first lookup that cannot read marks the part failed, and the next one
// connects it again.
// A NoCarts that no audio wall has (a corrupt or hand-edited Audwall.ini)
// connects nothing: no list is opened or written, every part counts as
// failed and lookups give blank carts; a connect that is not silent logs it.
bool ConnectAudioWall(int part, bool silent);

// Copies the list files into dated backup folders. True when no step failed.
bool BackupCartLists(bool force);
