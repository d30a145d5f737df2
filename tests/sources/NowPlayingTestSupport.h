#pragma once

#include "core/TimeStamp.h"
#include "sources/NowPlayingFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

// Helpers shared by the now-playing reader tests.
namespace NowPlayingTest {

inline QString fixturePath(const QString& name) {
    return QStringLiteral(ZNT_FIXTURES_DIR "/nowplaying/") + name;
}

// Control characters as "\xNN", so that a description stays readable.
inline QString visible(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The fields the readers set, those that differ from a new record only;
// "none" for an entry without an item, "" for an empty record. A start date
// of today reads "today".
inline QString describe(const ItemInfoPtr& item) {
    if (!item)
        return QStringLiteral("none");
    QStringList parts;
    const auto text = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            parts << QLatin1String(name) + QLatin1Char('=') + visible(value);
    };
    const auto number = [&](const char* name, double value) {
        if (value != 0)
            parts << QLatin1String(name) + QLatin1Char('=') + QString::number(value, 'g', 12);
    };
    text("ItemName", item->ItemName);
    text("Artist1Name", item->Artist1Name);
    text("Artists", item->Artists);
    text("AlbumName", item->AlbumName);
    text("TitleID", item->TitleID);
    text("ItemReference", item->ItemReference);
    text("ItemCode", item->ItemCode);
    if (item->ItemStartDate != 0) {
        const qint32 day = static_cast<qint32>(item->ItemStartDate);
        const QString date = day == DayNumber(QDate::currentDate())
                                 ? QStringLiteral("today")
                                 : DateFromDayNumber(day).toString(Qt::ISODate);
        parts << QStringLiteral("StartDate=") + date;
    }
    number("StartTime", item->ItemStartTime);
    number("ItemType", item->ItemType);
    number("CartNumber", item->CartNumber);
    number("CartItemLength", item->CartItemLength);
    number("Index", item->ItemIndexNumber);
    return parts.join(QLatin1Char('|'));
}

inline QStringList describe(const ItemInfoList& items) {
    QStringList out;
    for (const ItemInfoPtr& item : items)
        out << describe(item);
    return out;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A file larger than the readers accept, without writing its bytes.
inline bool writeOversizedFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("TITLE=x\n") == 8 &&
           file.resize(kMaxNowPlayingFileBytes + 1);
}

} // namespace NowPlayingTest
