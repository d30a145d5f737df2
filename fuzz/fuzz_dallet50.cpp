// ReadDallet50File on any file content.
#include "FuzzSupport.h"

#include "sources/Dallet50Reader.h"

namespace {

QString InputPath() {
    static const QString path = Fuzz::UsePrivateHome().filePath(QStringLiteral("nowplaying.txt"));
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
    if (ReadDallet50File(InputPath(), items)) {
        if (items.size() != 1 || !items.first())
            Fuzz::Fail("a successful read gives one item");
    } else if (!items.isEmpty()) {
        Fuzz::Fail("a failed read changed the list");
    }
    return 0;
}
