#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class QFileDevice;
class QIODevice;

// A small reader and writer for RIFF "WAVE" files: finding chunks, reading
// the audio format, and replacing or appending one chunk.

// The error code of a missing form or chunk.
constexpr qint32 MmioErrChunkNotFound = 265;

// The first 18 bytes of a "fmt " chunk.
struct WaveFormatEx {
    quint16 FormatTag = 0;
    quint16 Channels = 0;
    quint32 SamplesPerSec = 0;
    quint32 AvgBytesPerSec = 0;
    quint16 BlockAlign = 0;
    quint16 BitsPerSample = 0;
    quint16 ExtraSize = 0;

    static WaveFormatEx fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;
};

struct RiffChunk {
    QByteArray Id;           // four characters
    qint64 HeaderOffset = 0; // where the 8-byte header starts
    quint32 Size = 0;        // bytes of data, without the pad byte
    qint64 dataOffset() const { return HeaderOffset + 8; }
};

struct RiffWaveLayout {
    qint64 FormEnd = 0; // end of the form's data as far as the file holds it
    QList<RiffChunk> Chunks;
    // The first chunk with this identifier; nullptr when there is none.
    const RiffChunk* find(const char* id) const;
};

// Reads the chunk list of a RIFF "WAVE" file. False when the file is no such
// form. A chunk that runs past the end of the file ends the list. The pad
// byte of an odd-sized last chunk that ends the file belongs to the form,
// also where the RIFF size leaves it out.
bool ReadRiffWaveLayout(QIODevice& file, RiffWaveLayout& layout);

// 0 on success, -1 for a missing or empty file or a failed read, or
// MmioErrChunkNotFound when the form or its "fmt " chunk is missing.
qint32 ReadWaveFormat(const QString& localPath, WaveFormatEx& format, qint32& dataSize);

// Writes a copy of the file beside it in which `chunk` (an existing chunk of
// the layout) has the new data, or, with no chunk, a new chunk `id` follows
// the form's last chunk; the RIFF size is set to match. The copy then
// replaces the file. False (the file untouched) on any failure.
bool RewriteRiffChunk(const QString& localPath, const RiffWaveLayout& layout,
                      const RiffChunk* chunk, const char* id, const QByteArray& data);

// Whether WriteRiffChunkInPlace can make this change: new data of the
// chunk's own size, or a new chunk where the form ends at the end of the
// file.
bool FitsInPlace(const QIODevice& file, const RiffWaveLayout& layout, const RiffChunk* chunk,
                 const QByteArray& data);
// Makes a change that fits in place in the file, open for reading and
// writing: the chunk's data is overwritten, or the new chunk `id` is appended
// at the end; the RIFF size is set to match. False when a write fails; an
// appended chunk is then cut off again.
bool WriteRiffChunkInPlace(QFileDevice& file, const RiffWaveLayout& layout, const RiffChunk* chunk,
                           const char* id, const QByteArray& data);

// A RIFF "WAVE" file holding the format and audio bytes given (tests and
// fixtures).
QByteArray MakeWaveFile(const WaveFormatEx& format, const QByteArray& audio,
                        const QList<QPair<QByteArray, QByteArray>>& extraChunks = {});
