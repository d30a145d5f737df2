#include "playout/CartChunk.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/ProgramVersion.h"
#include "core/TextHelpers.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"
#include "playout/CartStore.h"
#include "playout/LittleEndian.h"
#include "playout/PlayoutPath.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// A byte range counted from the start of the chunk's data, after the RIFF chunk header.
struct Field {
    qsizetype Offset;
    qsizetype Size;
};

// The fields of the fixed part that this program fills; a chunk written by
// another program keeps every other byte.
constexpr Field kVersion{0, 4};
constexpr Field kTitle{4, 64};
constexpr Field kArtist{68, 64};
// Ends at byte 196 while the next field starts at 260: the bytes between are not ours, so they
// stay zero in a new chunk and untouched in an existing one.
constexpr Field kCutId{132, 64};
constexpr Field kCategory{260, 64};
constexpr Field kClassification{324, 64};
constexpr Field kProducerAppId{488, 64};
constexpr Field kProducerAppVersion{552, 64};
constexpr Field kUserDef{616, 64};
constexpr Field kPostTimer{CartChunkLayout::PostTimerOffset, 64};
// Must list each field that BuildCartChunk fills. MergeFixedPart copies only these, so a field
// left out would reach new chunks but never existing ones.
constexpr Field kOwnedFields[] = {kVersion,  kTitle,          kArtist,        kCutId,
                                  kCategory, kClassification, kProducerAppId, kProducerAppVersion,
                                  kUserDef,  kPostTimer};

// Cuts after encoding, so the limit is in bytes, and pads with blanks so that no old text is left
// behind: cart 42 gives "42" and 62 blanks.
void PutText(QByteArray& chunk, Field field, const QString& text) {
    QByteArray bytes = Cp1252::encode(text).left(field.Size);
    bytes = bytes.leftJustified(field.Size, ' ');
    LeWriter(chunk, field.Offset).bytes(bytes);
}

// With eight hex digits per colour this takes 44 characters, and 61 with the longer ending, so it
// fits the 64-byte field. Other ending types add nothing.
QString UserText(const CartInfo& info) {
    QString text = QStringLiteral(" BackColor=&H") + HexDigits(info.BackColor, 8) +
                   QStringLiteral("& ForeColor=&H") + HexDigits(info.ForeColor, 8) +
                   QLatin1Char('&');
    if (info.EndingType == 1)
        text += QStringLiteral(" EndingType=Ends");
    else if (info.EndingType == 2)
        text += QStringLiteral(" EndingType=Fades");
    return text;
}

// Each slot is a four-byte name and a 32-bit sample position, so eight slots fill the 64 bytes.
// Seconds are multiplied by the sample rate: 2.5 s at 44100 gives 110250. At most seven timers are
// collected, packed without gaps; unused slots get blanks and -1.
void PutTimers(QByteArray& chunk, const CartInfo& info, quint32 samplesPerSec) {
    QList<QPair<QByteArray, float>> timers = {
        {"INTs", info.IntroStart}, {"INTe", info.IntroEnd}, {"OUT ", info.Outro}};
    if (info.Marker2 > 0)
        timers += {{"MRK1", info.Marker1}, {"MRK2", info.Marker2}};
    if (info.HasMarkers3And4 < 0)
        timers += {{"MRK3", info.Marker3}, {"MRK4", info.Marker4}};
    LeWriter out(chunk, kPostTimer.Offset);
    for (int i = 0; i < CartChunkLayout::PostTimerCount; ++i) {
        if (i < timers.size()) {
            out.bytes(timers.at(i).first);
            out.int32(RoundToLong(double(timers.at(i).second) * samplesPerSec));
        } else {
            out.bytes(QByteArray("    "));
            out.int32(-1);
        }
    }
}

// The fields this program owns taken from `fresh`, the rest kept from `old`.
QByteArray MergeFixedPart(const QByteArray& old, const QByteArray& fresh) {
    QByteArray merged = old;
    for (const Field& field : kOwnedFields)
        LeWriter(merged, field.Offset).bytes(fresh.mid(field.Offset, field.Size));
    return merged;
}

// A WAV file that may be written whose chunk could not be updated.
void ReportNotUpdated() {
    Prompter::current().message(
        QStringLiteral("The WAV audio file is not read only, but Windows would not let the "
                       "CartChunk information be updated"),
        PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
}

QByteArray TagText(const QString& text, qsizetype size) {
    return Cp1252::encode(text).left(size).leftJustified(size, ' ');
}

} // namespace

bool ReadCartCopyrightInfo(qint32 n, CartCopyrightInfo& info) {
    if (n == 0)
        return false;
    CartInfo cart;
    GetCartInfo(cart, n);
    info.TotalDuration = cart.Duration;
    const QString local = PlayoutLocalPath(GetCartBaseFileName(n) + QStringLiteral(".INF"));
    // Without an item-data file only TotalDuration has been set, and that still counts as success.
    if (!FileExists(local))
        return true;
    const IniFile ini(local);
    const QString section = QStringLiteral("Copyright");
    const auto text = [&](const char* key) {
        return ini.readString(section, QLatin1String(key), QString(), 255);
    };
    info.ProductTitle = text("ProductTitle");
    info.MusicTitle = text("MusicTitle");
    info.RecordLabel = text("RecordLabel");
    info.RecordNumber = text("RecordNumber");
    info.Composer = text("Composer");
    info.Performer = text("Performer");
    info.Publisher = text("Publisher");
    info.CopyrightCode = text("CopyrightCode");
    info.TotalDuration = float(LeadingNumber(text("TotalDuration")));
    info.MusicDuration = float(LeadingNumber(text("MusicDuration")));
    return true;
}

QString CartChunkProducerVersion() {
    return AppInfo::Title + QStringLiteral(" Version ") + ProgramVersion::Text();
}

QByteArray BuildCartChunk(qint32 n, const CartInfo& info, const CartCopyrightInfo* copyright,
                          quint32 samplesPerSec) {
    QByteArray chunk(CartChunkLayout::FixedSize, '\0');
    LeWriter(chunk, kVersion.Offset).bytes("0101");
    QString title = info.Title1;
    QString artist = info.Title2;
    // The first text that is not empty wins: MusicTitle, ProductTitle, then Title1; likewise
    // Performer, Composer, then Title2.
    if (copyright) {
        if (!copyright->MusicTitle.isEmpty())
            title = copyright->MusicTitle;
        else if (!copyright->ProductTitle.isEmpty())
            title = copyright->ProductTitle;
        if (!copyright->Performer.isEmpty())
            artist = copyright->Performer;
        else if (!copyright->Composer.isEmpty())
            artist = copyright->Composer;
    }
    PutText(chunk, kTitle, title);
    PutText(chunk, kArtist, artist);
    PutText(chunk, kCutId, QString::number(n));
    PutText(chunk, kCategory, QStringLiteral("ALL"));
    PutText(chunk, kClassification, info.Title3);
    PutText(chunk, kProducerAppId, QStringLiteral("Tolvane"));
    PutText(chunk, kProducerAppVersion, CartChunkProducerVersion());
    PutText(chunk, kUserDef, UserText(info));
    PutTimers(chunk, info, samplesPerSec);
    return chunk;
}

bool WriteCartChunk(const QString& localPath, const QByteArray& chunk, const QString& tagText) {
    const QFileInfo info(localPath);
    // A missing, empty or read-only file is refused without a message; the message is for a
    // writable file that fails to open or to be rewritten.
    if (!info.isFile() || info.size() == 0 || !info.isWritable())
        return false;
    QFile file(localPath);
    if (OpenRegularFile(file, QIODevice::ReadWrite) != RegularFileOpen::Opened) {
        ReportNotUpdated();
        return false;
    }
    RiffWaveLayout layout;
    if (!ReadRiffWaveLayout(file, layout))
        return false;
    const QByteArray fixed =
        chunk.left(CartChunkLayout::FixedSize).leftJustified(CartChunkLayout::FixedSize, '\0');
    const RiffChunk* existing = layout.find("cart");
    QByteArray data;
    if (existing) {
        if (!file.seek(existing->dataOffset()))
            return false;
        const QByteArray old = file.read(existing->Size);
        // A short read means the file ends inside the chunk; stopping here leaves it unchanged.
        if (old.size() != qsizetype(existing->Size))
            return false;
        data = MergeFixedPart(old, fixed);
        // The old size is kept, so new tag text is cut or padded to fit: a chunk of 2148 bytes has
        // room for 100.
        const qsizetype tagSize = data.size() - CartChunkLayout::FixedSize;
        if (tagSize > 0 && !tagText.isEmpty())
            data.replace(CartChunkLayout::FixedSize, tagSize, TagText(tagText, tagSize));
    } else {
        data = fixed + TagText(tagText, CartChunkLayout::NewTagTextSize);
    }
    // Written in place, as the playout system expects of its files; only a
    // new chunk that must come before bytes trailing the form needs a copy.
    if (FitsInPlace(file, layout, existing, data))
        return WriteRiffChunkInPlace(file, layout, existing, "cart", data);
    // The rewrite works by path, so this handle is released first.
    file.close();
    if (RewriteRiffChunk(localPath, layout, existing, "cart", data))
        return true;
    ReportNotUpdated();
    return false;
}

bool UpdateCartChunk(qint32 n) {
    CartInfo info;
    if (n == 0 || GetCartInfo(info, n) != 0)
        return false;
    const QString audio = PlayoutLocalPath(GetCartAudioFileName(n, false, false));
    // A cart without audio has nothing to update, which counts as success.
    if (GetFileLength(audio) <= 0)
        return true;
    CartCopyrightInfo copyright;
    const bool useCopyright = UseCopyrightInCartChunk && ReadCartCopyrightInfo(n, copyright);
    WaveFormatEx format;
    qint32 dataSize = 0;
    if (ReadWaveFormat(audio, format, dataSize) != 0)
        return false;
    const QByteArray chunk =
        BuildCartChunk(n, info, useCopyright ? &copyright : nullptr, format.SamplesPerSec);
    // Taken before writing and put back afterwards, so updating the chunk does not make the audio
    // look newly changed. Failing to restore it does not alter the result.
    const QDateTime lastWrite = QFileInfo(audio).lastModified();
    if (!WriteCartChunk(audio, chunk, QString()))
        return false;
    QFile written(audio);
    if (OpenRegularFile(written, QIODevice::ReadWrite) == RegularFileOpen::Opened)
        written.setFileTime(lastWrite, QFileDevice::FileModificationTime);
    return true;
}
