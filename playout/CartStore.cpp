#include "playout/CartStore.h"

#include "core/FileHelpers.h"
#include "playout/CartListFiles.h"
#include "playout/PlayoutPath.h"
#include "playout/PlayoutText.h"

std::array<CartPartEntry, CartPartCount + 1> CartPart;

qint32 NoCarts = 9999;
QString PictureFileExtension = QStringLiteral("JPG");
bool AllowAudioFileLinking = false;
bool UseIndividualCartListFiles = false;
bool UseCopyrightInCartChunk = false;
bool MaintainLegacyCartList = true;

CartInfo BlankCartInfo;
CartListRecord BlankListRecord;

void ResetCartStore() {
    CartListFiles::closeAll();
    CartPart = {};
    NoCarts = 9999;
    PictureFileExtension = QStringLiteral("JPG");
    AllowAudioFileLinking = false;
    UseIndividualCartListFiles = false;
    UseCopyrightInCartChunk = false;
    MaintainLegacyCartList = true;
    InitialiseCartGlobals();
}

void InitialiseCartGlobals() {
    BlankCartInfo = CartInfo();
    const QString blankLine(CartTitleWidth, QLatin1Char(' '));
    BlankCartInfo.Title1 = blankLine;
    BlankCartInfo.Title2 = blankLine;
    BlankCartInfo.Title3 = blankLine;
    BlankCartInfo.Length = -1;
    BlankCartInfo.Duration = -1;
    BlankListRecord = ConvertCartInfoToListRecord(BlankCartInfo);
    MaintainLegacyCartList = true;
}

namespace {

// Reads cart n's record from its own list file or from its part's list file.
qint32 ReadCartRecord(qint32 n, int part, QByteArray& bytes) {
    if (UseIndividualCartListFiles) {
        const QString own = PlayoutLocalPath(GetCartBaseFileName(n) + QStringLiteral(".LST"));
        if (GetFileLength(own) > 0)
            return CartListFiles::readRecordOf(own, 1, bytes);
    }
    const qint64 record = n - qint64(part - 1) * CartsPerPart;
    const qint32 error = CartListFiles::readRecord(CartPart[part].FileNumber, record, bytes);
    if (error == CartListFiles::ErrInputPastEnd) {
        // Beyond the end of a list that could not be filled up: the blank
        // record that filling up would have written.
        bytes = BlankListRecord.toBytes();
        return 0;
    }
    if (error != 0)
        CartPart[part].State = 2;
    return error;
}

// The user has yet to say whether this part's missing list is to be
// created, or the file-locations dialog's OK has yet to decide the part's
// new folder: while its list is missing there, a lookup leaves the part
// alone. A part whose list is there is not asked and reads on, unless OK
// is moving it: then it is left alone until OK has finished.
bool HeldFromLookups(int part) {
    const CartPartEntry& entry = CartPart[part];
    if (entry.Moving)
        return true;
    if (!entry.AwaitingQuestion && !entry.AwaitingLocation)
        return false;
    if (TrimBlanks(entry.Directory).isEmpty())
        return true;
    const QString name =
        entry.ListFileName.isEmpty() ? QStringLiteral("Carts%1.lst").arg(part) : entry.ListFileName;
    return !FileExists(PlayoutLocalPath(entry.Directory + QLatin1Char('\\') + name));
}

// Carts whose end or duration is not set play their whole audio.
void RepairPlayTimes(CartInfo& info) {
    if (info.End > 0 && info.Duration > 0)
        return;
    info.Start = 0;
    info.End = info.Length;
    info.Duration = info.End - info.Start;
}

} // namespace

qint32 GetCartInfo(CartInfo& info, qint32 n) {
    info = BlankCartInfo;
    if (n < 1 || n > NoCarts)
        return -1;
    const int part = GetCartPart(n);
    if (HeldFromLookups(part))
        return -1;
    if (CartPart[part].State != 1 && ConnectAudioWall(part, true)) {
        CartPart[part].State = 2;
        info = BlankCartInfo;
        return -1;
    }
    QByteArray bytes;
    const qint32 error = ReadCartRecord(n, part, bytes);
    if (error != 0) {
        info = BlankCartInfo;
        return error;
    }
    info = ConvertListRecordToCartInfo(CartListRecord::fromBytes(bytes));
    RepairPlayTimes(info);
    if (info.Length == BlankCartInfo.Length)
        info = BlankCartInfo;
    return 0;
}

QString GetCartTitle(const CartInfo& info, bool trimmed, QString& title) {
    const QString lines[3] = {FitCartTitle(info.Title1), FitCartTitle(info.Title2),
                              FitCartTitle(info.Title3)};
    if (!trimmed) {
        title = lines[0] + lines[1] + lines[2];
        return title;
    }
    QString result;
    for (const QString& line : lines) {
        if (line.endsWith(QLatin1Char(' '))) {
            const QString words = TrimBlanks(line);
            if (!words.isEmpty())
                result += words + QLatin1Char(' ');
        } else {
            // A full line runs on into the next.
            result += line;
        }
    }
    title = TrimBlanks(result);
    return title;
}
