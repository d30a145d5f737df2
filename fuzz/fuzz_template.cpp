// ExpandTemplate on any template and simple-text format, over a service whose
// slots hold items with pictures and additional files. The input's first byte
// chooses URL encoding (bit 0); the rest is the template, then, after the
// first NUL byte, the output's simple-text format.
#include "FuzzSupport.h"

#include "core/ItemInfo.h"
#include "core/Service.h"
#include "sources/TemplateEngine.h"

#include <memory>

namespace {

// Start-up fills one service with fixed items, and every input's template is then expanded against
// that same object, which is not refilled between inputs. The index runs through an item's numbers
// and file names, so slots differ: index 3 gives cart number 103 and length 188.5.
clsZNTItemInfo Item(const QString& name, const QString& artist, int index) {
    clsZNTItemInfo item;
    item.ItemType = 7;
    item.ItemName = name;
    item.Artist1Name = artist;
    item.Artists = artist;
    item.ItemIndexNumber = qint16(index);
    item.Notes = QStringLiteral("Line one\r\nLine two & \"three\"");
    item.CartNumber = 100 + index;
    item.CartItemLength = 185.5f + float(index);
    item.ItemStartDate = 45322;
    item.ItemStartTime = 43200.0f + float(index);
    item.AddPictureFile(QStringLiteral("D:\\Pictures\\%1.jpg").arg(index));
    // The second picture differs from the first in slash style, a space in the name and an
    // upper-case extension.
    item.AddPictureFile(QStringLiteral("/srv/pictures/Cover %1.JPG").arg(index));
    item.AddAdditionalFile(QStringLiteral("D:\\Data\\item%1.txt").arg(index));
    return item;
}

std::unique_ptr<clsZNTService> Service;

void FillService() {
    Service = std::make_unique<clsZNTService>();
    Service->SetCurrentItem(Item(QStringLiteral("Blue Sky"), QStringLiteral("The Band"), 0));
    // An item with an artist but an empty title.
    Service->SetComingSoonItem(Item(QString(), QStringLiteral("New Act"), 0));
    for (int n = 1; n <= 5; ++n) {
        Service->SetNextItem(
            n, Item(QStringLiteral("Title %1").arg(n), QStringLiteral("Artist %1").arg(n), n));
        Service->SetPreviousItem(
            n, Item(QStringLiteral("Old %1").arg(n), QStringLiteral("Past %1").arg(n), n));
    }
    Service->ServiceName = QStringLiteral("Harbour FM");
    Service->PresenterFullName = QStringLiteral("Anna Smith");
    Service->PresenterReference = QStringLiteral("anna");
    // The value itself holds the characters that open tags and sections in a template.
    Service->ShowTitle = QStringLiteral("Morning <Show> & [more]");
    Service->ShowReference = QStringLiteral("morning");
    Service->NoPictureFileName = QStringLiteral("D:\\Pictures\\none.jpg");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::UsePrivateHome();
    // Runs after the private root is set, so the service is never constructed against the user's
    // own installation.
    FillService();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool urlEncode = (data[0] & 0x01) != 0;
    const QByteArray rest = Fuzz::Bytes(data + 1, size - 1);
    // The split is made on the raw bytes before decoding. After the first byte, "A", NUL, "B"
    // gives template "A" and simple text "B"; later NULs stay in the simple text, and without a
    // NUL the whole rest is the template.
    const qsizetype nul = rest.indexOf('\0');
    const QString templateText = Fuzz::Text(nul < 0 ? rest : rest.left(nul));
    const QString simpleText = nul < 0 ? QString() : Fuzz::Text(rest.mid(nul + 1));

    QStringList files;
    // The text must come back unchanged even with URL encoding on or a simple-text format given:
    // "abc" stays "abc". Templates with either opening character are only run, with no check on
    // their result.
    const QString result = ExpandTemplate(templateText, *Service, simpleText, files, urlEncode);
    // Only tags and sections change a template.
    if (!templateText.contains(QLatin1Char('<')) && !templateText.contains(QLatin1Char('[')) &&
        result != templateText)
        Fuzz::Fail("a template without tags or sections changed");
    return 0;
}
