// The short key form of the item messages ("ITitle", "AName1", "HDRef" ...).
#include "ItemMessage.h"

#include "CartEnrichment.h"
#include "ItemMessageKeys.h"
#include "ItemMessageSteps.h"

#include "core/LeadingNumber.h"
#include "core/RichTextBox.h"
#include "core/ServiceWindow.h"

namespace {

// The number of a raw key when it is above 0.
bool PositiveNumber(const MessageKeys& keys, const QString& key, double& number) {
    // number is overwritten even when the answer is false, so callers use it only after true.
    number = LeadingNumber(keys.Raw(key));
    return number > 0;
}

// ItemType is always written, with 0 when the message gives no positive type, while the start date
// and time otherwise keep what the item held. ReadNamesAndArtists tests ItemType, so this must run
// before it.
void ReadTypeAndStart(const MessageKeys& keys, clsZNTItemInfo& item) {
    double number = 0;
    item.ItemType = PositiveNumber(keys, QStringLiteral("IType"), number) ? RoundToLong(number) : 0;
    if (PositiveNumber(keys, QStringLiteral("IDt"), number))
        item.ItemStartDate = number;
    if (PositiveNumber(keys, QStringLiteral("EstStTm"), number))
        item.ItemStartTime = SingleFromNumber(number);
}

// Without a positive HDRef the item is left as it is. The names and notes of the message are read
// after this step, so they replace anything set here.
void ReadCart(ServiceWindow& owner, const MessageKeys& keys, clsZNTItemInfo& item) {
    double n = 0;
    if (!PositiveNumber(keys, QStringLiteral("HDRef"), n))
        return;
    item.CartNumber = RoundToLong(n);
    CartEnrichment(owner, item.CartNumber, item, true);
}

// Later keys win over earlier ones, so the order of the blocks decides. For ItemType 2 with
// ITitle=A, IDesc1=B, IDesc2=C, IDesc3=D and AName1=E, the name goes from A to B, and the artists
// C and D give way to E alone; with no AName2, the second artist then becomes B.
void ReadNamesAndArtists(const MessageKeys& keys, clsZNTItemInfo& item) {
    const QString title = keys.Decoded(QStringLiteral("ITitle"));
    // Artists set earlier, as by the cart steps, must not stay beside a title from the message;
    // without a title they are kept.
    if (!title.isEmpty()) {
        item.ItemName = title;
        item.Artist1Name.clear();
        item.Artist2Name.clear();
        item.Artist3Name.clear();
    }
    const QString firstLine = keys.Decoded(QStringLiteral("IDesc1"));
    if (item.ItemType == 2) {
        SetWhenPresent(firstLine, item.ItemName);
        SetWhenPresent(keys.Decoded(QStringLiteral("IDesc2")), item.Artist1Name);
        SetWhenPresent(keys.Decoded(QStringLiteral("IDesc3")), item.Artist2Name);
    }
    SetWhenPresent(keys.Decoded(QStringLiteral("IRef")), item.ItemReference);
    SetWhenPresent(keys.Decoded(QStringLiteral("SchRef")), item.SchedulerReference);

    const QString first = keys.Decoded(QStringLiteral("AName1"));
    if (!first.isEmpty()) {
        item.Artist1Name = first;
        item.Artist2Name.clear();
        item.Artist3Name.clear();
    }
    // The sender puts the second artist in the first description line when
    // it has no second-artist key, whatever the item type.
    const QString second = keys.Decoded(QStringLiteral("AName2"));
    SetWhenPresent(second.isEmpty() ? firstLine : second, item.Artist2Name);
    SetWhenPresent(keys.Decoded(QStringLiteral("AName3")), item.Artist3Name);
}

// A value that IsNotesValue turns down leaves both the plain and the rich field untouched, so the
// two stay in step. The last two keys are tested for emptiness only, so "Maybe" is stored there as
// text.
void ReadNotes(RichTextBox& box, const MessageKeys& keys, clsZNTItemInfo& item) {
    const QString studio = keys.Decoded(QStringLiteral("StNotes"));
    if (IsNotesValue(studio)) {
        item.Notes = studio;
        item.NotesRTF = NotesPlainToRich(box, studio);
    }
    const QString dab = keys.Decoded(QStringLiteral("DNotes"));
    if (IsNotesValue(dab)) {
        item.DABNotes = dab;
        item.DABNotesRTF = NotesPlainToRich(box, dab);
    }
    const QString web = keys.Decoded(QStringLiteral("WNotes"));
    if (IsNotesValue(web))
        item.WebNotes = web;
    SetWhenPresent(keys.Decoded(QStringLiteral("RNotes")), item.RDSNotes);
    SetWhenPresent(keys.Decoded(QStringLiteral("OStRef")), item.OnlineStoreReference);
}

void ReadMusicRights(const MessageKeys& keys, clsZNTItemInfo& item) {
    SetWhenPresent(keys.Decoded(QStringLiteral("Composer")), item.CopyrightComposer);
    SetWhenPresent(keys.Decoded(QStringLiteral("CCode")), item.CopyrightCode);
    const QString music = keys.Decoded(QStringLiteral("CMDur"));
    // The test is on the text, not on the number, so CMDur=0 sets the duration to 0 while a
    // missing key keeps the old one.
    if (!music.isEmpty())
        item.CopyrightMusicDuration = SingleFromNumber(LeadingNumber(music));
    const QString total = keys.Decoded(QStringLiteral("CTDur"));
    if (!total.isEmpty())
        item.CopyrightTotalDuration = SingleFromNumber(LeadingNumber(total));
    SetWhenPresent(keys.Decoded(QStringLiteral("MTitle")), item.CopyrightMusicTitle);
    SetWhenPresent(keys.Decoded(QStringLiteral("Performer")), item.CopyrightPerformer);
    SetWhenPresent(keys.Decoded(QStringLiteral("PTitle")), item.CopyrightProductTitle);
    SetWhenPresent(keys.Decoded(QStringLiteral("Publisher")), item.CopyrightPublisher);
    SetWhenPresent(keys.Decoded(QStringLiteral("RecLabel")), item.CopyrightRecordLabel);
    SetWhenPresent(keys.Decoded(QStringLiteral("RecNo")), item.CopyrightRecordNumber);
}

// A later pass writes over an earlier one, so a text in the nested serialisation wins over the
// same key in the outer message, and a key it lacks keeps the outer value. Pictures are added from
// each pass instead.
void ReadPassKeys(ServiceWindow& owner, const MessageKeys& message, clsZNTItemInfo& item) {
    RichTextBox& box = owner.rtfCartInfo();
    for (const MessageKeys& keys : ItemMessagePasses(message)) {
        SetWhenPresent(keys.Decoded(QStringLiteral("CField1")), item.CustomField1);
        SetWhenPresent(keys.Decoded(QStringLiteral("CField2")), item.CustomField2);
        SetWhenPresent(keys.Decoded(QStringLiteral("CField3")), item.CustomField3);
        ReadNotes(box, keys, item);
        AddPictureKeys(keys, QStringLiteral("PicFName"), item);
        ReadMusicRights(keys, item);
    }
}

} // namespace

qint32 ParseItemMessageCompact(ServiceWindow& owner, const QString& message, clsZNTItemInfo& item) {
    const MessageKeys keys(message);
    item.ItemIndexNumber = 1;
    ReadTypeAndStart(keys, item);
    ReadCart(owner, keys, item);
    MapCartLines(owner, item);
    ReadNamesAndArtists(keys, item);
    ReadPassKeys(owner, keys, item);
    // This must come last, since it fills in what is still empty and then judges the finished
    // item.
    return FinishItemMessage(owner, item);
}
