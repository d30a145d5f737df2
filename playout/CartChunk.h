#pragma once

#include "playout/RiffWave.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct CartInfo;

// The music-rights data of a cart's item-data file.
struct CartCopyrightInfo {
    QString ProductTitle;
    QString MusicTitle;
    QString RecordLabel;
    QString RecordNumber;
    QString Composer;
    QString Performer;
    QString Publisher;
    QString CopyrightCode;
    float TotalDuration = 0;
    float MusicDuration = 0;
};

// The broadcast "cart" chunk: a fixed part of 2048 bytes, then tag text.
namespace CartChunkLayout {
constexpr qsizetype FixedSize = 2048;
constexpr qsizetype NewTagTextSize = 10240;
constexpr qsizetype PostTimerOffset = 684;
constexpr int PostTimerCount = 8;
} // namespace CartChunkLayout

// False for cart 0; otherwise fills info from the cart and its item-data file.
bool ReadCartCopyrightInfo(qint32 n, CartCopyrightInfo& info);

// The fixed part of the chunk for a cart (copyright: the item-data values to
// use for Title and Artist, or nullptr).
QByteArray BuildCartChunk(qint32 n, const CartInfo& info, const CartCopyrightInfo* copyright,
                          quint32 samplesPerSec);

// The text of the producer version field: the title, " Version " and the
// program's version.
QString CartChunkProducerVersion();

// Writes the chunk into a local WAV file. An existing "cart" chunk keeps its
// size, every field this program does not fill, and (with an empty tagText)
// its tag text; a missing one is appended with 10240 blanks of tag text. The
// file is replaced atomically. True when written.
bool WriteCartChunk(const QString& localPath, const QByteArray& chunk, const QString& tagText);

// Brings the cart chunk of cart n's audio file up to date.
bool UpdateCartChunk(qint32 n);
