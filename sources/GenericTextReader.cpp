/*
 * Turns a now-playing text file into item records, one per line. ReadGenericTextFile checks the
 * file and its time, then passes the bytes to splitLines, and itemsOfLines builds a record from
 * each resulting line with the help of the field rules. The rules and LastGenericFileDate are
 * shared state, so a result depends on the rules in force at the time of the call. The caller's
 * list is assigned last, after the steps that can fail.
 */
#include "GenericTextReader.h"

#include "FieldRule.h"
#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/ProgramLog.h"
#include "core/TextHelpers.h"
#include "core/TimeStamp.h"
#include "core/TimeText.h"
#include "platform/Cp1252.h"

#include <QFileInfo>

double LastGenericFileDate = 0;

namespace {

constexpr int kTimeHoursMinutesSeconds = 2;
constexpr qint16 kLengthTextSize = 8;

QString fieldOf(const std::unique_ptr<cTextField>& rule, const QString& line) {
    return rule ? rule->GetField(line, QString()) : QString();
}

// A field whose rule has no settings keeps the default of a new record instead of being
// overwritten with an empty text or a zero.
bool hasSettings(const std::unique_ptr<cTextField>& rule) {
    return rule && rule->HasSettings();
}

// The file's text as whole-file reading gives it (nothing but blanks reads
// as empty), cut into lines; an empty text is one line holding a blank.
QStringList splitLines(const QByteArray& bytes) {
    QString text = Cp1252::decode(bytes);
    if (text.count(QLatin1Char(' ')) == text.size())
        text.clear();
    // CR LF has to go first: if the single LF were replaced before it, a pair would become two CRs
    // and add an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    if (text.isEmpty())
        text = QStringLiteral(" ");
    QStringList lines;
    qsizetype from = 0;
    while (lines.size() < kMaxGenericTextLines) {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), from);
        lines.append(text.mid(from, cr < 0 ? -1 : cr - from));
        if (cr < 0)
            return lines;
        // A line end that closes the text still opens one more line: "a" followed by CR gives "a"
        // and an empty line.
        from = cr + 1;
    }
    WriteLog(QStringLiteral("Generic text file: lines after ") +
                 QString::number(kMaxGenericTextLines) + QStringLiteral(" not read"),
             5);
    return lines;
}

bool firstLineIsNotOnAir(const QString& line) {
    return hasSettings(ItemStatusRule) &&
           TrimBlanks(fieldOf(ItemStatusRule, line)).toUpper() == QLatin1String("C");
}

qint32 itemTypeOf(const QString& word) {
    const QString type = TrimBlanks(word).toLower();
    if (type == QLatin1String("song"))
        return 7;
    if (type == QLatin1String("link"))
        return 3;
    if (type == QLatin1String("spot"))
        return 4;
    return 2;
}

// "3:25" reads as 00003:25, "1:03:25" as 01:03:25: hh:mm:ss in 8 characters.
float lengthOf(QString text) {
    PadLeft(text, kLengthTextSize, QStringLiteral("0"));
    return ParseTimeText(text, kTimeHoursMinutesSeconds);
}

ItemInfoPtr itemOfLine(const QString& line) {
    auto item = std::make_shared<clsZNTItemInfo>();
    item->ItemType = itemTypeOf(fieldOf(ItemTypeRule, line));
    if (hasSettings(ItemTitleRule))
        item->ItemName = TrimBlanks(fieldOf(ItemTitleRule, line));
    if (hasSettings(ItemArtistRule))
        item->Artist1Name = TrimBlanks(fieldOf(ItemArtistRule, line));
    if (hasSettings(ItemHDReferenceRule))
        item->CartNumber = RoundToLong(LeadingNumber(fieldOf(ItemHDReferenceRule, line)));
    if (hasSettings(ItemLengthRule))
        item->CartItemLength = lengthOf(fieldOf(ItemLengthRule, line));
    SetArtistsWhenEmpty(*item);
    return item;
}

ItemInfoList itemsOfLines(const QStringList& lines) {
    ItemInfoList items;
    for (const QString& line : lines) {
        // Can hold for the first line only, as items is filled from then on. With the mark, the
        // first line becomes element 1 behind an empty record and the second line element 2;
        // without it, the second line is element 1. Either way the index number equals the
        // position.
        const bool notOnAir = items.isEmpty() && firstLineIsNotOnAir(line);
        ItemInfoPtr item = itemOfLine(line);
        if (notOnAir) {
            items.append(std::make_shared<clsZNTItemInfo>());
            item->ItemIndexNumber = 1;
        } else if (!items.isEmpty()) {
            item->ItemIndexNumber = static_cast<qint16>(items.size());
        }
        items.append(item);
    }
    return items;
}

} // namespace

bool ReadGenericTextFile(const QString& path, ItemInfoList& items, bool onlyIfChanged) {
    if (!FileExists(path))
        return false;
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!modified.isValid())
        return false;
    const double fileTime = DateTimeValue(modified);
    // Tests for equality, not for a later time, so a file replaced by an older one is read too.
    if (onlyIfChanged && fileTime == LastGenericFileDate)
        return false;
    QByteArray bytes;
    if (!ReadNowPlayingBytes(path, bytes))
        return false;
    // A read without onlyIfChanged leaves the time alone, so it does not hide a change from a
    // caller that polls.
    if (onlyIfChanged)
        LastGenericFileDate = fileTime;
    items = itemsOfLines(splitLines(bytes));
    return true;
}
