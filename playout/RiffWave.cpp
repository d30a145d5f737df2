/*
 * Parses RIFF "WAVE" files into a list of chunk positions and changes single chunks on the basis
 * of that list. ReadRiffWaveLayout comes first; the format reader and both ways of writing rely on
 * its offsets, so a layout must be read anew once the file has changed. A change goes either into
 * a full copy that replaces the file or, where FitsInPlace allows it, straight into the open file.
 * Both ways keep chunks padded to even length and update the RIFF size last.
 */
#include "playout/RiffWave.h"

#include "platform/RegularFile.h"
#include "playout/LittleEndian.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 kCopyBlock = 1 << 20;

// The pad byte is not counted in the size field: 3 bytes of data give 12 bytes in all, with 3 as
// the stored size. id must point to at least four bytes.
QByteArray ChunkBytes(const char* id, const QByteArray& data) {
    QByteArray header(8, '\0');
    LeWriter out(header);
    out.bytes(QByteArray(id, 4));
    out.uint32(quint32(data.size()));
    QByteArray bytes = header + data;
    if (data.size() % 2)
        bytes.append('\0');
    return bytes;
}

bool CopyRange(QFile& in, QSaveFile& out, qint64 from, qint64 to) {
    if (!in.seek(from))
        return false;
    // The range excludes "to", and nothing is copied when it is not beyond "from". An empty block
    // before the end is a failed or short read and must end the loop, since pos would no longer
    // advance.
    for (qint64 pos = from; pos < to;) {
        const QByteArray block = in.read(qMin(kCopyBlock, to - pos));
        if (block.isEmpty() || out.write(block) != block.size())
            return false;
        pos += block.size();
    }
    return true;
}

bool WriteRiffSize(QIODevice& out, qint64 formEnd) {
    QByteArray size(4, '\0');
    // The size field leaves out the 8 bytes of "RIFF" and the field itself: a form ending at 44
    // stores 36.
    LeWriter(size).uint32(quint32(formEnd - 8));
    return out.seek(4) && out.write(size) == 4;
}

} // namespace

WaveFormatEx WaveFormatEx::fromBytes(const QByteArray& bytes) {
    WaveFormatEx f;
    // Fields beyond a short input read as zero, so a 16-byte format gets an ExtraSize of 0.
    LeReader in(bytes);
    f.FormatTag = in.uint16();
    f.Channels = in.uint16();
    f.SamplesPerSec = in.uint32();
    f.AvgBytesPerSec = in.uint32();
    f.BlockAlign = in.uint16();
    f.BitsPerSample = in.uint16();
    f.ExtraSize = in.uint16();
    return f;
}

QByteArray WaveFormatEx::toBytes() const {
    QByteArray bytes(18, '\0');
    LeWriter out(bytes);
    out.uint16(FormatTag);
    out.uint16(Channels);
    out.uint32(SamplesPerSec);
    out.uint32(AvgBytesPerSec);
    out.uint16(BlockAlign);
    out.uint16(BitsPerSample);
    out.uint16(ExtraSize);
    return bytes;
}

const RiffChunk* RiffWaveLayout::find(const char* id) const {
    for (const RiffChunk& chunk : Chunks) {
        if (chunk.Id == QByteArray(id, 4))
            return &chunk;
    }
    return nullptr;
}

bool ReadRiffWaveLayout(QIODevice& file, RiffWaveLayout& layout) {
    layout = RiffWaveLayout();
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    // Added in 64 bits, so a declared size near 4 GB does not wrap. The result is then limited to
    // what the file holds.
    const qint64 declaredEnd = 8 + qint64(LeReader(head, 4).uint32());
    layout.FormEnd = qMin(declaredEnd, file.size());
    for (qint64 pos = 12; pos + 8 <= layout.FormEnd;) {
        if (!file.seek(pos))
            break;
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            break;
        RiffChunk chunk;
        chunk.Id = header.left(4);
        chunk.HeaderOffset = pos;
        chunk.Size = LeReader(header, 4).uint32();
        if (chunk.dataOffset() + chunk.Size > file.size())
            break;
        layout.Chunks.append(chunk);
        // The next header follows the pad byte: a chunk at 12 with 3 bytes of data is followed by
        // one at 12 + 8 + 3 + 1 = 24.
        pos = chunk.dataOffset() + chunk.Size + (chunk.Size % 2);
    }
    // A RIFF size that leaves out the pad byte of an odd-sized last chunk,
    // the pad byte ending the file: the form ends where the file does.
    if (!layout.Chunks.isEmpty()) {
        const RiffChunk& last = layout.Chunks.constLast();
        const qint64 end = last.dataOffset() + last.Size;
        if (last.Size % 2 && end == layout.FormEnd && end + 1 == file.size())
            layout.FormEnd = file.size();
    }
    return true;
}

qint32 ReadWaveFormat(const QString& localPath, WaveFormatEx& format, qint32& dataSize) {
    const QFileInfo info(localPath);
    if (localPath.isEmpty() || !info.isFile() || info.size() == 0)
        return -1;
    dataSize = 0;
    QFile file(localPath);
    if (OpenRegularFile(file, QIODevice::ReadOnly) != RegularFileOpen::Opened)
        return -1;
    RiffWaveLayout layout;
    if (!ReadRiffWaveLayout(file, layout))
        return MmioErrChunkNotFound;
    const RiffChunk* fmt = layout.find("fmt ");
    if (!fmt)
        return MmioErrChunkNotFound;
    // An empty format chunk counts as success: format keeps the caller's values and dataSize is 0.
    if (fmt->Size == 0)
        return 0;
    if (!file.seek(fmt->dataOffset()))
        return -1;
    // Longer format chunks are read up to the 18 bytes that WaveFormatEx holds, shorter ones as
    // far as they go.
    const QByteArray bytes = file.read(qMin<qint64>(fmt->Size, 18));
    if (bytes.size() != qMin<qint64>(fmt->Size, 18))
        return -1;
    format = WaveFormatEx::fromBytes(bytes);
    // A file without a "data" chunk still succeeds, with a dataSize of 0.
    if (const RiffChunk* data = layout.find("data"))
        dataSize = qint32(data->Size);
    return 0;
}

bool RewriteRiffChunk(const QString& localPath, const RiffWaveLayout& layout,
                      const RiffChunk* chunk, const char* id, const QByteArray& data) {
    QFile in(localPath);
    if (OpenRegularFile(in, QIODevice::ReadOnly) != RegularFileOpen::Opened)
        return false;
    // Remembered now because the commit puts a new file in place of this one; they are set again
    // afterwards, and a failure to do so does not change the result.
    const QFileDevice::Permissions permissions = in.permissions();
    QSaveFile out(localPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;

    // The copy is the old bytes before cut, then inserted, then the old bytes from resume on. For
    // a new chunk both lie at the form's end.
    qint64 cut = layout.FormEnd;
    qint64 resume = layout.FormEnd;
    QByteArray inserted;
    if (chunk) {
        cut = chunk->HeaderOffset;
        resume = chunk->dataOffset() + chunk->Size + (chunk->Size % 2);
        inserted = ChunkBytes(chunk->Id.constData(), data);
    } else {
        // Chunks start at even offsets, so an odd form end is padded before the new header.
        if (cut % 2)
            inserted.append('\0');
        inserted += ChunkBytes(id, data);
    }
    // Copying to the end of the file, not of the form, keeps bytes that follow the form.
    const bool written = CopyRange(in, out, 0, cut) && out.write(inserted) == inserted.size() &&
                         CopyRange(in, out, resume, in.size());
    // Leaving without a commit makes QSaveFile discard its copy, so the original stays as it was.
    if (!written)
        return false;
    // Replacing a 10-byte chunk at 36 with 4 bytes in a form ending at 60: cut is 36, inserted 12
    // and resume 54, so the new form ends at 36 + 12 + 6 = 54. qMin keeps the remainder from going
    // below zero when the last chunk's pad byte is missing.
    const qint64 formLength =
        cut + inserted.size() + (layout.FormEnd - qMin(resume, layout.FormEnd));
    if (!WriteRiffSize(out, formLength) || !out.commit())
        return false;
    QFile::setPermissions(localPath, permissions);
    return true;
}

bool FitsInPlace(const QIODevice& file, const RiffWaveLayout& layout, const RiffChunk* chunk,
                 const QByteArray& data) {
    if (chunk)
        return data.size() == qsizetype(chunk->Size);
    return layout.FormEnd == file.size();
}

bool WriteRiffChunkInPlace(QFileDevice& file, const RiffWaveLayout& layout, const RiffChunk* chunk,
                           const char* id, const QByteArray& data) {
    if (!FitsInPlace(file, layout, chunk, data))
        return false;
    if (chunk) {
        // A chunk of odd size that ends the file without its pad byte gets
        // one, and the form then reaches to it, as a copy would write it.
        const qint64 paddedEnd = chunk->dataOffset() + chunk->Size + (chunk->Size % 2);
        QByteArray bytes = data;
        if (paddedEnd > file.size())
            bytes.append('\0');
        return file.seek(chunk->dataOffset()) && file.write(bytes) == bytes.size() &&
               WriteRiffSize(file, qMax(layout.FormEnd, paddedEnd)) && file.flush();
    }
    const qint64 oldSize = file.size();
    QByteArray appended;
    if (oldSize % 2)
        appended.append('\0');
    appended += ChunkBytes(id, data);
    // The chunk is flushed before the RIFF size changes, so the size does not cover the new chunk
    // until its bytes have been handed over.
    if (file.seek(oldSize) && file.write(appended) == appended.size() && file.flush() &&
        WriteRiffSize(file, oldSize + appended.size()) && file.flush())
        return true;
    file.resize(oldSize);
    return false;
}

QByteArray MakeWaveFile(const WaveFormatEx& format, const QByteArray& audio,
                        const QList<QPair<QByteArray, QByteArray>>& extraChunks) {
    // Writes the 16-byte format without ExtraSize. Extra chunks go between format and audio, their
    // identifiers padded with blanks or cut to four characters.
    QByteArray body = QByteArray("WAVE") + ChunkBytes("fmt ", format.toBytes().left(16));
    for (const auto& [id, data] : extraChunks)
        body += ChunkBytes(id.leftJustified(4, ' ', true).constData(), data);
    body += ChunkBytes("data", audio);
    QByteArray size(4, '\0');
    LeWriter(size).uint32(quint32(body.size()));
    return QByteArray("RIFF") + size + body;
}
