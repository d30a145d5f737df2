// ParseItemMessage on any message text, in both key forms, against a fake
// service window whose slots hold items (so that "Promote" has records to
// copy) and whose rich-text box is the real one (notes conversions).
#include "FuzzSupport.h"

#include "core/ItemInfo.h"
#include "core/Service.h"
#include "sources/ItemMessage.h"
#include "sources/RichTextBuffer.h"
#include "tests/support/FakeServiceWindow.h"

namespace {

clsZNTItemInfo SlotItem(const char* name, qint16 index) {
    clsZNTItemInfo item;
    item.ItemName = QLatin1String(name);
    item.Artist1Name = QStringLiteral("Artist");
    item.ItemIndexNumber = index;
    item.AddPictureFile(QStringLiteral("D:\\Pictures\\slot.jpg"));
    return item;
}

// One window for the whole run, as in the program; its slots are filled
// again before every message.
FakeServiceWindow& Window() {
    static FakeServiceWindow window;
    return window;
}

void FillSlots(FakeServiceWindow& window) {
    clsZNTService& service = window.ServiceInfo();
    service.SetCurrentItem(SlotItem("Current", 0));
    service.SetComingSoonItem(SlotItem("Coming", 0));
    service.SetNextItem(1, SlotItem("Next", 1));
    window.Calls.clear();
    window.LogLines.clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::UsePrivateHome();
    Window().ServiceInfo().CartItemNameLine = 1;
    Window().ServiceInfo().CartArtist1Line = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString message = Fuzz::Text(Fuzz::Bytes(data, size));
    FillSlots(Window());
    RichTextBuffer box;
    Window().SetCartInfoBox(&box);

    ItemInfoPtr item;
    const qint32 result = ParseItemMessage(Window(), message, item);
    Window().SetCartInfoBox(nullptr);
    if (!item)
        Fuzz::Fail("no record handed back");
    if (result != ItemMessageHasInformation && result != ItemMessageEmpty)
        Fuzz::Fail("result outside the documented values");
    const bool timing = Window().ServiceInfo().UpdateOnTimingChange != 0;
    if (clsZNTItemInfo().IsSame(item.get(), timing) != (result == ItemMessageEmpty))
        Fuzz::Fail("result disagrees with the record");
    return 0;
}
