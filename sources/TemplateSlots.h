#pragma once

#include "core/ItemInfo.h"

#include <vector>

class clsZNTService;

// The service's item slots as one expansion reads them. Each slot is asked
// of the service once and held for the rest of the expansion (a page reads
// the same few slots hundreds of times); nothing changes the slots while a
// template is expanded.
class TemplateSlots {
public:
    explicit TemplateSlots(const clsZNTService& service) : m_service(service) {}

    const clsZNTService& Service() const { return m_service; }

    // nullptr when the slot holds no item (next and previous: outside 1..50).
    const clsZNTItemInfo* Current();
    const clsZNTItemInfo* ComingSoon();
    const clsZNTItemInfo* Next(int index);
    const clsZNTItemInfo* Previous(int index);

private:
    struct Numbered {
        std::vector<ItemInfoPtr> items; // by index, empty until first read
        std::vector<bool> read;
    };
    const clsZNTItemInfo* Held(ItemInfoPtr item);
    const clsZNTItemInfo* FromNumbered(Numbered& slots, int index, bool next);

    const clsZNTService& m_service;
    ItemInfoPtr m_current;
    ItemInfoPtr m_comingSoon;
    bool m_currentRead = false;
    bool m_comingSoonRead = false;
    Numbered m_next;
    Numbered m_previous;
    std::vector<ItemInfoPtr> m_others; // items of indexes outside the slots
};
