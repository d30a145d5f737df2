#pragma once

#include <QtGlobal>

class clsZNTService;
class clsZNTItemInfo;
class RichTextBox;

// What the item parsers and the cart enrichment need of a service window.
// The service window implements it; tests use a fake. The update engine
// itself calls nothing of the window: the window follows a run through the
// service's signals.
class ServiceWindow {
public:
    virtual ~ServiceWindow() = default;

    // The window's service, for the window's whole lifetime.
    virtual clsZNTService& ServiceInfo() = 0;

    // Store a copy of clsItem in the service's current, next (slot
    // clsItem->ItemIndexNumber, 1 to 50) or coming-soon slot. False when no
    // record was passed, when the slot already holds the same item, or (next
    // items) when the index is out of range. With bUpdateOutputs the window
    // also refreshes its list and pushes the outputs (at once or after its
    // delay). A new, empty record empties the slot.
    virtual bool SetCurrentItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) = 0;
    virtual bool SetNextItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) = 0;
    virtual bool SetComingSoonItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) = 0;

    // The window's rich-text box, used only by the parsers (cart notes).
    virtual RichTextBox& rtfCartInfo() = 0;
};
