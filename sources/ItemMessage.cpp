// The common frame of the item messages (Promote, the index, the choice of
// key form) and the long key form.
#include "ItemMessage.h"

#include "CartEnrichment.h"
#include "ItemMessageKeys.h"
#include "ItemMessageSteps.h"

#include "core/LeadingNumber.h"
#include "core/RichTextBox.h"
#include "core/Service.h"
#include "core/ServiceWindow.h"
#include "core/TimeStamp.h"

namespace {

// Senders from this version on write the short key form.
constexpr double FirstShortFormVersion = 3.005011;

// Replaces item with a copy of a slot's record; an empty slot leaves it.
void CopySlot(const ItemInfoPtr& slot, ItemInfoPtr& item) {
    // A copy, so that the keys written into item later do not change the record the slot held.
    if (slot)
        item = slot->Copy();
}

// "Promote": start from the record of the current, next or coming-soon slot
// and empty that slot. The slot is emptied without pushing the outputs: the
// caller stores the message's record right after and pushes then.
void Promote(ServiceWindow& owner, const QString& slot, ItemInfoPtr& item) {
    // Letter case is ignored, and a missing or unknown word leaves both the record and the slots
    // as they are. In each branch the copy has to come before the emptying, or the slot's record
    // would be lost. A slot without a record is emptied all the same, and item keeps the record it
    // came with.
    const QString which = slot.toUpper();
    clsZNTService& service = owner.ServiceInfo();
    clsZNTItemInfo empty;
    if (which == QStringLiteral("NEXT")) {
        CopySlot(service.NextItem(1), item);
        // Gives the empty record the number of the next item that was just copied.
        empty.ItemIndexNumber = 1;
        owner.SetNextItem(&empty, false);
    } else if (which == QStringLiteral("COMING")) {
        CopySlot(service.ComingSoonItem(), item);
        owner.SetComingSoonItem(&empty, false);
    } else if (which == QStringLiteral("CURRENT")) {
        CopySlot(service.CurrentItem(), item);
        owner.SetCurrentItem(&empty, false);
    }
}

// Looks for a whole word first, then for a number: "Song" gives 7 and "4" gives 4, while zero or a
// negative number gives 0. The codes are not those of the generic text reader, where "link" is 3
// and not 9, so the two tables cannot be merged.
qint32 ItemTypeCode(const QString& value) {
    struct Word {
        const char* word;
        qint32 code;
    };
    static constexpr Word Words[] = {
        {"VOXLINE", 7}, {"SONG", 7},        {"TRACK", 7},     {"ADVERT", 4}, {"SPOTSET", 4},
        {"VCUSTOM", 9}, {"VOICECUSTOM", 9}, {"VOICELINK", 9}, {"VOICE", 9},  {"LINK", 9},
        {"CART", 2},    {"RCART", 3},       {"JINGLE", 3},    {"ID", 3},
    };
    const QString upper = value.toUpper();
    for (const Word& w : Words) {
        if (upper == QLatin1String(w.word))
            return w.code;
    }
    const double number = LeadingNumber(value);
    return number > 0 ? RoundToLong(number) : 0;
}

// Two key names lead to each description. The CartDescription key is read after the CartLine key,
// so its value is the one that stays when a message has both.
void ReadMessageCartLines(const MessageKeys& keys, clsZNTItemInfo& item) {
    SetWhenPresent(keys.Decoded(QStringLiteral("CartLine1")), item.CartDescription1);
    SetWhenPresent(keys.Decoded(QStringLiteral("CartDescription1")), item.CartDescription1);
    SetWhenPresent(keys.Decoded(QStringLiteral("CartLine2")), item.CartDescription2);
    SetWhenPresent(keys.Decoded(QStringLiteral("CartDescription2")), item.CartDescription2);
    SetWhenPresent(keys.Decoded(QStringLiteral("CartLine3")), item.CartDescription3);
    SetWhenPresent(keys.Decoded(QStringLiteral("CartDescription3")), item.CartDescription3);
    SetWhenPresent(keys.Decoded(QStringLiteral("CartArtistsHREF")), item.CartArtistsHREF);
}

// The cart the message names (CartNumber, else HDReference), or the
// message's own cart lines.
void ReadCart(ServiceWindow& owner, const MessageKeys& keys, clsZNTItemInfo& item) {
    // HDReference is tried only when CartNumber yields 0. A negative CartNumber does not fall back
    // to it and ends in the branch for the message's own lines.
    double n = LeadingNumber(keys.Raw(QStringLiteral("CartNumber")));
    if (n == 0)
        n = LeadingNumber(keys.Raw(QStringLiteral("HDReference")));
    // With a cart number, the cart lines in the message are not read at all.
    if (n > 0) {
        item.CartNumber = RoundToLong(n);
        CartEnrichment(owner, item.CartNumber, item, false);
    } else {
        ReadMessageCartLines(keys, item);
    }
}

void ReadNamesAndArtists(const MessageKeys& keys, clsZNTItemInfo& item) {
    const QString name = keys.DecodedOr(QStringLiteral("ItemName"), QStringLiteral("ItemTitle"));
    // A new name means another item, so the artists of a promoted record or of the cart must not
    // stay with it. The clearing has to come before the description and artist keys below, which
    // fill these fields again.
    if (!name.isEmpty()) {
        item.ItemName = name;
        item.Artist1Name.clear();
        item.Artist2Name.clear();
        item.Artist3Name.clear();
    }
    // Depends on the type that ParseLongForm has set before. The descriptions take the place of
    // name and artists here, but an Artist1 key further down still replaces Description2 and
    // clears what Description3 gave.
    if (item.ItemType == 2) {
        SetWhenPresent(keys.Decoded(QStringLiteral("Description1")), item.ItemName);
        SetWhenPresent(keys.Decoded(QStringLiteral("Description2")), item.Artist1Name);
        SetWhenPresent(keys.Decoded(QStringLiteral("Description3")), item.Artist2Name);
    }
    SetWhenPresent(keys.Decoded(QStringLiteral("TitleID")), item.TitleID);
    SetWhenPresent(keys.Decoded(QStringLiteral("ItemCode")), item.ItemCode);
    SetWhenPresent(keys.Decoded(QStringLiteral("ItemReference")), item.ItemReference);
    SetWhenPresent(keys.Decoded(QStringLiteral("SchedulerReference")), item.SchedulerReference);
    SetWhenPresent(keys.Decoded(QStringLiteral("AlbumName")), item.AlbumName);
    SetWhenPresent(keys.Decoded(QStringLiteral("ItemHREF")), item.ItemHREF);
    SetWhenPresent(keys.Decoded(QStringLiteral("Artists")), item.Artists);

    const QString first = keys.DecodedOr(QStringLiteral("Artist1Name"), QStringLiteral("Artist1"));
    // A new first artist drops the other two, so a record with artists A and B that receives
    // Artist1=C keeps C alone. The second and third are read afterwards for that reason.
    if (!first.isEmpty()) {
        item.Artist1Name = first;
        item.Artist2Name.clear();
        item.Artist3Name.clear();
    }
    SetWhenPresent(keys.DecodedOr(QStringLiteral("Artist2Name"), QStringLiteral("Artist2")),
                   item.Artist2Name);
    SetWhenPresent(keys.DecodedOr(QStringLiteral("Artist3Name"), QStringLiteral("Artist3")),
                   item.Artist3Name);
    SetWhenPresent(keys.Decoded(QStringLiteral("Artist1HREF")), item.Artist1HREF);
    SetWhenPresent(keys.Decoded(QStringLiteral("Artist2HREF")), item.Artist2HREF);
    SetWhenPresent(keys.Decoded(QStringLiteral("Artist3HREF")), item.Artist3HREF);
}

// Plain notes with their rich form, or rich notes with the plain form when
// the record has none yet.
void ReadNotesPair(RichTextBox& box, const QString& plainValue, const QString& richValue,
                   QString& plain, QString& rich) {
    // When both forms are given, the rich form made from the plain one is replaced by the given
    // one below, and the plain text stays as sent.
    if (IsNotesValue(plainValue)) {
        plain = plainValue;
        rich = NotesPlainToRich(box, plain);
    }
    if (IsNotesValue(richValue)) {
        rich = richValue;
        // Plain notes from a promoted record or an earlier pass count as present and are kept,
        // even though the rich form is new.
        if (plain.isEmpty())
            plain = NotesRichToPlain(box, rich);
    }
}

void ReadNotes(RichTextBox& box, const MessageKeys& keys, clsZNTItemInfo& item) {
    ReadNotesPair(box, keys.DecodedOr(QStringLiteral("StudioNotes"), QStringLiteral("Notes")),
                  keys.DecodedOr(QStringLiteral("StudioNotesRTF"), QStringLiteral("NotesRTF")),
                  item.Notes, item.NotesRTF);
    ReadNotesPair(box, keys.Decoded(QStringLiteral("DABNotes")),
                  keys.Decoded(QStringLiteral("DABNotesRTF")), item.DABNotes, item.DABNotesRTF);
    // Web notes have no rich form, so they pass the same test as the other notes but need no
    // conversion.
    const QString web = keys.Decoded(QStringLiteral("WebNotes"));
    if (IsNotesValue(web))
        item.WebNotes = web;
    SetWhenPresent(keys.Decoded(QStringLiteral("RDSNotes")), item.RDSNotes);
    SetWhenPresent(keys.Decoded(QStringLiteral("OnlineStoreReference")), item.OnlineStoreReference);
}

void ReadPictures(const MessageKeys& keys, clsZNTItemInfo& item) {
    AddPictureKeys(keys, QStringLiteral("PictureFileName"), item);
    SetWhenPresent(keys.Decoded(QStringLiteral("PictureHREF")), item.PictureHREF);
}

// The start date (today when the pass has none) and the start time (in the
// nested pass, the time now when no pass gave one).
void ReadStart(const MessageKeys& keys, bool nestedPass, clsZNTItemInfo& item) {
    const QString date = keys.Decoded(QStringLiteral("ItemStartDate"));
    // Written in every pass, so the last pass decides the date. The time below differs: a pass
    // without one keeps what is there.
    item.ItemStartDate = date.isEmpty() ? double(GetTimeStamp(false).Day) : LeadingNumber(date);
    const QString time =
        keys.DecodedOr(QStringLiteral("ItemStartTime"), QStringLiteral("EstimatedStartTime"));
    if (!time.isEmpty())
        item.ItemStartTime = SingleFromNumber(LeadingNumber(time));
    else if (nestedPass && item.ItemStartTime == 0)
        item.ItemStartTime = GetTimeStamp(false).Seconds;
}

void ReadMusicRights(const MessageKeys& keys, clsZNTItemInfo& item) {
    SetWhenPresent(keys.Decoded(QStringLiteral("Composer")), item.CopyrightComposer);
    SetWhenPresent(keys.Decoded(QStringLiteral("CopyrightCode")), item.CopyrightCode);
    const QString music = keys.Decoded(QStringLiteral("MusicDuration"));
    // The test keeps a missing key from overwriting a duration already in the record.
    // SingleFromNumber limits the value to the range of float, as a plain conversion of a larger
    // number would be undefined.
    if (!music.isEmpty())
        item.CopyrightMusicDuration = SingleFromNumber(LeadingNumber(music));
    const QString total = keys.Decoded(QStringLiteral("TotalDuration"));
    if (!total.isEmpty())
        item.CopyrightTotalDuration = SingleFromNumber(LeadingNumber(total));
    SetWhenPresent(keys.Decoded(QStringLiteral("MusicTitle")), item.CopyrightMusicTitle);
    SetWhenPresent(keys.Decoded(QStringLiteral("Performer")), item.CopyrightPerformer);
    SetWhenPresent(keys.Decoded(QStringLiteral("ProductTitle")), item.CopyrightProductTitle);
    SetWhenPresent(keys.Decoded(QStringLiteral("Publisher")), item.CopyrightPublisher);
    SetWhenPresent(keys.Decoded(QStringLiteral("RecordLabel")), item.CopyrightRecordLabel);
    SetWhenPresent(keys.Decoded(QStringLiteral("RecordNumber")), item.CopyrightRecordNumber);
}

// The keys read per pass: the outer message's own, then the nested
// serialisation's, which therefore win.
void ReadPassKeys(ServiceWindow& owner, const MessageKeys& message, clsZNTItemInfo& item) {
    // Holds one or two key sets: the message without its nested text, then the nested text if
    // there is one. The cart, name and artist keys are not read per pass; ParseLongForm takes them
    // once from the whole message.
    const std::vector<MessageKeys> passes = ItemMessagePasses(message);
    RichTextBox& box = owner.rtfCartInfo();
    for (size_t pass = 0; pass < passes.size(); ++pass) {
        const MessageKeys& keys = passes[pass];
        ReadNotes(box, keys, item);
        ReadPictures(keys, item);
        ReadStart(keys, pass > 0, item);
        ReadMusicRights(keys, item);
    }
}

// The order matters. The type comes first because ReadNamesAndArtists tests it, and it is assigned
// even if the key is missing, so a promoted record does not keep its old type. The cart steps
// precede the names, so that the message's own name and artist keys are written over anything the
// cart supplied.
qint32 ParseLongForm(ServiceWindow& owner, const MessageKeys& keys, clsZNTItemInfo& item) {
    item.ItemType = ItemTypeCode(keys.Raw(QStringLiteral("ItemType")));
    ReadCart(owner, keys, item);
    MapCartLines(owner, item);
    ReadNamesAndArtists(keys, item);
    ReadPassKeys(owner, keys, item);
    return FinishItemMessage(owner, item);
}

} // namespace

qint32 ParseItemMessage(ServiceWindow& owner, const QString& message, ItemInfoPtr& item) {
    // Needed before Promote, which leaves item alone when no slot is named or the slot is empty;
    // the lines after it use the record without a test.
    if (!item)
        item = std::make_shared<clsZNTItemInfo>();
    const MessageKeys keys(message);
    // Must come before the index is set, since it can replace the whole record, including the
    // index number of the slot it came from.
    Promote(owner, keys.Raw(QStringLiteral("Promote")), item);

    // Kept within 16 bits; an index outside the slots is refused by the
    // window's slot setter, never here.
    item->ItemIndexNumber = 1;
    const QString index = keys.Decoded(QStringLiteral("ItemIndexNumber"));
    if (!index.isEmpty())
        item->ItemIndexNumber = RoundToInteger(LeadingNumber(index));

    // The version 3.005011 itself already takes the short form. Promotion and index are done by
    // now for both forms, so the short parser receives an existing record and must not promote
    // again.
    if (LeadingNumber(keys.Raw(QStringLiteral("SerVer"))) >= FirstShortFormVersion)
        return ParseItemMessageCompact(owner, message, *item);
    return ParseLongForm(owner, keys, *item);
}
