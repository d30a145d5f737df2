/*
 * Holds the small steps the message parsers share, from converting notes to closing an item. The
 * conversions use the lent box as scratch space, so its former content is lost. FinishItemMessage
 * runs after the other steps, as it fills only empty fields and then judges the result.
 */
#include "ItemMessageSteps.h"

#include "ArtistsString.h"
#include "ItemMessage.h"
#include "ItemMessageKeys.h"

#include "core/ItemInfo.h"
#include "core/RichTextBox.h"
#include "core/Service.h"
#include "core/ServiceWindow.h"

QString NotesPlainToRich(RichTextBox& box, const QString& plain) {
    box.SetText(plain);
    return box.TextRTF();
}

QString NotesRichToPlain(RichTextBox& box, const QString& rich) {
    box.SetTextRTF(rich);
    return box.Text();
}

bool IsNotesValue(const QString& value) {
    return !value.isEmpty() && value != QStringLiteral("Maybe");
}

void SetWhenPresent(const QString& value, QString& field) {
    if (!value.isEmpty())
        field = value;
}

void AddPictureKeys(const MessageKeys& keys, const QString& key, clsZNTItemInfo& item) {
    constexpr int numberedKeys = 50;
    const QString picture = keys.Decoded(key);
    if (!picture.isEmpty())
        item.AddPictureFile(picture);
    // Empty entries are skipped and do not end the list: with PicFName2 missing, PicFName1 and
    // PicFName3 are both added.
    for (const QString& numbered : keys.DecodedNumbered(key, numberedKeys)) {
        if (!numbered.isEmpty())
            item.AddPictureFile(numbered);
    }
}

qint32 FinishItemMessage(ServiceWindow& owner, clsZNTItemInfo& item) {
    if (item.Artists.isEmpty())
        item.Artists = BuildArtistsString(item);
    if (item.CartArtistsHREF.isEmpty())
        item.CartArtistsHREF = item.Artist1HREF;
    const bool checkTiming = owner.ServiceInfo().UpdateOnTimingChange != 0;
    // An item that still equals a newly made one counts as empty.
    return clsZNTItemInfo().IsSame(&item, checkTiming) ? ItemMessageEmpty
                                                       : ItemMessageHasInformation;
}
