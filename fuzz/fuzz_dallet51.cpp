// ReadDallet51File on any file content.
#include "FuzzSupport.h"

#include "sources/Dallet51Reader.h"

namespace {

QString InputPath() {
    static const QString path = Fuzz::UsePrivateHome().filePath(QStringLiteral("nowplaying.xml"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InputPath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::WriteFile(InputPath(), Fuzz::Bytes(data, size));
    ItemInfoList items;
    if (ReadDallet51File(InputPath(), items)) {
        if (items.size() != 2)
            Fuzz::Fail("a successful read gives the current and the next entry");
        if (items.at(1) && items.at(1)->ItemIndexNumber != 1)
            Fuzz::Fail("the next entry is next item 1");
    } else if (!items.isEmpty()) {
        Fuzz::Fail("a failed read changed the list");
    }
    return 0;
}
