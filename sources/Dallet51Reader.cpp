#include "Dallet51Reader.h"

#include "core/FileHelpers.h"
#include "core/TimeStamp.h"
#include "core/TimeText.h"

#include <QDate>
#include <QSet>
#include <QXmlStreamReader>

namespace {

constexpr int kTimeHoursMinutesSeconds = 2;
constexpr qint32 kItemTypeSong = 7;

// "date T time [more]": a valid ISO date sets the start date, and only then
// the time up to the next blank sets the start time.
void applyStartTime(clsZNTItemInfo& item, const QString& text) {
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t < 0)
        return;
    const QDate date = QDate::fromString(text.left(t).remove(QLatin1Char(' ')), Qt::ISODate);
    if (!date.isValid())
        return;
    item.ItemStartDate = DayNumber(date);
    const QString rest = text.mid(t + 1);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    item.ItemStartTime =
        ParseTimeText(blank < 0 ? rest : rest.left(blank), kTimeHoursMinutesSeconds);
}

// Sets the field an element names; other elements set nothing.
void applyElement(clsZNTItemInfo& item, QStringView name, const QString& text) {
    if (name == u"startTime")
        applyStartTime(item, text);
    else if (name == u"titleId")
        item.TitleID = text;
    else if (name == u"itemReference")
        item.ItemReference = text;
    else if (name == u"itemCode")
        item.ItemCode = text;
    else if (name == u"titleName")
        item.ItemName = text;
    else if (name == u"artistName")
        item.Artist1Name = text;
    else if (name == u"albumName")
        item.AlbumName = text;
}

// The document as far as the reader needs it.
struct BroadcastMonitor {
    bool rootHasChildNodes = false;
    ItemInfoPtr current;
    ItemInfoPtr next;
};

// The text of the element the reader stands on, nested elements' text
// included; the reader ends on its end tag. Iterative, so that deep nesting
// cannot exhaust the stack.
QString elementText(QXmlStreamReader& xml) {
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

// Reads the children of a "Current" or "Next" element; the first element of
// each name counts, as a path selection would pick it.
ItemInfoPtr readItem(QXmlStreamReader& xml, qint16 indexNumber) {
    auto item = std::make_shared<clsZNTItemInfo>();
    QSet<QString> seen;
    while (xml.readNextStartElement()) {
        const QString name = xml.qualifiedName().toString();
        if (seen.contains(name)) {
            xml.skipCurrentElement();
            continue;
        }
        seen.insert(name);
        const QString text = elementText(xml);
        applyElement(*item, name, text);
    }
    item->ItemType = kItemTypeSong;
    item->ItemIndexNumber = indexNumber;
    SetArtistsWhenEmpty(*item);
    return item;
}

// A node that the document object would keep as a child of the root:
// whitespace between elements is not one.
bool isChildNode(const QXmlStreamReader& xml) {
    switch (xml.tokenType()) {
    case QXmlStreamReader::StartElement:
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction:
    case QXmlStreamReader::EntityReference:
        return true;
    case QXmlStreamReader::Characters:
        return xml.isCDATA() || !xml.isWhitespace();
    default:
        return false;
    }
}

// Reads the children of the root element; the reader stands on its start.
void readRoot(QXmlStreamReader& xml, BroadcastMonitor& doc) {
    const bool isBroadcastMonitor = xml.qualifiedName() == u"BroadcastMonitor";
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::EndElement)
            return;
        if (isChildNode(xml))
            doc.rootHasChildNodes = true;
        if (xml.tokenType() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.qualifiedName();
        if (isBroadcastMonitor && name == u"Current" && !doc.current)
            doc.current = readItem(xml, 0);
        else if (isBroadcastMonitor && name == u"Next" && !doc.next)
            doc.next = readItem(xml, 1);
        else
            xml.skipCurrentElement();
    }
}

// False when the document is not well formed or has no root element.
bool parseDocument(const QByteArray& bytes, BroadcastMonitor& doc) {
    QXmlStreamReader xml(bytes);
    bool haveRoot = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::StartElement && !haveRoot) {
            haveRoot = true;
            readRoot(xml, doc);
        }
    }
    return haveRoot && !xml.hasError();
}

} // namespace

bool ReadDallet51File(const QString& path, ItemInfoList& items) {
    if (GetFileLength(path) <= 0)
        return false;
    QByteArray bytes;
    if (!ReadNowPlayingBytes(path, bytes))
        return false;
    BroadcastMonitor doc;
    if (!parseDocument(bytes, doc) || !doc.rootHasChildNodes)
        return false;
    items.append(doc.current);
    items.append(doc.next);
    return true;
}
