#include "sources/TemplateTag.h"

#include "sources/TemplateSlots.h"
#include "sources/TemplateText.h"

using TemplateText::Is;
using TemplateText::ReadNumber;

namespace {

// The slot number of "NEXT2" or "PREV2": read from the word's fifth
// character on; none or below 1 reads the first slot.
int slotNumber(QStringView slotWord) {
    const int number = slotWord.size() > 4 ? ReadNumber(slotWord.sliced(4)) : 0;
    return number < 1 ? 1 : number;
}

void selectSlot(TemplateTag& tag, TemplateSlots& itemSlots) {
    using Slot = TemplateTag::Slot;
    const QStringView head = tag.slotWord.first(qMin<qsizetype>(3, tag.slotWord.size()));
    if (Is(head, "NOW"))
        tag.item = itemSlots.Current();
    else if (Is(head, "NEX"))
        tag.item = itemSlots.Next(slotNumber(tag.slotWord));
    else if (Is(head, "PRE"))
        tag.item = itemSlots.Previous(slotNumber(tag.slotWord));
    else if (Is(head, "COM"))
        tag.item = itemSlots.ComingSoon();
    else if (Is(tag.slotWord, "SIMPLETEXT"))
        tag.slot = Slot::SimpleText;
    else if (Is(tag.slotWord, "SPECIAL"))
        tag.slot = Slot::Special;
    if (tag.item)
        tag.slot = Slot::Item;
}

// Cut (see TemplateText) over a tag name, as positions: the piece is
// [first, stop) with blanks at both ends removed; end is the delimiter, -1
// when there is none.
struct NamePiece {
    qsizetype first;
    qsizetype stop;
    qsizetype end;
};

NamePiece cutName(QStringView name, qsizetype start) {
    qsizetype first = qBound<qsizetype>(0, start, name.size());
    qsizetype end = -1;
    for (qsizetype i = first; i < name.size(); ++i) {
        if (name[i] == u'_') {
            end = i;
            break;
        }
    }
    qsizetype stop = end < 0 ? name.size() : end;
    while (first < stop && name[first] == u' ')
        ++first;
    while (stop > first && name[stop - 1] == u' ')
        --stop;
    return {first, stop, end};
}

QStringView pieceOf(QStringView name, const NamePiece& piece) {
    return QStringView(name.data() + piece.first, piece.stop - piece.first);
}

} // namespace

TemplateTag TemplateTag::Read(QStringView name, TemplateSlots& itemSlots) {
    TemplateTag tag;
    if (name.size() >= 7 && Is(name.sliced(4, 3), "SIM")) {
        tag.slotWord = name.sliced(4);
        tag.field = u"SIMPLETEXT";
    } else {
        const NamePiece slot = cutName(name, 4);
        tag.slotWord = pieceOf(name, slot);
        // Without a "_" after the slot word the field is cut from the start
        // of the name, which names no element.
        const NamePiece field = cutName(name, slot.end + 1);
        tag.field = pieceOf(name, field);
        if (field.end >= 0)
            tag.number = ReadNumber(pieceOf(name, cutName(name, field.end + 1)));
        tag.elementStart = slot.end + 1;
    }
    selectSlot(tag, itemSlots);
    return tag;
}
