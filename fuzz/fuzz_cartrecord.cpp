// Cart list files as another machine's playout system writes them: every
// whole record is read, converted to the cart as the program holds it, and
// written back. Written back unchanged, a record must leave the file byte for
// byte as it was; a cart converted to a record and back must stay the same.
#include "FuzzSupport.h"

#include "playout/CartListFiles.h"
#include "playout/CartRecord.h"

namespace {

// Enough records to reach every field without making a run slow.
constexpr qint64 RecordsChecked = 4;

constexpr Fuzz::InputFile kInput("fuzz-carts.lst");

// The record as this program writes a cart it read from it.
QByteArray Converted(const CartListRecord& record) {
    return ConvertCartInfoToListRecord(ConvertListRecordToCartInfo(record)).toBytes();
}

void CheckTitles(const CartInfo& info) {
    for (const QString* title : {&info.Title1, &info.Title2, &info.Title3}) {
        if (title->size() != CartTitleWidth)
            Fuzz::Fail("a cart title is not 50 characters");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::UsePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = kInput.Write(data, size);
    const QByteArray original = Fuzz::Bytes(data, size);
    const qint64 whole = qMin<qint64>(qint64(size) / CartListRecord::Size, RecordsChecked);
    for (qint64 number = 1; number <= whole; ++number) {
        QByteArray bytes;
        if (CartListFiles::readRecordOf(path, number, bytes) != 0)
            Fuzz::Fail("a whole record cannot be read");
        if (bytes != original.mid((number - 1) * CartListRecord::Size, CartListRecord::Size))
            Fuzz::Fail("a record reads other bytes than the file holds");
        const CartListRecord record = CartListRecord::fromBytes(bytes);
        if (record.toBytes() != bytes)
            Fuzz::Fail("a record read and written back changed");
        if (CartListFiles::writeRecordOf(path, number, record.toBytes()) != 0)
            Fuzz::Fail("a record cannot be written back");
        if (Fuzz::ReadFile(path) != original)
            Fuzz::Fail("writing a record back changed the file");

        CheckTitles(ConvertListRecordToCartInfo(record));
        const QByteArray once = Converted(record);
        if (Converted(CartListRecord::fromBytes(once)) != once)
            Fuzz::Fail("a cart converted to a record and back changed");
    }
    // A short last record reads as zero-filled, and nothing is written.
    if (size % CartListRecord::Size != 0 && whole < RecordsChecked) {
        QByteArray bytes;
        CartListFiles::readRecordOf(path, whole + 1, bytes);
        CartListRecord::fromBytes(bytes).toBytes();
        if (Fuzz::ReadFile(path) != original)
            Fuzz::Fail("reading a short record changed the file");
    }
    return 0;
}
