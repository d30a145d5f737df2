// Completing items from their cart's files, and the mapping of the
// description lines, on the playout fixture's audio wall.
#include "ItemMessageFixture.h"
#include "NotAFile.h"
#include "WatchedFifo.h"
#include "platform/richtext/TextBuffer.h"
#include "sources/CartEnrichment.h"

#include <QFile>

class TestCartEnrichment : public QObject {
    Q_OBJECT

private slots:
    void cartFillsEveryField();
    void messageKeysOverrideTheCart();
    void cartNumberKeys_data();
    void cartNumberKeys();
    void notesFiles_data();
    void notesFiles();
    void notesFileThatLoadsInNeitherKindFallsBackToText();
    void oversizedNotesFileFallsBackToText();
    void picturesStopAtTheFirstGap();
    void promotedRecordHoldingAPictureGetsTheRest();
    void copyrightSection_data();
    void copyrightSection();
    void itemDataValues_data();
    void itemDataValues();
    void customFieldsOnlyInTheShortForm();
    void itemDataFileThatIsNoFileReadsAsMissing();
    void copyrightOfAnItemDataFileThatIsNoFile_data();
    void copyrightOfAnItemDataFileThatIsNoFile();
    void mapCartLines_data();
    void mapCartLines();
};

namespace {

// The line break after the closing brace belongs to the expected rich form. The plain form below
// has neither that break nor one for \par.
const QString CartThreeRtf = QStringLiteral("{\\rtf1\\ansi Notes for cart three.\\par}\r\n");
const QString CartThreeNotes = QStringLiteral("Notes for cart three.");

// Writes through a reference into the window's service, so it has to run before Parse. Each number
// names the cart line that feeds a field: with (1, 2, 3) the item name comes from CartDescription1
// and the second artist from CartDescription3.
void SetLines(FakeServiceWindow& window, qint16 name, qint16 artist1, qint16 artist2) {
    clsZNTService& service = window.ServiceInfo();
    service.CartItemNameLine = name;
    service.CartArtist1Line = artist1;
    service.CartArtist2Line = artist2;
}

// A box whose file loads fail for one file name, as for a damaged file.
class DamagedFileBox : public RichTextBuffer {
public:
    explicit DamagedFileBox(const QString& damaged) : m_damaged(damaged) {}
    // The kind plays no part in the refusal, so a second attempt at the same file with another
    // kind fails as well. Other paths reach the real box, which keeps the text file loadable.
    bool LoadFile(const QString& path, int kind) override {
        // Only the end of the path is compared, without regard to letter case, so neither the
        // folder nor the spelling of the name matters.
        if (path.endsWith(m_damaged, Qt::CaseInsensitive))
            return false;
        return RichTextBuffer::LoadFile(path, kind);
    }

private:
    QString m_damaged;
};

} // namespace

// The DAB, RDS and web notes repeat the cart's general notes here; notesFiles covers the files
// that replace them one by one.
void TestCartEnrichment::cartFillsEveryField() {
    ItemMessageFixture f;
    SetLines(f.window, 1, 2, 3);
    const ItemInfoPtr item = f.Parse(QStringLiteral("CartNumber=3"));
    CompareFields(*item, {"CartNumber=3",
                          "CartDescription1=Cart Three Title",
                          "CartDescription2=Cart Three Artist",
                          "CartDescription3=Pop",
                          "CartItemLength=0.5",
                          "ItemName=Cart Three Title",
                          "Artist1Name=Cart Three Artist",
                          "Artist2Name=Pop",
                          "Artists=Cart Three Artist and Pop",
                          "CopyrightProductTitle=The Album",
                          "CopyrightMusicTitle=The Song",
                          "CopyrightRecordLabel=Label Records",
                          "CopyrightRecordNumber=LR 0042",
                          "CopyrightComposer=A. Composer",
                          "CopyrightPerformer=The Band",
                          "CopyrightPublisher=Pub Ltd",
                          "CopyrightCode=ISRC-XX-000-00-00003",
                          "CopyrightTotalDuration=181.5",
                          "CopyrightMusicDuration=175",
                          "CartArtistsHREF=http://example.org/band",
                          "Pictures=" + f.playout.carts(QStringLiteral("CST00003.JPG")) + "|" +
                              f.playout.carts(QStringLiteral("CST00003-2.JPG")),
                          "Notes=" + CartThreeNotes,
                          "NotesRTF=" + CartThreeRtf,
                          "WebNotes=" + CartThreeNotes,
                          "DABNotes=" + CartThreeNotes,
                          "DABNotesRTF=" + CartThreeRtf,
                          "RDSNotes=" + CartThreeNotes,
                          "CustomField1=",
                          "ItemStartTime=0"});
    // Completing a cart must not leave any message with the prompter.
    QVERIFY(f.playout.prompter.messages.isEmpty());
}

void TestCartEnrichment::messageKeysOverrideTheCart() {
    ItemMessageFixture f;
    SetLines(f.window, 1, 2, 3);
    // The braces are written as the codes {7B} and {7D}; the value decodes to {\rtf1 Message},
    // which is what the record must hold.
    const QString rich = QStringLiteral("{7B}\\rtf1 Message{7D}");
    const ItemInfoPtr item = f.Parse(
        QStringLiteral("CartNumber=3 Composer=Me CartLine1=Ignored ItemName=Own Artist2Name=Two "
                       "NotesRTF=\"") +
        rich + QLatin1Char('"'));
    CompareFields(*item, {"CartDescription1=Cart Three Title", "CopyrightComposer=Me",
                          "ItemName=Own", "Artist1Name=", "Artist2Name=Two",
                          // the cart's plain notes stay, only the rich form changes
                          "Notes=" + CartThreeNotes, "NotesRTF={\\rtf1 Message}"});
}

void TestCartEnrichment::cartNumberKeys_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("fields");
    // A cart number of 0 counts as not given, so the number of the other key is taken.
    QTest::newRow("HDReference when CartNumber is 0")
        << "CartNumber=0 HDReference=3"
        << QStringList{"CartNumber=3", "CartDescription1=Cart Three Title"};
    // The digits at the front are enough: "3abc" gives cart 3, and its files are read.
    QTest::newRow("leading number")
        << "CartNumber=3abc" << QStringList{"CartNumber=3", "CopyrightComposer=A. Composer"};
    // The number is valid, so the blank record decides: CartLine1 does not step in for the empty
    // description, and the length is -1 instead of 0.
    QTest::newRow("blank record") << "CartNumber=4 CartLine1=L"
                                  << QStringList{"CartNumber=4",
                                                 "CartDescription1=", "CartItemLength=-1",
                                                 "Notes="};
    // A number with no record on the wall is still kept in the item; only the data of the cart
    // stays unset.
    QTest::newRow("beyond the wall")
        << "CartNumber=5000" << QStringList{"CartNumber=5000", "CartItemLength=-1", "Pictures="};
    // The value is held at 2147483647, the largest signed 32-bit number, and does not wrap round
    // to some other cart.
    QTest::newRow("beyond 32 bits")
        << "CartNumber=99999999999" << QStringList{"CartNumber=2147483647", "CartItemLength=-1"};
    // A negative number becomes 0. With no cart to read, CartLine1 is used as the description,
    // unlike in the blank record above.
    QTest::newRow("negative is no cart")
        << "CartNumber=-5 CartLine1=L" << QStringList{"CartNumber=0", "CartDescription1=L"};
    QTest::newRow("windows-1252 title")
        << "CartNumber=8" << QStringList{"CartDescription1=Caf\u00e9 Cr\u00e8me"};
}

void TestCartEnrichment::cartNumberKeys() {
    QFETCH(QString, message);
    QFETCH(QStringList, fields);
    ItemMessageFixture f;
    CompareFields(*f.Parse(message), fields);
}

void TestCartEnrichment::notesFiles_data() {
    QTest::addColumn<int>("cart");
    QTest::addColumn<QStringList>("files"); // "NAME=content"; content "-" deletes
    QTest::addColumn<QStringList>("fields");

    const QString dabRtf = QStringLiteral("{\\rtf1 DAB notes\\par}");
    // Only the two DAB fields may change. The RDS and web notes must still come from the cart's
    // general notes, which shows that the more specific file does not leak into the others.
    QTest::newRow("DAB file replaces only the DAB notes")
        << 3 << QStringList{"CST00003.DAB=" + dabRtf}
        << QStringList{"Notes=" + CartThreeNotes, "DABNotes=DAB notes", "DABNotesRTF=" + dabRtf,
                       "RDSNotes=" + CartThreeNotes, "WebNotes=" + CartThreeNotes};
    QTest::newRow("RT file replaces only the RDS notes")
        << 3 << QStringList{"CST00003.RT=Radio text"}
        << QStringList{"Notes=" + CartThreeNotes, "DABNotes=" + CartThreeNotes,
                       "RDSNotes=Radio text"};
    // The name promises rich text but the content has none. It is taken as plain text, and the
    // rich fields hold the form that the box makes of it, hence RichFormOf rather than the file's
    // own bytes.
    QTest::newRow("RTF file holding plain text")
        << 3 << QStringList{"CST00003.RTF=Just plain"}
        << QStringList{"Notes=Just plain",
                       "NotesRTF=" + ItemMessageFixture::RichFormOf("Just plain"),
                       "DABNotesRTF=" + ItemMessageFixture::RichFormOf("Just plain")};
    // An empty file does not count as notes, so the search goes on to the TXT file and the RDS
    // notes follow it.
    QTest::newRow("empty RTF file passes to the TXT file")
        << 3 << QStringList{"CST00003.RTF=", "CST00003.TXT=From text"}
        << QStringList{"Notes=From text", "RDSNotes=From text"};
    // Cart 3 now has both files, and the TXT file must not be used while the RTF file gives notes.
    QTest::newRow("RTF file first")
        << 3 << QStringList{"CST00003.TXT=From text"} << QStringList{"Notes=" + CartThreeNotes};
    // Nothing is written for this row; the fixture's own file for cart 8 is found although its
    // name is in lower case. The final line break of a plain text file is kept.
    QTest::newRow("TXT file in lower case")
        << 8 << QStringList{}
        << QStringList{"Notes=Plain notes for cart eight.\r\n",
                       "WebNotes=Plain notes for cart eight.\r\n"};
    QTest::newRow("no notes files") << 1 << QStringList{} << QStringList{"Notes=", "NotesRTF="};
    QTest::newRow("empty DAB and RT files are passed over")
        << 3 << QStringList{"CST00003.DAB=", "CST00003.RT="}
        << QStringList{"DABNotes=" + CartThreeNotes, "RDSNotes=" + CartThreeNotes};
    // Of the codes in this value {0D} and {0A} are decoded, while {7C} stays as its four
    // characters. The general notes are untouched by it.
    QTest::newRow("web notes of the item-data file")
        << 3 << QStringList{"CST00003.INF=[Internet]\r\nWebNotes=Web{0D}{0A}notes{7C}\r\n"}
        << QStringList{"WebNotes=Web\r\nnotes{7C}", "Notes=" + CartThreeNotes};
}

void TestCartEnrichment::notesFiles() {
    QFETCH(int, cart);
    QFETCH(QStringList, files);
    QFETCH(QStringList, fields);
    ItemMessageFixture f;
    for (const QString& entry : files) {
        // Splits at the first "=" only, because the content may hold more of them, as in the
        // WebNotes row. Nothing after the "=" writes an empty file, which the rows about empty
        // files rely on.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        PlayoutFixture::WriteFile(f.playout.carts(entry.left(eq)), entry.mid(eq + 1).toLatin1());
    }
    CompareFields(*f.Parse(QStringLiteral("CartNumber=%1").arg(cart)), fields);
}

void TestCartEnrichment::notesFileThatLoadsInNeitherKindFallsBackToText() {
    ItemMessageFixture f;
    // Both files exist, so "From text" can only appear if the refused RTF file is given up in
    // favour of the TXT file.
    DamagedFileBox box(QStringLiteral("CST00003.RTF"));
    // The box is a local object handed over by address, so it has to stay alive through both Parse
    // calls below.
    f.window.SetCartInfoBox(&box);
    PlayoutFixture::WriteFile(f.playout.carts(QStringLiteral("CST00003.TXT")), "From text");
    CompareFields(*f.Parse(QStringLiteral("CartNumber=3")), {"Notes=From text"});

    // Without a text file the fields keep what they held.
    QVERIFY(QFile::remove(f.playout.carts(QStringLiteral("CST00003.TXT"))));
    // The record is made here and handed to Parse, so that it already holds notes when the cart is
    // read; a new record could not show the difference between kept and emptied.
    ItemInfoPtr item = std::make_shared<clsZNTItemInfo>();
    item->Notes = QStringLiteral("Before");
    f.Parse(QStringLiteral("CartNumber=3"), item);
    QCOMPARE(item->Notes, QStringLiteral("Before"));
}

// A notes file larger than any notes could be is not read: the text file
// gives the notes.
void TestCartEnrichment::oversizedNotesFileFallsBackToText() {
    ItemMessageFixture f;
    QFile rtf(f.playout.carts(QStringLiteral("CST00003.RTF")));
    QVERIFY(rtf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The seven bytes are a proper RTF start, which leaves the size as the only reason to pass the
    // file over.
    QVERIFY(rtf.write("{\\rtf1 ") == 7);
    // One byte above the limit is the smallest size that must be refused.
    QVERIFY(rtf.resize(TextBuffer::MaxFileBytes + 1));
    // Closed before the parse, so that the written bytes are in the file and not still in a
    // buffer.
    rtf.close();
    PlayoutFixture::WriteFile(f.playout.carts(QStringLiteral("CST00003.TXT")), "From text");
    CompareFields(*f.Parse(QStringLiteral("CartNumber=3")),
                  {"Notes=From text", "RDSNotes=From text"});
}

void TestCartEnrichment::picturesStopAtTheFirstGap() {
    ItemMessageFixture f;
    PlayoutFixture::WriteFile(f.playout.carts(QStringLiteral("CST00003-4.JPG")), "jpg");
    // Pictures 1, 2 and 4 exist. The search ends at the missing 3, so the count is 2 and picture 4
    // is never reached.
    QCOMPARE(f.Parse(QStringLiteral("CartNumber=3"))->NumberPictures(), qint16(2));
    QVERIFY(QFile::remove(f.playout.carts(QStringLiteral("CST00003-2.JPG"))));
    // Now 2 is missing as well: only picture 1 counts, although 4 is still there.
    QCOMPARE(f.Parse(QStringLiteral("CartNumber=3"))->NumberPictures(), qint16(1));
    // A folder of a picture's name is no picture.
    QVERIFY(QFile::remove(f.playout.carts(QStringLiteral("CST00003.JPG"))));
    // The name exists again but as a folder, so a bare test for existence would wrongly count 1
    // here.
    QVERIFY(QDir().mkdir(f.playout.carts(QStringLiteral("CST00003.JPG"))));
    QCOMPARE(f.Parse(QStringLiteral("CartNumber=3"))->NumberPictures(), qint16(0));
}

// A promoted record that holds picture 1 already still gets picture 2.
void TestCartEnrichment::promotedRecordHoldingAPictureGetsTheRest() {
    ItemMessageFixture f;
    const ItemInfoPtr first = f.Parse(QStringLiteral("CartNumber=3"));
    QCOMPARE(first->NumberPictures(), qint16(2));
    clsZNTItemInfo held;
    held.ItemName = QStringLiteral("Held");
    // The index matches the position 1 at which the record is stored, where Promote=NEXT picks it
    // up.
    held.ItemIndexNumber = 1;
    held.AddPictureFile(first->PictureFileName(1));
    f.window.ServiceInfo().SetNextItem(1, held);

    const ItemInfoPtr item = f.Parse(QStringLiteral("Promote=NEXT CartNumber=3"));
    // Two and not three: picture 1 is found again in the cart folder but must not be added a
    // second time.
    QCOMPARE(item->NumberPictures(), qint16(2));
    QCOMPARE(item->PictureFileName(1), first->PictureFileName(1));
    QCOMPARE(item->PictureFileName(2), first->PictureFileName(2));
}

void TestCartEnrichment::copyrightSection_data() {
    QTest::addColumn<int>("cart");
    QTest::addColumn<QString>("inf"); // written as cart 7's item-data file unless empty
    QTest::addColumn<qint64>("size"); // the file made that long with NULs; 0: as written
    QTest::addColumn<QStringList>("fields");
    // The values that the test puts into the record before the call. A row expecting them says
    // that the function returned without changing the record.
    const QStringList untouched{"CopyrightComposer=Old", "CopyrightMusicTitle=Old",
                                "CopyrightTotalDuration=9"};
    // An empty text leaves the fixture's own file in place. Its one key is set and the other
    // fields lose their old values, the durations becoming 0.
    QTest::newRow("one key: every field set")
        << 7 << "" << qint64(0)
        << QStringList{"CopyrightMusicTitle=Linked Song", "CopyrightComposer=",
                       "CopyrightProductTitle=",          "CopyrightCode=",
                       "CopyrightTotalDuration=0",        "CopyrightMusicDuration=0"};
    // The file can be read, so it decides even without the section: the old values go. Compare the
    // rows below, where no file is read and they stay.
    QTest::newRow("no Copyright section empties the fields")
        << 7 << "[Internet]\r\nArtistWebLink=x\r\n"
        << qint64(0)
        << QStringList{"CopyrightMusicTitle=", "CopyrightComposer=", "CopyrightTotalDuration=0"};
    // {22} stays as four characters here, although the [Internet] values are decoded. "1e3x" is
    // read as far as it is a number, exponent included, which gives 1000.
    QTest::newRow("values are not decoded")
        << 7 << "[Copyright]\r\nComposer=A{22}B\r\nTotalDuration=1e3x\r\n"
        << qint64(0) << QStringList{"CopyrightComposer=A{22}B", "CopyrightTotalDuration=1000"};
    QTest::newRow("no item-data file") << 1 << "" << qint64(0) << untouched;
    QTest::newRow("cart 0") << 0 << "" << qint64(0) << untouched;
    QTest::newRow("beyond the wall") << 5000 << "" << qint64(0) << untouched;
    // Larger than any INI file is read: it reads as missing.
    QTest::newRow("above the read limit") << 7 << "[Copyright]\r\nComposer=New\r\n"
                                          << qint64(16 * 1024 * 1024 + 1) << untouched;
}

void TestCartEnrichment::copyrightSection() {
    QFETCH(int, cart);
    QFETCH(QString, inf);
    QFETCH(qint64, size);
    QFETCH(QStringList, fields);
    ItemMessageFixture f;
    // The file is that of cart 7 in every row; the cart column only chooses which cart is asked
    // for.
    const QString file = f.playout.carts(QStringLiteral("CST00007.INF"));
    if (!inf.isEmpty())
        PlayoutFixture::WriteFile(file, inf.toLatin1());
    // Lengthened after writing, so the section at the front is still complete and the size alone
    // keeps it from being read.
    if (size > 0)
        QVERIFY(QFile::resize(file, size));
    clsZNTItemInfo item;
    item.CopyrightComposer = QStringLiteral("Old");
    item.CopyrightMusicTitle = QStringLiteral("Old");
    item.CopyrightTotalDuration = 9;
    ReadCartCopyrightIntoItem(cart, item);
    CompareFields(item, fields);
}

void TestCartEnrichment::itemDataValues_data() {
    QTest::addColumn<QString>("inf");
    QTest::addColumn<QStringList>("fields");
    // {22} becomes a quotation mark and {09} a tab.
    QTest::newRow("basic codes decoded")
        << "[Internet]\r\nArtistWebLink={22}Site{22}\r\nOnlineStoreRef=Shop{09}1\r\n"
        << QStringList{"CartArtistsHREF=\"Site\"", "OnlineStoreReference=Shop\t1"};
    // Of 300 characters the first 254 are kept; the rest is cut without rejecting the value.
    QTest::newRow("254 characters kept")
        << "[Internet]\r\nArtistWebLink=" + QString(300, QLatin1Char('w')) + "\r\n"
        << QStringList{"CartArtistsHREF=" + QString(254, QLatin1Char('w'))};
    // An empty key is treated like a missing one, so the web notes taken from the cart's notes
    // survive.
    QTest::newRow("empty values leave the fields")
        << "[Internet]\r\nArtistWebLink=\r\nWebNotes=\r\n"
        << QStringList{"CartArtistsHREF=", "WebNotes=" + CartThreeNotes};
}

void TestCartEnrichment::itemDataValues() {
    QFETCH(QString, inf);
    QFETCH(QStringList, fields);
    ItemMessageFixture f;
    PlayoutFixture::WriteFile(f.playout.carts(QStringLiteral("CST00003.INF")), inf.toLatin1());
    CompareFields(*f.Parse(QStringLiteral("CartNumber=3")), fields);
}

// The same file is read with both messages, so the form of the message alone decides whether the
// custom fields are filled. {22} in the second value is decoded to a quotation mark.
void TestCartEnrichment::customFieldsOnlyInTheShortForm() {
    ItemMessageFixture f;
    PlayoutFixture::WriteFile(f.playout.carts(QStringLiteral("CST00003.INF")),
                              "[Other]\r\nCustomField1=One\r\nCustomField2=Two{22}\r\n"
                              "CustomField3=Three\r\n");
    CompareFields(*f.Parse(QStringLiteral("CartNumber=3")),
                  {"CustomField1=", "CustomField2=", "CustomField3="});
    CompareFields(*f.Parse(QStringLiteral("SerVer=3.005011 HDRef=3")),
                  {"CustomField1=One", "CustomField2=Two\"", "CustomField3=Three"});
}

// A named pipe where the cart's item-data file belongs (a playout system's
// export gone wrong) is never opened, which would block until someone
// writes to it: it reads as a missing file, and the rest of the cart comes.
void TestCartEnrichment::itemDataFileThatIsNoFileReadsAsMissing() {
    ItemMessageFixture f;
    // Has to stand before the parse and stay alive until the checks after it, which ask the object
    // what happened to the pipe.
    const WatchedFifo fifo(f.playout.carts(QStringLiteral("CST00003.INF")));
    QVERIFY(fifo.IsValid());
    CompareFields(*f.Parse(QStringLiteral("SerVer=3.005011 HDRef=3")),
                  {"CartDescription1=Cart Three Title",
                   "CopyrightMusicTitle=", "CopyrightTotalDuration=0",
                   "CartArtistsHREF=", "CustomField1=", "WebNotes=" + CartThreeNotes});
    // Empty fields alone would not prove the point, since an opened pipe without data gives them
    // as well.
    QVERIFY(!fifo.ReaderCame());
    QVERIFY(fifo.StillAFifo());
}

// A pipe or a device where the item-data file belongs reads as a missing
// file for the music rights too: the record keeps what it held (a promoted
// record is not emptied).
void TestCartEnrichment::copyrightOfAnItemDataFileThatIsNoFile_data() {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : NotAFile::Kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestCartEnrichment::copyrightOfAnItemDataFileThatIsNoFile() {
    QFETCH(QString, kind);
    ItemMessageFixture f;
    NotAFile notAFile(f.playout.carts(QStringLiteral("CST00007.INF")), kind);
    QVERIFY(notAFile.IsPlaced());
    clsZNTItemInfo item;
    item.CopyrightComposer = QStringLiteral("Old");
    item.CopyrightMusicTitle = QStringLiteral("Old");
    item.CopyrightTotalDuration = 9;
    // A value different from the total duration, so that a mix-up of the two would show.
    item.CopyrightMusicDuration = 8;
    ReadCartCopyrightIntoItem(7, item);
    CompareFields(item, {"CopyrightComposer=Old", "CopyrightMusicTitle=Old",
                         "CopyrightTotalDuration=9", "CopyrightMusicDuration=8"});
    QVERIFY(notAFile.StillInPlace());
}

void TestCartEnrichment::mapCartLines_data() {
    QTest::addColumn<bool>("withService");
    QTest::addColumn<int>("nameLine");
    QTest::addColumn<int>("artist1Line");
    QTest::addColumn<int>("artist2Line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("2, 1, 3") << true << 2 << 1 << 3
                             << QStringList{"ItemName=Title", "Artist1Name=Artist",
                                            "Artist2Name=Guest"};
    QTest::newRow("name line 0 leaves the name")
        << true << 0 << 1 << 3
        << QStringList{"ItemName=Name", "Artist1Name=Artist", "Artist2Name=Guest"};
    // 4, -1 and 0 name no line. Such a field keeps its value and is neither emptied nor given a
    // default line.
    QTest::newRow("lines outside 1 to 3 leave every field")
        << true << 4 << -1 << 0 << QStringList{"ItemName=Name", "Artist1Name=A1", "Artist2Name=A2"};
    // Without a service the lines are 1, 2, 3 in order, so ItemName gets "Artist". The zeros are
    // not used in this row.
    QTest::newRow("no service: default lines")
        << false << 0 << 0 << 0
        << QStringList{"ItemName=Artist", "Artist1Name=Title", "Artist2Name=Guest"};
}

void TestCartEnrichment::mapCartLines() {
    QFETCH(bool, withService);
    QFETCH(int, nameLine);
    QFETCH(int, artist1Line);
    QFETCH(int, artist2Line);
    QFETCH(QStringList, fields);
    clsZNTService service;
    service.CartItemNameLine = qint16(nameLine);
    service.CartArtist1Line = qint16(artist1Line);
    service.CartArtist2Line = qint16(artist2Line);
    clsZNTItemInfo item;
    // The texts stand in an order that differs from the default mapping, so each expected value
    // shows which line it came from.
    item.CartDescription1 = QStringLiteral("Artist");
    item.CartDescription2 = QStringLiteral("Title");
    item.CartDescription3 = QStringLiteral("Guest");
    item.ItemName = QStringLiteral("Name");
    item.Artist1Name = QStringLiteral("A1");
    item.Artist2Name = QStringLiteral("A2");
    MapCartLines(withService ? &service : nullptr, item);
    CompareFields(item, fields);
}

// Runs without a display. The moc include after it is needed because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestCartEnrichment)
#include "tst_cartenrichment.moc"
