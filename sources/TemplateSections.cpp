/*
 * Rewrites a format text in one walk from left to right, copying what lies between sections and
 * putting each section's replacement in its place. ResolveSections finds the brackets,
 * resolveSection tells plain content from a condition, and resolveCondition compares the value its
 * tag names with the written one. Replacements are views into the input and are copied only when
 * appended, so the input must live until the walk ends.
 */
#include "core/Service.h"
#include "sources/TemplateItemField.h"
#include "sources/TemplatePasses.h"
#include "sources/TemplateSlots.h"
#include "sources/TemplateTag.h"
#include "sources/TemplateText.h"
#include "sources/TextBuilder.h"

using TemplateText::Cut;
using TemplateText::Piece;

namespace {

// The ItemType code a condition value stands for, upper-cased.
qint32 itemTypeCode(QStringView value) {
    static const struct {
        QStringView word;
        qint32 code;
    } codes[] = {
        {u"SONG", 7},    {u"TRACK", 7},     {u"VOXLINE", 7},     {u"ADVERT", 4},  {u"AD", 4},
        {u"SPOTSET", 4}, {u"JINGLE", 3},    {u"RCART", 3},       {u"ID", 3},      {u"CART", 2},
        {u"VOICE", 9},   {u"VOICELINK", 9}, {u"VOICECUSTOM", 9}, {u"VCUSTOM", 9}, {u"LINK", 9},
    };
    for (const auto& entry : codes) {
        if (TemplateText::EqualsUpperCased(entry.word, value))
            return entry.code;
    }
    // An unknown word gives 0, so "=" then holds just for items whose ItemType is 0.
    return 0;
}

// The service values a condition on the special slot may test.
const QString* specialConditionValue(const clsZNTService& service, QStringView element) {
    const QString upper = TemplateText::UpperCased(element);
    if (upper == u"PRESENTERFULLNAME")
        return &service.PresenterFullName;
    if (upper == u"PRESENTERREFERENCE")
        return &service.PresenterReference;
    if (upper == u"SHOWREFERENCE")
        return &service.ShowReference;
    if (upper == u"SHOWTITLE")
        return &service.ShowTitle;
    return nullptr;
}

// The replacement of a conditional section: content is "(" tag operator
// value ")" text, blanks at both ends removed.
QStringView resolveCondition(QStringView content, TemplateSlots& itemSlots) {
    // Index 2 skips the "(<". In "(<ZNT_X_Y>=AB)text", with X and Y standing for a known slot and
    // field, the ">" is at 9, so at is 10, the value starts at 11 and ends before the ")" at 13,
    // and the section text starts at 14.
    const Piece tagName = Cut(content, 2, u'>');
    const TemplateTag tag = TemplateTag::Read(tagName.text, itemSlots);
    // The content is kept whole, condition included, so the tag pass still sees its tag.
    if (tag.slot == TemplateTag::Slot::SimpleText || tag.slot == TemplateTag::Slot::Unknown)
        return content;

    // The operator follows the ">" (or, without one, starts the content).
    const qsizetype at = tagName.end + 1;
    bool wantEqual = false;
    qsizetype valueStart = at;
    if (at < content.size() && content[at] == u'=') {
        wantEqual = true;
        valueStart = at + 1;
    } else if (TemplateText::StartsWith(content.sliced(qMin(at, content.size())), "!=")) {
        valueStart = at + 2;
    }
    const Piece value = Cut(content, valueStart, u')');
    const QStringView sectionText = value.end >= 0 ? content.sliced(value.end + 1) : content;

    bool equal = false;
    if (tag.slot == TemplateTag::Slot::Special) {
        const QString* held = specialConditionValue(itemSlots.Service(), tag.field);
        if (!held)
            return QStringView(); // an element conditions cannot test: never holds
        equal = TemplateText::EqualsUpperCased(*held, value.text);
    } else if (TemplateText::IsAnyCase(tag.field, "ITEMTYPE")) {
        // Types are compared by code, so SONG and TRACK both match an item of type 7.
        equal = tag.item->ItemType == itemTypeCode(value.text);
    } else {
        const TemplateItemElement element(*tag.item, tag.field, true);
        equal = TemplateText::EqualsUpperCased(element.View(), value.text);
    }
    return equal == wantEqual ? sectionText : QStringView();
}

QStringView resolveSection(QStringView content, TemplateSlots& itemSlots) {
    if (TemplateText::StartsWith(content, "(<ZNT"))
        return resolveCondition(content, itemSlots);
    return content;
}

} // namespace

namespace TemplatePasses {

QString ResolveSections(const QString& text, TemplateSlots& itemSlots) {
    const QStringView in(text);
    const qsizetype last = in.size() - 1;
    qsizetype open = TemplateText::FindAscii(in, 0, '[');
    if (open < 0)
        return text;
    TextBuilder out(in.size());
    qsizetype copied = 0;
    // A "[" as the last character opens nothing; leaving the loop there also keeps in[open + 1] in
    // range.
    while (open >= 0 && open != last) {
        if (in[open + 1] == u'[') { // "[[" opens no section
            open = TemplateText::FindAscii(in, open + 2, '[');
            continue;
        }
        const Piece content = Cut(in, open + 1, u']');
        // Without a "]" the section takes up the rest of the text: copied becomes in.size() and
        // the final Append adds nothing.
        const qsizetype sectionEnd = content.end >= 0 ? content.end : last;
        out.Append(in.sliced(copied, open - copied));
        out.Append(resolveSection(content.text, itemSlots));
        copied = sectionEnd + 1;
        // The search goes on after the section, so brackets do not nest: "[a[b]c]" has the content
        // "a[b" and gives "a[bc]".
        open = TemplateText::FindAscii(in, copied, '[');
    }
    out.Append(in.sliced(copied));
    return out.Take();
}

} // namespace TemplatePasses
