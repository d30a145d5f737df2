/*
 * Fetches items from the service on first request and hands out plain pointers, while the members
 * keep ownership, so a pointer lasts no longer than this object. A separate read flag marks a slot
 * as asked, so the null of an empty slot is remembered too.
 */
#include "sources/TemplateSlots.h"

#include "core/Service.h"

const clsZNTItemInfo* TemplateSlots::Current() {
    if (!m_currentRead) {
        m_current = m_service.CurrentItem();
        m_currentRead = true;
    }
    return m_current.get();
}

const clsZNTItemInfo* TemplateSlots::ComingSoon() {
    if (!m_comingSoonRead) {
        m_comingSoon = m_service.ComingSoonItem();
        m_comingSoonRead = true;
    }
    return m_comingSoon.get();
}

const clsZNTItemInfo* TemplateSlots::Next(int index) {
    return FromNumbered(m_next, index, true);
}

const clsZNTItemInfo* TemplateSlots::Previous(int index) {
    return FromNumbered(m_previous, index, false);
}

const clsZNTItemInfo* TemplateSlots::Held(ItemInfoPtr item) {
    if (!item)
        return nullptr;
    // Growth of the vector moves the owning pointers, not the items, so addresses handed out
    // earlier stay valid.
    m_others.push_back(std::move(item));
    return m_others.back().get();
}

const clsZNTItemInfo* TemplateSlots::FromNumbered(Numbered& numbered, int index, bool next) {
    const auto fetch = [&] {
        return next ? m_service.NextItem(index) : m_service.PreviousItem(index);
    };
    if (index < 1 || index > clsZNTService::NUMBER_OF_ITEM_SLOTS)
        return Held(fetch());
    if (numbered.items.empty()) {
        // The extra entry lets indexes from 1 be used directly; entry 0 stays unused.
        numbered.items.resize(clsZNTService::NUMBER_OF_ITEM_SLOTS + 1);
        numbered.read.resize(clsZNTService::NUMBER_OF_ITEM_SLOTS + 1);
    }
    if (!numbered.read[index]) {
        numbered.items[index] = fetch();
        numbered.read[index] = true;
    }
    return numbered.items[index].get();
}
