/*
 * Puts items into the current, next, previous and coming-soon slots by the same steps. Null is
 * refused, as is a next or previous index outside 1 to N; an item its slot already holds is
 * dropped, a new one goes to m_service, and AfterStore follows. A true result means the slot was
 * stored, whether or not a push followed. Only the current item also drives the travel flag.
 * AfterStore stamps m_information, then pushes or leaves the push to the timer that watches the
 * stamp.
 */
#include "service/ServiceWindowCore.h"

#include "core/ProgramLog.h"
#include "platform/Clock.h"

// The four slot setters: an item is compared with its slot, stored when it
// differs, and then shown and pushed (at once or after the quiet time).

namespace {

constexpr int N = clsZNTService::NUMBER_OF_ITEM_SLOTS;

QString SameItemLine(const clsZNTItemInfo& item) {
    return QStringLiteral("Same as existing so aborting - '") + item.ItemName +
           QStringLiteral("' by '") + item.Artists + QLatin1Char('\'');
}

QString StoredItemLine(const clsZNTItemInfo& item) {
    return QStringLiteral("Item - '") + item.ItemName + QStringLiteral("' by '") + item.Artists +
           QLatin1Char('\'');
}

// The refusal line of a next or previous item without a slot; "" when its
// index names a slot.
QString IndexRefusal(const clsZNTItemInfo& item) {
    if (item.ItemIndexNumber > N)
        return QStringLiteral("Index Number Too High - ") + QString::number(item.ItemIndexNumber);
    if (item.ItemIndexNumber < 1)
        return QStringLiteral("Index Number Too Low - ") + QString::number(item.ItemIndexNumber);
    return QString();
}

} // namespace

// A null slot never counts as the same, so the first item for it is stored. UpdateOnTimingChange
// goes into the comparison, so that setting has a say in what counts as a change.
bool ServiceWindowCore::IsSameAsSlot(const clsZNTItemInfo* slot, const clsZNTItemInfo& item) const {
    return slot && slot->IsSame(&item, m_service->UpdateOnTimingChange != 0);
}

bool ServiceWindowCore::SetCurrentItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) {
    WriteLog(QStringLiteral("Set Current Item"), -1);
    if (!clsItem) {
        WriteLog(QStringLiteral("Nothing Passed!"), -1);
        return false;
    }
    if (IsSameAsSlot(m_service->CurrentItem().get(), *clsItem)) {
        WriteLog(SameItemLine(*clsItem), -1);
        return false;
    }
    // Stored first: a travel-flag send it starts may wait on its port, and
    // the lines behind this one are handled meanwhile.
    WriteLog(StoredItemLine(*clsItem), -1);
    const QString itemName = clsItem->ItemName; // the record may be a slot the store moves
    // The travel text is formed from the items as they stand before the new
    // one; the item is stored before the send can wait.
    clsZNTService::TravelTexts travelTexts;
    // The text is formed only for an item that raises the flag; for others travelTexts stays as
    // constructed and ApplyTravelFlagRule makes no use of it.
    if (RaisesTravelFlag(itemName))
        travelTexts = m_service->FormTravelTexts(true);
    m_service->SetCurrentItem(*clsItem);
    ApplyTravelFlagRule(itemName, std::move(travelTexts));
    AfterStore(bUpdateOutputs);
    return true;
}

bool ServiceWindowCore::SetNextItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) {
    // This line deepens the log indent, so each return below logs with LogIndentBack; a new exit
    // without it would leave later lines indented too far.
    WriteLogEx(QStringLiteral("Started Service.SetNextItem"), 10, LogIndentDeeper);
    if (!clsItem) {
        WriteLogEx(QStringLiteral("Exit as Nothing Passed!"), 10, LogIndentBack);
        return false;
    }
    if (const QString refusal = IndexRefusal(*clsItem); !refusal.isEmpty()) {
        WriteLogEx(refusal, 10, LogIndentBack);
        return false;
    }
    if (IsSameAsSlot(m_service->NextItem(clsItem->ItemIndexNumber).get(), *clsItem)) {
        WriteLogEx(SameItemLine(*clsItem), 10, LogIndentBack);
        return false;
    }
    WriteLogEx(StoredItemLine(*clsItem), 10, LogIndentNone);
    m_service->SetNextItem(clsItem->ItemIndexNumber, *clsItem);
    AfterStore(bUpdateOutputs);
    WriteLogEx(QStringLiteral("Finished Service.SetNextItem"), 10, LogIndentBack);
    return true;
}

bool ServiceWindowCore::SetPreviousItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) {
    WriteLog(QStringLiteral("Set Previous Item"), -1);
    if (!clsItem) {
        WriteLog(QStringLiteral("Nothing Passed!"), -1);
        return false;
    }
    if (const QString refusal = IndexRefusal(*clsItem); !refusal.isEmpty()) {
        WriteLog(refusal, -1);
        return false;
    }
    if (IsSameAsSlot(m_service->PreviousItem(clsItem->ItemIndexNumber).get(), *clsItem)) {
        WriteLog(SameItemLine(*clsItem), -1);
        return false;
    }
    WriteLog(StoredItemLine(*clsItem), -1);
    m_service->SetPreviousItem(clsItem->ItemIndexNumber, *clsItem);
    AfterStore(bUpdateOutputs);
    return true;
}

bool ServiceWindowCore::SetComingSoonItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) {
    WriteLog(QStringLiteral("Set Coming Soon Item"), -1);
    if (!clsItem) {
        WriteLog(QStringLiteral("Nothing Passed!"), -1);
        return false;
    }
    if (IsSameAsSlot(m_service->ComingSoonItem().get(), *clsItem)) {
        WriteLog(SameItemLine(*clsItem), -1);
        return false;
    }
    WriteLog(StoredItemLine(*clsItem), -1);
    m_service->SetComingSoonItem(*clsItem);
    AfterStore(bUpdateOutputs);
    return true;
}

// The name must begin with the activate string, in either case: with "travel" set, "Travel News"
// matches and "Our Travel" does not. Every string starts with an empty one, so without the empty
// check each item would raise the flag.
bool ServiceWindowCore::RaisesTravelFlag(const QString& itemName) const {
    const QString& activate = m_service->TravelFlagActivateString;
    return !activate.isEmpty() && itemName.startsWith(activate, Qt::CaseInsensitive);
}

void ServiceWindowCore::ApplyTravelFlagRule(const QString& itemName,
                                            clsZNTService::TravelTexts travelTexts) {
    const QString& activate = m_service->TravelFlagActivateString;
    if (activate.isEmpty())
        return;
    if (RaisesTravelFlag(itemName)) {
        StatusBar1.SetText(QStringLiteral("travel"), QStringLiteral("TA"));
        // Taken before the flag is sent, since that send may wait. ClearTravelFlagWhenDue measures
        // the flag's age from here on the monotonic clock, which wall-clock changes don't disturb.
        m_travelRaisedMs = Clock::current().monotonicMs();
        m_service->SetTravelFlagActivated(std::move(travelTexts));
    } else if (m_service->TravelFlagActivated > 0) {
        StatusBar1.SetText(QStringLiteral("travel"), QString());
        // The flag is only marked here. UpdateOutputs clears it through ClearTravelFlagWhenDue
        // once the whole seconds since raising exceed the timeout: with 10 set, 10.9 seconds is
        // too early and 11 is enough.
        m_service->TravelFlagDeactivatePending = true;
    }
}

void ServiceWindowCore::AfterStore(bool bUpdateOutputs) {
    if (!bUpdateOutputs)
        return;
    UpdateItemsList();
    // Stamped before any push, because UpdateOutputs takes a snapshot of this state; when waiting,
    // the stamp restarts the quiet time that tmrUpdateOutputs_Timer checks.
    m_information.Stamp();
    if (m_service->InstantUpdate) {
        StatusBar1.SetText(QStringLiteral("information"),
                           QStringLiteral("Information Update recieved, Updating.."));
        UpdateOutputs(true);
    } else {
        StatusBar1.SetText(QStringLiteral("information"),
                           QStringLiteral("Information Update recieved, waiting.."));
    }
}

// Blanks the next slots from first to N and tells whether at least one changed. A first below 1
// starts at 1; one above N changes nothing and gives false.
bool ServiceWindowCore::EmptyNextSlotsFrom(int first) {
    bool changed = false;
    for (int i = std::max(first, 1); i <= N; ++i) {
        clsZNTItemInfo blank;
        blank.ItemIndexNumber = qint16(i);
        // Slots already blank are skipped here, so they write no log lines. The call below stands
        // left of ||, so it runs even when changed is already true; its false argument leaves
        // refresh and push to the caller.
        if (!IsSameAsSlot(m_service->NextItem(i).get(), blank))
            changed = SetNextItem(&blank, false) || changed;
    }
    return changed;
}
