// ReadDallet51File on any file content.
#include "FuzzSupport.h"

#include "sources/Dallet51Reader.h"

namespace {

// Every input replaces this one file in the private root and is parsed from there into a fresh
// list.
constexpr Fuzz::InputFile kInput("nowplaying.xml");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = kInput.Write(data, size);
    ItemInfoList items;
    if (ReadDallet51File(path, items)) {
        // Passing this check also makes at(1) below valid.
        if (items.size() != 2)
            Fuzz::Fail("a successful read gives the current and the next entry");
        // Either entry may be null; a null next entry has no index to check.
        if (items.at(1) && items.at(1)->ItemIndexNumber != 1)
            Fuzz::Fail("the next entry is next item 1");
    } else if (!items.isEmpty()) {
        Fuzz::Fail("a failed read changed the list");
    }
    return 0;
}
