#pragma once

#include "ItemInfo.h"

#include <span>

// The text fields of the item record, each once, under its element name
// (the field name lower-cased). Shared by the element lookup and IsSame, so
// a text field added to one is seen by both.
struct ItemTextField {
    const char* name;
    QString clsZNTItemInfo::*field;
};

std::span<const ItemTextField> ItemTextFields();
