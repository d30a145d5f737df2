#pragma once

#include "core/ItemInfo.h"

#include <QStringView>

class TemplateSlots;

// A tag name ("ZNT_NEXT2_ITEMNAME") taken apart, and the slot it reads.
// Kept small: a page reads hundreds of tags.
struct TemplateTag {
    enum class Slot : quint8 { Item, SimpleText, Special, Unknown };

    QStringView slotWord;                 // "NEXT2"
    QStringView field;                    // "ITEMNAME"; "SIMPLETEXT" for the simple-text slot
    const clsZNTItemInfo* item = nullptr; // the item read, for Slot::Item
    qsizetype elementStart = 0;           // where the service element begins in the name
    int number = 0;                       // the number after the field, 0 when none
    Slot slot = Slot::Unknown;

    // Everything after the "_" that ends the slot word (Slot::Special).
    QStringView Element(QStringView name) const { return name.sliced(elementStart); }

    // Reads a tag name (its first three characters "ZNT", the fourth skipped)
    // and selects its slot.
    static TemplateTag Read(QStringView name, TemplateSlots& itemSlots);
};
