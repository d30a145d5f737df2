// The element vocabulary of the item record: how outputs read it by name.
#include "ItemInfo.h"

#include "ItemFields.h"
#include "LeadingNumber.h"
#include "TimeStamp.h"
#include "TimeText.h"
#include "ValueText.h"

#include <QString>

namespace {

// The field is a pointer to member, so one constant table serves whichever record textField
// applies it to.
struct Alias {
    const char* name;
    QString clsZNTItemInfo::*field;
};

// Second names for text fields that ItemTextFields already lists. Keeping them out of that table
// spares IsSame from comparing the same field twice. They must be lower case, since textField
// matches them against a lowered name.
constexpr Alias CartLineAliases[] = {
    {"cartline1", &clsZNTItemInfo::CartDescription1},
    {"cartdesc1", &clsZNTItemInfo::CartDescription1},
    {"cartline2", &clsZNTItemInfo::CartDescription2},
    {"cartdesc2", &clsZNTItemInfo::CartDescription2},
    {"cartline3", &clsZNTItemInfo::CartDescription3},
    {"cartdesc3", &clsZNTItemInfo::CartDescription3},
};

const QLatin1String PicturePrefix("picturefilename");

// Several codes share a word (2 and 12 both give "Cart"), so the word cannot be turned back into
// its code. A type without a word, such as 5, gives an empty text.
QString itemTypeWord(qint32 itemType) {
    switch (itemType) {
    case 2:
    case 12:
        return QStringLiteral("Cart");
    case 3:
    case 13:
        return QStringLiteral("Jingle");
    case 4:
    case 14:
        return QStringLiteral("Advert");
    case 7:
        return QStringLiteral("Song");
    case 9:
        return QStringLiteral("Speech");
    default:
        return QString();
    }
}

// "picturefilename", then an optional "_", then the picture's number (none or
// 0 meaning the first).
int pictureNumber(const QString& lowered) {
    QString rest = lowered.mid(PicturePrefix.size());
    if (rest.startsWith(QLatin1Char('_')))
        rest.remove(0, 1);
    // LeadingNumber gives 0 when no number follows, so "picturefilename" and "picturefilename_0"
    // both end at picture 1, while "picturefilename_3" gives 3. A negative number passes through
    // and PictureFileName answers it with an empty text.
    const qint16 number = RoundToInteger(LeadingNumber(rest));
    return number == 0 ? 1 : number;
}

// The result points into the item itself, so it holds only as long as the item does. nullptr means
// that no text field has this name, which the caller must tell apart from a field that is merely
// empty.
const QString* textField(const clsZNTItemInfo& item, const QString& lowered) {
    for (const ItemTextField& text : ItemTextFields()) {
        if (lowered == QLatin1String(text.name))
            return &(item.*text.field);
    }
    for (const Alias& alias : CartLineAliases) {
        if (lowered == QLatin1String(alias.name))
            return &(item.*alias.field);
    }
    return nullptr;
}

QString startDateTimeText(const clsZNTItemInfo& item) {
    return ShortDateText(item.ItemStartDate) + QLatin1Char(' ') +
           FormatTimeText(item.ItemStartTime, 2);
}

// Takes its moment from the same date and time expression as startStamp in ItemInfo.cpp, so the
// exported start is the one IsSame compares.
QString startDateTimeXml(const clsZNTItemInfo& item) {
    return FormatIsoTimeStamp(MakeTimeStamp(RoundToLong(item.ItemStartDate), item.ItemStartTime));
}

} // namespace

QString clsZNTItemInfo::GetElementByName(const QString& elementname,
                                         bool ResolveCodesIntoHuman) const {
    const QString name = elementname.toLower();
    // A picture name carries a number and so cannot be matched whole like the other names.
    // "picturehref" does not begin with this prefix and still reaches the text table.
    if (name.startsWith(PicturePrefix))
        return PictureFileName(pictureNumber(name));
    if (const QString* text = textField(*this, name))
        return *text;

    if (name == QLatin1String("cartnumber"))
        return WholeNumberText(CartNumber);
    if (name == QLatin1String("itemindexnumber"))
        return WholeNumberText(ItemIndexNumber);
    if (name == QLatin1String("numberpictures"))
        return WholeNumberText(NumberPictures());
    if (name == QLatin1String("cartitemlength"))
        return ShortNumberText(CartItemLength);
    if (name == QLatin1String("copyrighttotalduration"))
        return ShortNumberText(CopyrightTotalDuration);
    if (name == QLatin1String("copyrightmusicduration"))
        return ShortNumberText(CopyrightMusicDuration);
    if (name == QLatin1String("itemstarttime"))
        return ShortNumberText(ItemStartTime);
    if (name == QLatin1String("itemstartdate"))
        return DefaultDateText(ItemStartDate);
    if (name == QLatin1String("itemstartdatetime"))
        return startDateTimeText(*this);
    if (name == QLatin1String("itemstartdatetimexml"))
        return startDateTimeXml(*this);
    if (name == QLatin1String("itemtype"))
        return ResolveCodesIntoHuman ? itemTypeWord(ItemType) : WholeNumberText(ItemType);
    // An unknown name looks the same to the caller as a known field that is empty.
    return QString();
}
