// WAV files as another machine's playout system leaves them: the cart chunk
// is brought up to date. A failed update leaves the file as it was; a
// successful one changes only the bytes it owns: the RIFF size, the fields of
// the chunk's fixed part that this program fills, the tag text when one is
// given, or, without a cart chunk, a new chunk after the form's last one.
#include "FuzzSupport.h"

#include "playout/CartChunk.h"
#include "playout/CartRecord.h"
#include "playout/RiffWave.h"

#include <QBuffer>

namespace {

constexpr Fuzz::InputFile kInput("fuzz-cart.wav");

// The fixed part's fields this program fills: offset and size.
constexpr std::pair<qsizetype, qsizetype> kOwnedFields[] = {
    {0, 4},    {4, 64},   {68, 64},  {132, 64}, {260, 64},
    {324, 64}, {488, 64}, {552, 64}, {616, 64}, {684, 64}};
// The RIFF form's size field.
constexpr qsizetype kRiffSizeOffset = 4;

bool Owned(qsizetype offsetInChunk, qsizetype chunkSize, bool tagGiven) {
    if (offsetInChunk >= chunkSize)
        return true; // the pad byte
    if (offsetInChunk >= CartChunkLayout::FixedSize)
        return tagGiven; // the tag text
    for (const auto& [offset, length] : kOwnedFields) {
        if (offsetInChunk >= offset && offsetInChunk < offset + length)
            return true;
    }
    return false;
}

bool InRiffSize(qsizetype at) {
    return at >= kRiffSizeOffset && at < kRiffSizeOffset + 4;
}

void CheckUpdatedChunk(const QByteArray& before, const QByteArray& after, const RiffChunk& cart,
                       bool tagGiven) {
    const qsizetype start = qsizetype(cart.dataOffset());
    const qsizetype end = start + qsizetype(cart.Size) + qsizetype(cart.Size % 2);
    // A chunk of odd size that ends the file without its pad byte gets one.
    const qsizetype padAdded = end > before.size() ? 1 : 0;
    if (after.size() != before.size() + padAdded)
        Fuzz::Fail("updating a cart chunk changed the file's size");
    for (qsizetype at = 0; at < before.size(); ++at) {
        if (before.at(at) == after.at(at) || InRiffSize(at))
            continue;
        if (at < start || at >= end || !Owned(at - start, qsizetype(cart.Size), tagGiven))
            Fuzz::Fail("a byte the update does not own changed");
    }
}

void CheckAppendedChunk(const QByteArray& before, const QByteArray& after, qint64 formEnd) {
    const qsizetype cut = qsizetype(formEnd);
    const qsizetype added =
        (cut % 2) + 8 + CartChunkLayout::FixedSize + CartChunkLayout::NewTagTextSize;
    if (after.size() != before.size() + added)
        Fuzz::Fail("an appended cart chunk has the wrong size");
    for (qsizetype at = 0; at < cut; ++at) {
        if (before.at(at) != after.at(at) && !InRiffSize(at))
            Fuzz::Fail("appending a cart chunk changed a byte of the form");
    }
    if (after.mid(cut + added) != before.mid(cut))
        Fuzz::Fail("appending a cart chunk changed the bytes after the form");
    if (after.mid(cut + (cut % 2), 4) != "cart")
        Fuzz::Fail("the appended chunk is not a cart chunk");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses whether a tag text is given.
    const bool tagGiven = data[0] & 1;
    const QString path = kInput.Write(data + 1, size - 1);
    const QByteArray before = Fuzz::Bytes(data + 1, size - 1);

    RiffWaveLayout layout;
    QBuffer buffer;
    buffer.setData(before);
    buffer.open(QIODevice::ReadOnly);
    const bool isWave = ReadRiffWaveLayout(buffer, layout);

    CartInfo info;
    info.Title1 = FitCartTitle(QStringLiteral("Fuzz title"));
    info.Title2 = FitCartTitle(QStringLiteral("Fuzz artist"));
    info.Title3 = FitCartTitle(QStringLiteral("Fuzz class"));
    info.Marker2 = 1;
    info.HasMarkers3And4 = -1;
    const QByteArray chunk = BuildCartChunk(7, info, nullptr, 44100);
    const bool written =
        WriteCartChunk(path, chunk, tagGiven ? QStringLiteral("fuzz tag text") : QString());
    const QByteArray after = Fuzz::ReadFile(path);

    if (!written) {
        if (after != before)
            Fuzz::Fail("a failed update changed the file");
        return 0;
    }
    if (!isWave)
        Fuzz::Fail("a file that is no WAVE form was updated");
    if (const RiffChunk* cart = layout.find("cart"))
        CheckUpdatedChunk(before, after, *cart, tagGiven);
    else
        CheckAppendedChunk(before, after, layout.FormEnd);
    return 0;
}
