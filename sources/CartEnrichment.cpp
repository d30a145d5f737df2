#include "CartEnrichment.h"

#include "core/FileHelpers.h"
#include "core/ItemInfo.h"
#include "core/LeadingNumber.h"
#include "core/RichTextBox.h"
#include "core/Service.h"
#include "core/ServiceWindow.h"
#include "core/TextHelpers.h"
#include "platform/IniFile.h"
#include "playout/CartStore.h"
#include "playout/PlayoutPath.h"
#include "playout/PlayoutText.h"

#include "ItemMessageKeys.h"

namespace {

// The profile reader's buffer: a value keeps at most 254 characters.
constexpr int ProfileBufferSize = 255;

bool HasContent(const QString& playoutPath) {
    return GetFileLength(PlayoutLocalPath(playoutPath)) > 0;
}

bool Load(RichTextBox& box, const QString& playoutPath, int kind) {
    return box.LoadFile(PlayoutLocalPath(playoutPath), kind);
}

// A notes file that may hold rich text or plain text: rich text first.
bool LoadRichOrPlain(RichTextBox& box, const QString& playoutPath) {
    if (!HasContent(playoutPath))
        return false;
    return Load(box, playoutPath, RichTextBox::RichTextFile) ||
           Load(box, playoutPath, RichTextBox::PlainTextFile);
}

void ReadMainNotes(RichTextBox& box, const QString& base, clsZNTItemInfo& item) {
    box.SetText(QString());
    const QString txt = base + QStringLiteral(".TXT");
    const bool loaded = LoadRichOrPlain(box, base + QStringLiteral(".RTF")) ||
                        (HasContent(txt) && Load(box, txt, RichTextBox::PlainTextFile));
    if (!loaded)
        return;
    item.Notes = box.Text();
    item.NotesRTF = box.TextRTF();
    item.WebNotes = item.Notes;
    item.DABNotes = item.Notes;
    item.DABNotesRTF = item.NotesRTF;
    item.RDSNotes = item.Notes;
}

void ReadDabNotes(RichTextBox& box, const QString& base, clsZNTItemInfo& item) {
    box.SetText(QString());
    if (!LoadRichOrPlain(box, base + QStringLiteral(".DAB")))
        return;
    item.DABNotes = box.Text();
    item.DABNotesRTF = box.TextRTF();
}

void ReadRdsNotes(RichTextBox& box, const QString& base, clsZNTItemInfo& item) {
    box.SetText(QString());
    if (LoadRichOrPlain(box, base + QStringLiteral(".RT")))
        item.RDSNotes = box.Text();
}

// True when the record lists the picture (letter case ignored, as the
// record's own list compares).
bool HoldsPicture(const clsZNTItemInfo& item, const QString& picture) {
    for (int i = 1; i <= item.NumberPictures(); ++i) {
        if (item.PictureFileName(i).compare(picture, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Pictures are kept as local paths: every reader of them (the file and web
// outputs that copy them along) works on this machine's files.
// A record may hold some of them already (a promoted item keeps its
// pictures): those stay where they are, and the list goes on after them.
void ReadPictures(qint32 n, clsZNTItemInfo& item) {
    for (int k = 1;; ++k) {
        const QString picture = PlayoutLocalPath(GetCartPictureFileName(n, k));
        if (!FileExists(picture))
            return;
        if (!item.AddPictureFile(picture) && !HoldsPicture(item, picture))
            return; // the list is full
    }
}

// Sets field from an item-data key when the key has a value.
void SetFromItemData(const IniFile& ini, const char* section, const char* key, QString& field) {
    const QString value =
        ini.readString(QLatin1String(section), QLatin1String(key), QString(), ProfileBufferSize);
    if (!value.isEmpty())
        field = DecodeControlCodes(value);
}

void ReadItemDataKeys(const QString& base, clsZNTItemInfo& item, bool withCustomFields) {
    const IniFile ini(PlayoutLocalPath(base + QStringLiteral(".INF")));
    SetFromItemData(ini, "Internet", "ArtistWebLink", item.CartArtistsHREF);
    SetFromItemData(ini, "Internet", "OnlineStoreRef", item.OnlineStoreReference);
    if (withCustomFields) {
        SetFromItemData(ini, "Other", "CustomField1", item.CustomField1);
        SetFromItemData(ini, "Other", "CustomField2", item.CustomField2);
        SetFromItemData(ini, "Other", "CustomField3", item.CustomField3);
    }
    SetFromItemData(ini, "Internet", "WebNotes", item.WebNotes);
}

void MapLine(qint16 line, const clsZNTItemInfo& item, QString& field) {
    switch (line) {
    case 1:
        field = item.CartDescription1;
        break;
    case 2:
        field = item.CartDescription2;
        break;
    case 3:
        field = item.CartDescription3;
        break;
    default:
        break;
    }
}

} // namespace

void CartEnrichment(ServiceWindow& owner, qint32 n, clsZNTItemInfo& item, bool withCustomFields) {
    CartInfo info;
    GetCartInfo(info, n);
    ReadCartCopyrightIntoItem(n, item);
    item.CartDescription1 = TrimBlanks(info.Title1);
    item.CartDescription2 = TrimBlanks(info.Title2);
    item.CartDescription3 = TrimBlanks(info.Title3);
    item.CartItemLength = info.Duration;

    // A number that is no cart of the wall has no files (and no name to
    // look for them under).
    const QString base = GetCartBaseFileName(n);
    if (base.isEmpty())
        return;
    ReadPictures(n, item);
    RichTextBox& box = owner.rtfCartInfo();
    ReadMainNotes(box, base, item);
    ReadDabNotes(box, base, item);
    ReadRdsNotes(box, base, item);
    ReadItemDataKeys(base, item, withCustomFields);
}

void ReadCartCopyrightIntoItem(qint32 n, clsZNTItemInfo& item) {
    if (n == 0)
        return;
    const QString base = GetCartBaseFileName(n);
    if (base.isEmpty())
        return;
    // A file that reads as missing counts as missing: a pipe or a device
    // there, or one above the read limit, leaves the record as it was.
    const IniFile ini(PlayoutLocalPath(base + QStringLiteral(".INF")));
    if (!ini.isReadable())
        return;
    const auto text = [&ini](const char* key) {
        return ini.readString(QStringLiteral("Copyright"), QLatin1String(key), QString(),
                              ProfileBufferSize);
    };
    item.CopyrightProductTitle = text("ProductTitle");
    item.CopyrightMusicTitle = text("MusicTitle");
    item.CopyrightRecordLabel = text("RecordLabel");
    item.CopyrightRecordNumber = text("RecordNumber");
    item.CopyrightComposer = text("Composer");
    item.CopyrightPerformer = text("Performer");
    item.CopyrightPublisher = text("Publisher");
    item.CopyrightCode = text("CopyrightCode");
    item.CopyrightTotalDuration = SingleFromNumber(LeadingNumber(text("TotalDuration")));
    item.CopyrightMusicDuration = SingleFromNumber(LeadingNumber(text("MusicDuration")));
}

void MapCartLines(ServiceWindow& owner, clsZNTItemInfo& item) {
    MapCartLines(&owner.ServiceInfo(), item);
}

void MapCartLines(const clsZNTService* service, clsZNTItemInfo& item) {
    if (!service) {
        item.ItemName = item.CartDescription1;
        item.Artist1Name = item.CartDescription2;
        item.Artist2Name = item.CartDescription3;
        return;
    }
    MapLine(service->CartItemNameLine, item, item.ItemName);
    MapLine(service->CartArtist1Line, item, item.Artist1Name);
    MapLine(service->CartArtist2Line, item, item.Artist2Name);
}
