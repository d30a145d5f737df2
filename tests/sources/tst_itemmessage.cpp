// The item-message parser: the common frame (Promote, index, key form) and
// the long key form, against a fake service window.
#include "ItemMessageFixture.h"
#include "core/TextHelpers.h"
#include "sources/ArtistsString.h"

// Each test builds its own ItemMessageFixture, with its own window and slots, on top of one shared
// PlayoutFixture. The *_data() functions supply the rows for the function of the same name.
// Expected fields are written as "Name=value", and "Name=" stands for an empty field.
class TestItemMessage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_playout = std::make_unique<PlayoutFixture>(); }
    void cleanupTestCase() { m_playout.reset(); }
    void longForm_data();
    void longForm();
    void emptyMessageGivesTodaysEmptyRecord();
    void indexZeroAloneIsEmpty();
    void keyFormBySenderVersion_data();
    void keyFormBySenderVersion();
    void itemIndexStaysWithin16BitsAndSlotsRefuseIt_data();
    void itemIndexStaysWithin16BitsAndSlotsRefuseIt();
    void promoteCopiesAndEmptiesTheSlot_data();
    void promoteCopiesAndEmptiesTheSlot();
    void otherPromoteWordsChangeNothing();
    void promoteInShortFormHappensOnce();
    void missingRecordIsCreated();
    void notesConvertThroughTheWindowsBox();
    void nestedSerialisation_data();
    void nestedSerialisation();
    void nestedPassSetsTimeOfDayWhenNoneGiven();
    void buildArtistsString_data();
    void buildArtistsString();
    void malformedMessagesEndCleanly_data();
    void malformedMessagesEndCleanly();

private:
    // Created once for the whole run. The fixtures get a plain pointer to it, so it has to outlive
    // each of them and is released in cleanupTestCase().
    std::unique_ptr<PlayoutFixture> m_playout;
};

void TestItemMessage::longForm_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("key letter case ignored") << "itemname=Song" << QStringList{"ItemName=Song"};
    // ItemName is part of this longer word, so a plain text search would wrongly find it.
    QTest::newRow("whole keys only") << "XItemName=Song" << QStringList{"ItemName="};
    QTest::newRow("first occurrence counts")
        << "ItemName=One ItemName=Two" << QStringList{"ItemName=One"};
    QTest::newRow("quoted value") << "ItemName=\"Two Words\" AlbumName=A"
                                  << QStringList{"ItemName=Two Words", "AlbumName=A"};
    // The value includes the blank, because with no closing quote nothing else ends it.
    QTest::newRow("unterminated quote runs to the end")
        << "AlbumName=A ItemName=\"Two Words" << QStringList{"ItemName=Two Words", "AlbumName=A"};
    // The codes are hexadecimal character numbers: 22 is the quote, 2C the comma, 7B and 7D the
    // braces.
    QTest::newRow("escape codes decoded")
        << "ItemName=A{22}B{2C}C{7B}{7D}" << QStringList{"ItemName=A\"B,C{}"};

    // Five words stand for type numbers, in any letter case; otherwise the value is read as a
    // number.
    QTest::newRow("type advert") << "ItemType=advert" << QStringList{"ItemType=4"};
    QTest::newRow("type song") << "ItemType=Song" << QStringList{"ItemType=7"};
    QTest::newRow("type voice") << "ItemType=VOICE" << QStringList{"ItemType=9"};
    QTest::newRow("type cart") << "ItemType=cart" << QStringList{"ItemType=2"};
    QTest::newRow("type jingle") << "ItemType=ID" << QStringList{"ItemType=3"};
    QTest::newRow("type number") << "ItemType=14" << QStringList{"ItemType=14"};
    // A half goes to the even neighbour, so 2.5 becomes 2 and not 3.
    QTest::newRow("type half to even") << "ItemType=2.5" << QStringList{"ItemType=2"};
    // Words without a number and negative numbers both end as type 0.
    QTest::newRow("type unknown word") << "ItemType=Speech" << QStringList{"ItemType=0"};
    QTest::newRow("type negative") << "ItemType=-3" << QStringList{"ItemType=0"};

    // The cart number itself becomes 0, and the descriptions come from the message. CartLine and
    // CartDescription keys fill the same fields.
    QTest::newRow("negative cart reads the message's lines")
        << "CartNumber=-5 CartLine1=A CartLine2=B CartDescription3=C CartArtistsHREF=h"
        << QStringList{"CartNumber=0", "CartDescription1=A", "CartDescription2=B",
                       "CartDescription3=C", "CartArtistsHREF=h"};
    // The result does not depend on the order in the text: the line key comes first here and still
    // loses.
    QTest::newRow("description key wins over line key")
        << "CartLine1=A CartDescription1=B" << QStringList{"CartDescription1=B"};

    // The title clears the artists before the artist keys are read, so Artist2Name survives and
    // Artists is built from it alone.
    QTest::newRow("title empties the artists, artist keys come later")
        << "ItemTitle=X Artist2Name=Y"
        << QStringList{"ItemName=X", "Artist1Name=", "Artist2Name=Y", "Artists=Y"};
    // Clearing follows the parser's order of keys, not the order in the message. Bob stands before
    // Ann in the text and is kept, since the second artist is read after the first.
    QTest::newRow("first artist empties the others")
        << "Artist2=Bob Artist1=Ann" << QStringList{"Artist1Name=Ann", "Artist2Name=Bob"};
    QTest::newRow("artists joined") << "Artist1Name=Ann Artist2Name=Bob Artist3Name=Cy"
                                    << QStringList{"Artists=Ann, Bob and Cy"};
    // The joined text is built only when the message brings no Artists of its own.
    QTest::newRow("artists given are kept")
        << "Artist1Name=Ann Artists=Everyone" << QStringList{"Artists=Everyone"};
    // The first link has no field of its own to land in: it fills CartArtistsHREF, unless the
    // message gives that key, as in the next row.
    QTest::newRow("first artist link is the cart artists link")
        << "Artist1HREF=a1 Artist2HREF=a2 Artist3HREF=a3"
        << QStringList{"CartArtistsHREF=a1", "Artist2HREF=a2", "Artist3HREF=a3"};
    QTest::newRow("cart artists link kept")
        << "Artist1HREF=a1 CartArtistsHREF=c" << QStringList{"CartArtistsHREF=c"};
    // Description1 becomes the title, and 2 and 3 the first two artists. The next row shows that
    // the type decides whether this happens.
    QTest::newRow("descriptions for type 2")
        << "ItemType=2 Description1=T Description2=A1 Description3=A2"
        << QStringList{"ItemName=T", "Artist1Name=A1", "Artist2Name=A2"};
    QTest::newRow("descriptions ignored for type 12")
        << "ItemType=12 Description1=T" << QStringList{"ItemName="};
    QTest::newRow("plain fields")
        << "TitleID=t ItemCode=c ItemReference=r SchedulerReference=s AlbumName=a ItemHREF=h"
        << QStringList{"TitleID=t",   "ItemCode=c", "ItemReference=r", "SchedulerReference=s",
                       "AlbumName=a", "ItemHREF=h"};

    // Exactly "Maybe", with a capital M, counts as no notes, so neither form is filled. The next
    // row keeps the lower-case word as ordinary text.
    QTest::newRow("notes Maybe ignored") << "Notes=Maybe" << QStringList{"Notes=", "NotesRTF="};
    QTest::newRow("notes maybe set") << "Notes=maybe" << QStringList{"Notes=maybe"};
    // StudioNotes wins although Notes comes first in the message.
    QTest::newRow("studio notes before notes") << "Notes=B StudioNotes=A" << QStringList{"Notes=A"};
    QTest::newRow("web notes Maybe ignored") << "WebNotes=Maybe" << QStringList{"WebNotes="};
    // RDSNotes has no such exception: the same word is stored as text.
    QTest::newRow("RDS notes Maybe set") << "RDSNotes=Maybe" << QStringList{"RDSNotes=Maybe"};
    QTest::newRow("online store") << "OnlineStoreReference=o"
                                  << QStringList{"OnlineStoreReference=o"};

    // The key without a number comes first in the list, followed by the numbered ones; 51 is past
    // the last number read.
    QTest::newRow("pictures 1 to 50, not 51")
        << "PictureFileName=a.jpg PictureFileName1=b.jpg PictureFileName50=c.jpg "
           "PictureFileName51=d.jpg PictureHREF=p"
        << QStringList{"Pictures=a.jpg|b.jpg|c.jpg", "PictureHREF=p"};
    // File names are compared without regard to letter case, and the spelling found first stays.
    QTest::newRow("same picture listed once")
        << "PictureFileName1=a.jpg PictureFileName2=A.JPG" << QStringList{"Pictures=a.jpg"};

    // The date is a day number whose fraction is part of a day, so .25 is six in the morning. The
    // time is in seconds since midnight: 36000.5 is half a second past ten.
    QTest::newRow("start date and time")
        << "ItemStartDate=40000.25 ItemStartTime=36000.5"
        << QStringList{"ItemStartDate=40000.250000", "ItemStartTime=36000.5"};
    QTest::newRow("estimated start time")
        << "EstimatedStartTime=60" << QStringList{"ItemStartTime=60"};
    // The time of day is filled in only by the pass over a nested serialisation, see
    // nestedPassSetsTimeOfDayWhenNoneGiven().
    QTest::newRow("no start time in the outer pass stays 0")
        << "ItemName=x" << QStringList{"ItemStartTime=0"};

    // "12.5s" gives 12.5: the number is read up to the first character that does not belong to it.
    QTest::newRow("music rights")
        << "Composer=c CopyrightCode=cc MusicDuration=12.5s TotalDuration=20 MusicTitle=mt "
           "Performer=p ProductTitle=pt Publisher=pu RecordLabel=rl RecordNumber=rn"
        << QStringList{"CopyrightComposer=c",         "CopyrightCode=cc",
                       "CopyrightMusicDuration=12.5", "CopyrightTotalDuration=20",
                       "CopyrightMusicTitle=mt",      "CopyrightPerformer=p",
                       "CopyrightProductTitle=pt",    "CopyrightPublisher=pu",
                       "CopyrightRecordLabel=rl",     "CopyrightRecordNumber=rn"};
    // No SerVer key is present, which selects the long form, and that form does not know these
    // names.
    QTest::newRow("short keys ignored in the long form")
        << "ITitle=S AName1=A CField1=c"
        << QStringList{"ItemName=", "Artist1Name=", "CustomField1="};
}

void TestItemMessage::longForm() {
    QFETCH(QString, message);
    QFETCH(QStringList, fields);
    ItemMessageFixture f(m_playout.get());
    const ItemInfoPtr item = f.Parse(message);
    CompareFields(*item, fields);
}

void TestItemMessage::emptyMessageGivesTodaysEmptyRecord() {
    ItemMessageFixture f(m_playout.get());
    const ItemInfoPtr item = f.Parse(QString());
    QCOMPARE(f.lastResult, qint32(ItemMessageHasInformation));
    // A message without an index gets index 1 and the date of today. That index is enough to make
    // the result "has information", although no other key was given.
    clsZNTItemInfo expected;
    expected.ItemIndexNumber = 1;
    expected.ItemStartDate = ItemMessageFixture::Today();
    QVERIFY(expected.IsSame(item.get(), true));
    QCOMPARE(item->ItemStartDate, ItemMessageFixture::Today());
    // Without a Promote key the parser must not ask the window for any slot.
    QVERIFY(f.window.Calls.isEmpty());
}

void TestItemMessage::indexZeroAloneIsEmpty() {
    ItemMessageFixture f(m_playout.get());
    // Index 0 replaces the 1 set for a missing index, which leaves only the date different from a
    // new record, and by default the date does not count.
    f.Parse(QStringLiteral("ItemIndexNumber=0"));
    QCOMPARE(f.lastResult, qint32(ItemMessageEmpty));
    // With timing checks the date of today differs from a new record's.
    f.window.ServiceInfo().UpdateOnTimingChange = 1;
    f.Parse(QStringLiteral("ItemIndexNumber=0"));
    QCOMPARE(f.lastResult, qint32(ItemMessageHasInformation));
}

// The short form starts above 3.00501 and at the latest at 3.005011. "3.1b" counts as 3.1, while a
// missing or wordy version means the long form.
void TestItemMessage::keyFormBySenderVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("3.005011 short") << "SerVer=3.005011"
                                    << "Short";
    QTest::newRow("3.00501 long") << "SerVer=3.00501"
                                  << "Long";
    QTest::newRow("3.1b short") << "SerVer=3.1b"
                                << "Short";
    QTest::newRow("none long") << ""
                               << "Long";
    QTest::newRow("no number long") << "SerVer=new"
                                    << "Long";
}

void TestItemMessage::keyFormBySenderVersion() {
    QFETCH(QString, version);
    QFETCH(QString, name);
    ItemMessageFixture f(m_playout.get());
    // The message carries a title in both key forms, so the name that arrives tells which form was
    // read.
    const ItemInfoPtr item = f.Parse(version + QStringLiteral(" ITitle=Short ItemName=Long"));
    QCOMPARE(item->ItemName, name);
}

// Numbers outside 16 bits stop at the nearest limit. Cut to 16 bits, 65537 would become 1 and the
// record would overwrite slot 1; held at 32767 it is refused. An empty refusal means that the slot
// accepts the record.
void TestItemMessage::itemIndexStaysWithin16BitsAndSlotsRefuseIt_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("7") << "ItemIndexNumber=7" << 7 << "";
    QTest::newRow("50") << "ItemIndexNumber=50" << 50 << "";
    QTest::newRow("half to even") << "ItemIndexNumber=2.5" << 2 << "";
    QTest::newRow("0") << "ItemIndexNumber=0" << 0 << "Index Number Too Low - 0";
    QTest::newRow("no number") << "ItemIndexNumber=abc" << 0 << "Index Number Too Low - 0";
    QTest::newRow("51") << "ItemIndexNumber=51" << 51 << "Index Number Too High - 51";
    QTest::newRow("beyond 16 bits")
        << "ItemIndexNumber=99999" << 32767 << "Index Number Too High - 32767";
    QTest::newRow("65537 does not wrap to 1")
        << "ItemIndexNumber=65537" << 32767 << "Index Number Too High - 32767";
    QTest::newRow("far below") << "ItemIndexNumber=-70000" << -32768
                               << "Index Number Too Low - -32768";
    QTest::newRow("huge") << "ItemIndexNumber=1e300" << 32767 << "Index Number Too High - 32767";
}

// The handler stores a SET_NEXT_ITEM record in next slot ItemIndexNumber.
void TestItemMessage::itemIndexStaysWithin16BitsAndSlotsRefuseIt() {
    QFETCH(QString, message);
    QFETCH(int, index);
    QFETCH(QString, refusal);
    ItemMessageFixture f(m_playout.get());
    const ItemInfoPtr item = f.Parse(message + QStringLiteral(" ItemName=Song"));
    QCOMPARE(int(item->ItemIndexNumber), index);
    const bool stored = f.window.SetNextItem(item.get(), true);
    QCOMPARE(stored, refusal.isEmpty());
    // A refused index writes one log line and an accepted one writes none.
    QCOMPARE(f.window.LogLines, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    // Looks through all the slots, so a record stored in a wrong one is noticed too. For a refused
    // index no slot number matches, and none may hold the song.
    for (int slot = 1; slot <= clsZNTService::NUMBER_OF_ITEM_SLOTS; ++slot) {
        const ItemInfoPtr held = f.window.ServiceInfo().NextItem(slot);
        QCOMPARE(held && held->ItemName == QStringLiteral("Song"), slot == index);
    }
}

// The call column is the entry expected in the window's list of calls; the test also uses it to
// pick the slot to examine.
void TestItemMessage::promoteCopiesAndEmptiesTheSlot_data() {
    QTest::addColumn<QString>("promote");
    QTest::addColumn<QString>("call");
    QTest::newRow("NEXT") << "Promote=NEXT"
                          << "next 1";
    QTest::newRow("coming, any letter case") << "Promote=coming"
                                             << "coming";
    QTest::newRow("CURRENT") << "Promote=Current"
                             << "current";
}

void TestItemMessage::promoteCopiesAndEmptiesTheSlot() {
    QFETCH(QString, promote);
    QFETCH(QString, call);
    ItemMessageFixture f(m_playout.get());
    clsZNTService& service = f.window.ServiceInfo();
    clsZNTItemInfo held;
    held.ItemName = QStringLiteral("Held");
    held.Artist1Name = QStringLiteral("Ann");
    held.ItemType = 7;
    held.ItemIndexNumber = 1;
    held.AddPictureFile(QStringLiteral("held.jpg"));
    // All three places get the same record directly through the service, so the window's list of
    // calls stays empty until the parser promotes one of them.
    service.SetNextItem(1, held);
    service.SetComingSoonItem(held);
    service.SetCurrentItem(held);

    ItemInfoPtr item = std::make_shared<clsZNTItemInfo>();
    // A second owner keeps the caller's record alive after Parse puts another one into item, so
    // both can be compared.
    const ItemInfoPtr passed = item;
    QCOMPARE(f.Parse(promote + QStringLiteral(" AlbumName=New"), item),
             qint32(ItemMessageHasInformation));

    // Promotion replaces the pointer and does not write into the record passed in: its AlbumName
    // stays empty although the message has one.
    QVERIFY(item != passed);
    QVERIFY(passed->AlbumName.isEmpty());
    // The held fields come first and the message keys go on top. Artists was not set in the held
    // record and is built from Ann.
    CompareFields(*item, {"ItemName=Held", "Artist1Name=Ann", "Artists=Ann", "AlbumName=New",
                          "Pictures=held.jpg",
                          // a message without ItemType leaves 0 on a promoted record too
                          "ItemType=0"});
    QCOMPARE(f.window.Calls, QStringList{call});

    ItemInfoPtr slot;
    if (call == QStringLiteral("next 1"))
        slot = service.NextItem(1);
    else if (call == QStringLiteral("coming"))
        slot = service.ComingSoonItem();
    else
        slot = service.CurrentItem();
    // The slot is not left null: it holds an empty record, separate from the one handed to the
    // caller, so later changes to one do not reach the other.
    QVERIFY(slot);
    QVERIFY(slot->ItemName.isEmpty());
    QVERIFY(slot.get() != item.get());
}

// An unknown word is ignored. The caller's record is kept, and AlbumName stays since the message
// has no key for it.
void TestItemMessage::otherPromoteWordsChangeNothing() {
    ItemMessageFixture f(m_playout.get());
    clsZNTItemInfo held;
    held.ItemName = QStringLiteral("Held");
    f.window.ServiceInfo().SetCurrentItem(held);
    ItemInfoPtr item = std::make_shared<clsZNTItemInfo>();
    item->AlbumName = QStringLiteral("Mine");
    f.Parse(QStringLiteral("Promote=LATER"), item);
    QCOMPARE(item->AlbumName, QStringLiteral("Mine"));
    QVERIFY(item->ItemName.isEmpty());
    QVERIFY(f.window.Calls.isEmpty());
    QCOMPARE(f.window.ServiceInfo().CurrentItem()->ItemName, QStringLiteral("Held"));
}

void TestItemMessage::promoteInShortFormHappensOnce() {
    ItemMessageFixture f(m_playout.get());
    clsZNTItemInfo held;
    held.ItemName = QStringLiteral("Held");
    held.AlbumName = QStringLiteral("Album");
    held.ItemIndexNumber = 1;
    f.window.ServiceInfo().SetNextItem(1, held);

    ItemInfoPtr item;
    // A second promotion in the short form would fetch the slot already emptied by the first and
    // lose the name and album, hence the check for exactly one call.
    f.Parse(QStringLiteral("Promote=NEXT SerVer=3.005011 AName1=Zed"), item);
    QCOMPARE(f.window.Calls, QStringList{"next 1"});
    // AName1 sets the artist without touching the title, because no title key is present to clear
    // anything.
    CompareFields(*item, {"ItemName=Held", "AlbumName=Album", "Artist1Name=Zed", "Artists=Zed"});
}

void TestItemMessage::missingRecordIsCreated() {
    ItemMessageFixture f(m_playout.get());
    // Passed as null on purpose: the parser has to create the record and hand it back through this
    // pointer.
    ItemInfoPtr item;
    QCOMPARE(f.Parse(QStringLiteral("ItemName=Song"), item), qint32(ItemMessageHasInformation));
    QVERIFY(item);
    QCOMPARE(item->ItemName, QStringLiteral("Song"));
}

void TestItemMessage::notesConvertThroughTheWindowsBox() {
    ItemMessageFixture f(m_playout.get());
    // The braces of rich text would be read as escape codes, so the messages below carry it
    // encoded.
    const QString rich = QStringLiteral("{\\rtf1\\ansi Rich notes\\par}");

    // {0D}{0A} is CR LF. Only the plain form is given, and the rich form must be the one the box
    // makes of it.
    ItemInfoPtr item = f.Parse(QStringLiteral("Notes=\"Two{0D}{0A}lines\""));
    QCOMPARE(item->Notes, QStringLiteral("Two\r\nlines"));
    QCOMPARE(item->NotesRTF, ItemMessageFixture::RichFormOf(item->Notes));

    // The other direction: with only rich text given, the plain notes are taken from the box.
    item = f.Parse(QStringLiteral("NotesRTF=\"") + EncodeSpecialCodes(rich) + QLatin1Char('"'));
    QCOMPARE(item->NotesRTF, rich);
    QCOMPARE(item->Notes, QStringLiteral("Rich notes"));

    // Notes already there: only the rich form changes.
    item = f.Parse(QStringLiteral("Notes=Plain StudioNotesRTF=\"") + EncodeSpecialCodes(rich) +
                   QLatin1Char('"'));
    QCOMPARE(item->Notes, QStringLiteral("Plain"));
    QCOMPARE(item->NotesRTF, rich);

    // The DAB notes convert both ways by the same rules, and "Maybe" is ignored in their rich form
    // as well.
    item = f.Parse(QStringLiteral("DABNotes=D"));
    QCOMPARE(item->DABNotes, QStringLiteral("D"));
    QCOMPARE(item->DABNotesRTF, ItemMessageFixture::RichFormOf(QStringLiteral("D")));
    item = f.Parse(QStringLiteral("DABNotesRTF=\"") + EncodeSpecialCodes(rich) + QLatin1Char('"'));
    QCOMPARE(item->DABNotes, QStringLiteral("Rich notes"));
    QCOMPARE(item->DABNotesRTF, rich);
    item = f.Parse(QStringLiteral("DABNotesRTF=Maybe"));
    QVERIFY(item->DABNotesRTF.isEmpty());
}

// The nested text is parsed in a second pass into the same record, after the outer message. The
// rows show which outer values it replaces, adds to or leaves alone.
void TestItemMessage::nestedSerialisation_data() {
    QTest::addColumn<QString>("outer");
    QTest::addColumn<QString>("nested"); // encoded into HDItem.Serialisation
    QTest::addColumn<QStringList>("fields");

    // Notes and composer are overwritten, while pictures are added behind those of the outer pass.
    QTest::newRow("nested pass keys win")
        << "Notes=Outer PictureFileName=o.jpg Composer=OC"
        << "Notes=Inner PictureFileName=i.jpg Composer=\"Inner Composer\""
        << QStringList{"Notes=Inner", "Pictures=o.jpg|i.jpg", "CopyrightComposer=Inner Composer"};
    QTest::newRow("outer pass keys stay without nested ones")
        << "Notes=Outer ItemStartDate=40000"
        << "ItemStartDate=41000" << QStringList{"Notes=Outer", "ItemStartDate=41000.000000"};
    // The date is set in each pass. A nested text without one therefore puts today over the outer
    // 40000.
    QTest::newRow("nested without a date sets today again")
        << "ItemStartDate=40000"
        << "Notes=x"
        << QStringList{"ItemStartDate=" + QString::number(ItemMessageFixture::Today(), 'f', 6)};
    // The comma, the blank and the braces must survive being encoded for the outer message and
    // read back.
    QTest::newRow("nested escape codes come back")
        << ""
        << "Notes=\"a, b {x}\"" << QStringList{"Notes=a, b {x}"};
    // Neither pass takes this name. In the outer text it follows a quote and not a blank, and the
    // nested pass does not read ItemName, although it does read Notes in the same position.
    QTest::newRow("nested whole keys are not read after the quote")
        << "ItemName=Outer"
        << "ItemName=Inner X=1" << QStringList{"ItemName=Outer"};
    // Here the key follows a blank, but it lies inside a quoted value, which the outer pass skips
    // as a whole.
    QTest::newRow("whole key inside the quoted nested text is not read")
        << ""
        << "X=1 ItemName=In{2C}ner Y=2" << QStringList{"ItemName="};
    QTest::newRow("nested key right after the quote is not read")
        << ""
        << "CartLine1=Inner" << QStringList{"CartDescription1="};
}

void TestItemMessage::nestedSerialisation() {
    QFETCH(QString, outer);
    QFETCH(QString, nested);
    QFETCH(QStringList, fields);
    ItemMessageFixture f(m_playout.get());
    // The blank before the key is needed to make it a whole key when outer has text. Encoding
    // keeps quotes in the nested text from ending the value early.
    const QString message =
        outer + QStringLiteral(" HDItem.Serialisation=\"") + EncodeSpecialCodes(nested) + "\"";
    const ItemInfoPtr item = f.Parse(message);
    CompareFields(*item, fields);
}

void TestItemMessage::nestedPassSetsTimeOfDayWhenNoneGiven() {
    ItemMessageFixture f(m_playout.get());
    // The clock is fixed at half a second past ten: 10 * 3600 + 0.5 = 36000.5 seconds.
    f.clock.setNow(QDateTime(QDate(2024, 1, 31), QTime(10, 0, 0, 500)));
    ItemInfoPtr item = f.Parse(QStringLiteral("HDItem.Serialisation=Notes=x"));
    QCOMPARE(item->ItemStartTime, 36000.5f);
    // A time given in the outer message is not replaced by the clock in the nested pass.
    item = f.Parse(QStringLiteral("ItemStartTime=5 HDItem.Serialisation=Notes=x"));
    QCOMPARE(item->ItemStartTime, 5.f);
}

// With three names a comma separates the first two; otherwise "and" joins the two that are
// present, wherever the gap is.
void TestItemMessage::buildArtistsString_data() {
    QTest::addColumn<QString>("a1");
    QTest::addColumn<QString>("a2");
    QTest::addColumn<QString>("a3");
    QTest::addColumn<QString>("artists");
    QTest::newRow("three") << "Ann"
                           << "Bob"
                           << "Cy"
                           << "Ann, Bob and Cy";
    QTest::newRow("first two") << "Ann"
                               << "Bob"
                               << ""
                               << "Ann and Bob";
    QTest::newRow("last two") << ""
                              << "Bob"
                              << "Cy"
                              << "Bob and Cy";
    QTest::newRow("first and last") << "Ann"
                                    << ""
                                    << "Cy"
                                    << "Ann and Cy";
    QTest::newRow("one") << "Ann"
                         << ""
                         << ""
                         << "Ann";
    QTest::newRow("third alone") << ""
                                 << ""
                                 << "Cy"
                                 << "Cy";
    QTest::newRow("none") << ""
                          << ""
                          << ""
                          << "";
    QTest::newRow("names trimmed") << " Ann "
                                   << " Bob"
                                   << ""
                                   << "Ann and Bob";
    // Whether a name is present is decided before trimming. Three blanks count as a name and then
    // shrink to nothing, which leaves "Ann and " with its final blank.
    QTest::newRow("blank second counts") << "Ann"
                                         << "   "
                                         << ""
                                         << "Ann and ";
}

void TestItemMessage::buildArtistsString() {
    QFETCH(QString, a1);
    QFETCH(QString, a2);
    QFETCH(QString, a3);
    QFETCH(QString, artists);
    clsZNTItemInfo item;
    item.Artist1Name = a1;
    item.Artist2Name = a2;
    item.Artist3Name = a3;
    QCOMPARE(BuildArtistsString(item), artists);
}

// These rows state no expected fields: the point is that parsing ends and leaves a usable record.
void TestItemMessage::malformedMessagesEndCleanly_data() {
    QTest::addColumn<QString>("message");
    const QString big(1 << 20, QLatin1Char('x'));
    QTest::newRow("lone quote") << "\"";
    QTest::newRow("equals only") << "= == ===";
    QTest::newRow("empty values") << "ItemName= Notes= Artist1Name=Bob";
    QTest::newRow("unterminated quote") << "ItemName=\"abc Notes=\"x";
    QTest::newRow("unterminated nested") << "HDItem.Serialisation=\"Notes={22}x";
    // {22} decodes to a quote, so the nested text holds a nested key of its own; the parser must
    // still come to an end.
    QTest::newRow("nested holding a nested")
        << "HDItem.Serialisation=\"HDItem.Serialisation={22}Notes=x{22}\"";
    QTest::newRow("huge value") << "ItemName=" + big + " Notes=\"" + big + "\"";
    // 1e400 is too big for a double and 1e39 for a float, so a careless conversion would store
    // infinity. &H starts a hexadecimal number.
    QTest::newRow("huge numbers")
        << "CartNumber=1e400 ItemType=99999999999 ItemStartDate=1e308 ItemStartTime=-1e300 "
           "MusicDuration=1e39 TotalDuration=&HFFFFFFFFFFFF";
    QTest::newRow("huge cart number") << "CartNumber=99999999999";
    QTest::newRow("broken escape codes") << "ItemName={ Notes={7 AlbumName={{{}}}";
    QTest::newRow("control characters") << QString("ItemName=\x01\x02 Notes=\t\r\n");
    // 400000 characters of unknown keys; a search that starts again for each of them would become
    // very slow.
    QTest::newRow("many keys") << QString("a=b ").repeated(100000);
}

void TestItemMessage::malformedMessagesEndCleanly() {
    QFETCH(QString, message);
    ItemMessageFixture f(m_playout.get());
    ItemInfoPtr item;
    const qint32 result = f.Parse(message, item);
    // Either result is accepted, but the record must exist in both cases.
    QVERIFY(result == ItemMessageHasInformation || result == ItemMessageEmpty);
    QVERIFY(item);
    // The huge numbers above go into these float fields, which must stay finite.
    QVERIFY(std::isfinite(item->ItemStartTime));
    QVERIFY(std::isfinite(item->CopyrightMusicDuration));
    QVERIFY(std::isfinite(item->CopyrightTotalDuration));
}

QTEST_GUILESS_MAIN(TestItemMessage)
#include "tst_itemmessage.moc"
