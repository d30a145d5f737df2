#include "Dallet50Reader.h"

#include "core/FileHelpers.h"
#include "core/TimeStamp.h"
#include "core/TimeText.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>

namespace {

constexpr int kTimeHoursMinutesSeconds = 2;
constexpr qint32 kItemTypeSong = 7;

// One line cut at its first "=": the key trimmed and in capitals, the value
// as written. A line without "=" is its own key and value.
struct KeyValueLine {
    QString key;
    QString value;
};

KeyValueLine splitLine(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {TrimBlanks(line).toUpper(), line};
    return {TrimBlanks(line.left(equals)).toUpper(), line.mid(equals + 1)};
}

void applyLine(clsZNTItemInfo& item, const KeyValueLine& line) {
    if (line.key == QLatin1String("TITLE")) {
        item.ItemName = line.value;
    } else if (line.key == QLatin1String("ARTIST") || line.key == QLatin1String("ARTI")) {
        item.Artist1Name = line.value;
    } else if (line.key == QLatin1String("ECH")) {
        item.ItemStartDate = DayNumber(QDate::currentDate());
        item.ItemStartTime = ParseTimeText(line.value, kTimeHoursMinutesSeconds);
    }
}

} // namespace

bool ReadDallet50File(const QString& path, ItemInfoList& items) {
    if (GetFileLength(path) <= 0)
        return false;
    if (!QFileInfo(path).lastModified().isValid())
        return false;
    QByteArray bytes;
    if (!ReadNowPlayingBytes(path, bytes))
        return false;

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    auto item = std::make_shared<clsZNTItemInfo>();
    // Every line read consumes at least one byte, so the loop ends.
    while (!buffer.atEnd()) {
        const QString line = ReadLineLF(&buffer);
        if (line.isEmpty())
            continue;
        item->ItemType = kItemTypeSong;
        applyLine(*item, splitLine(line));
    }
    SetArtistsWhenEmpty(*item);
    items.append(item);
    return true;
}
