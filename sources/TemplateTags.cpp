#include "core/FileHelpers.h"
#include "core/Service.h"
#include "sources/TemplateEngine.h"
#include "sources/TemplateItemField.h"
#include "sources/TemplatePasses.h"
#include "sources/TemplateSlots.h"
#include "sources/TemplateTag.h"
#include "sources/TemplateText.h"
#include "sources/TextBuilder.h"
#include "sources/URLEncode.h"

using TemplateText::TrimBlanks;

namespace {

struct TagContext {
    TemplateSlots& itemSlots;
    const clsZNTService& service;
    const QString& simpleText;
    QStringList& files;
    bool urlEncode;
};

// Appends a value read from an item or the service: trimmed, and encoded
// when asked.
void appendValue(TextBuilder& out, QStringView value, bool urlEncode) {
    const QStringView trimmed = TrimBlanks(value);
    if (urlEncode)
        out.Append(URLEncode(trimmed.toString(), true));
    else
        out.Append(trimmed);
}

void appendPicture(TextBuilder& out, const TemplateTag& tag, TagContext& context) {
    const QString path = tag.item->PictureFileName(tag.number == 0 ? 1 : tag.number);
    if (path.isEmpty()) {
        out.Append(context.service.NoPictureFileName);
        return;
    }
    AddUniqueFileToList(context.files, path, true);
    out.Append(GetFileNamePart(path));
}

void appendItemValue(TextBuilder& out, const TemplateTag& tag, TagContext& context) {
    const clsZNTItemInfo& item = *tag.item;
    for (int i = 1, count = item.NumberAdditionalFiles(); i <= count; ++i)
        AddUniqueFileToList(context.files, item.AdditionalFile(i), true);
    if (TemplateText::Is(tag.field, "PICTUREFILENAME"))
        appendPicture(out, tag, context);
    else
        appendValue(out, TemplateItemElement(item, tag.field).View(), context.urlEncode);
}

// Appends the value of the tag with this name.
void appendTagValue(TextBuilder& out, QStringView name, TagContext& context) {
    const TemplateTag tag = TemplateTag::Read(name, context.itemSlots);
    switch (tag.slot) {
    case TemplateTag::Slot::Item:
        appendItemValue(out, tag, context);
        return;
    case TemplateTag::Slot::SimpleText:
        // Inside the simple text the simple-text tag stands for nothing.
        out.Append(ExpandTemplate(context.simpleText, context.service, QString(), context.files,
                                  context.urlEncode));
        return;
    case TemplateTag::Slot::Special:
        appendValue(out,
                    context.service.GetSpecialElementByName(tag.Element(name).toString(), true),
                    context.urlEncode);
        return;
    case TemplateTag::Slot::Unknown:
        out.Append(name); // the tag stays, without its angle brackets
        return;
    }
}

// The next "<ZNT" from `from` on, -1 when there is none. Found through its
// "Z", a letter that ordinary text and markup rarely hold, so the fast
// character search does nearly all the work.
qsizetype findTagStart(QStringView in, qsizetype from) {
    qsizetype z = TemplateText::FindAscii(in, from + 1, 'Z');
    while (z >= 0) {
        if (in[z - 1] == u'<' && TemplateText::StartsWith(in.sliced(z), "ZNT"))
            return z - 1;
        z = TemplateText::FindAscii(in, z + 1, 'Z');
    }
    return -1;
}

// A "<" that opens no tag hides the character after it from the scan, so in
// a run of "<" only every other one is looked at: the "<" of "<ZNT" is
// skipped when an odd number of "<" stands right before it. The scan looks
// at the first "<" from `from` on.
bool isSkipped(QStringView in, qsizetype tagStart, qsizetype from) {
    qsizetype before = tagStart;
    while (before > from && in[before - 1] == u'<')
        --before;
    return (tagStart - before) % 2 == 1;
}

} // namespace

namespace TemplatePasses {

QString ExpandTags(const QString& text, TemplateSlots& itemSlots, const QString& simpleText,
                   QStringList& files, bool urlEncode) {
    const QStringView in(text);
    qsizetype tagStart = findTagStart(in, 0);
    if (tagStart < 0)
        return text;
    TagContext context{itemSlots, itemSlots.Service(), simpleText, files, urlEncode};
    TextBuilder out(in.size() + in.size() / 4);
    qsizetype copied = 0;
    qsizetype scanFrom = 0;
    while (tagStart >= 0) {
        if (isSkipped(in, tagStart, scanFrom)) {
            scanFrom = tagStart + 1;
            tagStart = findTagStart(in, scanFrom);
            continue;
        }
        const TemplateText::Piece name = TemplateText::Cut(in, tagStart + 1, u'>');
        const qsizetype tagEnd = name.end >= 0 ? name.end : in.size() - 1;
        out.Append(in.sliced(copied, tagStart - copied));
        appendTagValue(out, name.text, context);
        copied = tagEnd + 1;
        scanFrom = copied;
        tagStart = findTagStart(in, copied);
    }
    out.Append(in.sliced(copied));
    return out.Take();
}

} // namespace TemplatePasses
