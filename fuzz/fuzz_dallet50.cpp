// ReadDallet50File on any file content.
#include "FuzzSupport.h"

#include "sources/Dallet50Reader.h"

namespace {

// Every input replaces this one file in the private root and is parsed from there into a fresh
// list, so no input sees items from an earlier one.
constexpr Fuzz::InputFile kInput("nowplaying.txt");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = kInput.Write(data, size);
    ItemInfoList items;
    if (ReadDallet50File(path, items)) {
        // The size is tested first because first() needs a non-empty list.
        if (items.size() != 1 || !items.first())
            Fuzz::Fail("a successful read gives one item");
    } else if (!items.isEmpty()) {
        Fuzz::Fail("a failed read changed the list");
    }
    return 0;
}
