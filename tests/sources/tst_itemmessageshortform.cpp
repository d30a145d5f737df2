// The short key form of the item messages, against a fake service window.
#include "ItemMessageFixture.h"
#include "core/TextHelpers.h"

// Each message is short text parsed through an ItemMessageFixture of the test's own, while the
// PlayoutFixture beneath it is shared. The rows name just the fields that matter to them, as
// "Field=value" texts.
class TestItemMessageShortForm : public QObject {
    Q_OBJECT

private slots:
    // Built once before the first test and dropped after the last; the tests pass on its raw
    // pointer, so it has to outlive every ItemMessageFixture.
    void initTestCase() { m_playout = std::make_unique<PlayoutFixture>(); }
    void cleanupTestCase() { m_playout.reset(); }
    void shortForm_data();
    void shortForm();
    void startDateAndTimeKeepTheRecordsWhenNotAboveZero_data();
    void startDateAndTimeKeepTheRecordsWhenNotAboveZero();
    void nestedSerialisationPassKeysWin();
    void customFieldsOverrideTheCartsItemData();

private:
    std::unique_ptr<PlayoutFixture> m_playout;
};

namespace {

// The blank at the end closes the version value. Without it the first key of the message put
// behind it would run into the number.
const QString Version = QStringLiteral("SerVer=3.005011 ");

} // namespace

void TestItemMessageShortForm::shortForm_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("title and artists") << "ITitle=Song AName1=Ann AName2=Bob"
                                       << QStringList{"ItemName=Song", "Artist1Name=Ann",
                                                      "Artist2Name=Bob", "Artists=Ann and Bob"};
    // With neither IDesc2 nor AName2 given, IDesc1 fills both the name and the second artist;
    // "Guest" from IDesc3 must not turn up there.
    QTest::newRow("type 2: second artist from the first line, not the third")
        << "IType=2 IDesc1=Title IDesc3=Guest"
        << QStringList{"ItemName=Title", "Artist1Name=", "Artist2Name=Title"};
    // Here IDesc2 becomes the first artist, and AName2 takes precedence over the fallback to
    // IDesc1 seen in the row above.
    QTest::newRow("type 2 with a second artist")
        << "IType=2 IDesc1=Title IDesc2=First IDesc3=Guest AName2=Bob"
        << QStringList{"ItemName=Title", "Artist1Name=First", "Artist2Name=Bob"};
    // The same key lands elsewhere for type 7: IDesc1 leaves ItemName empty, where type 2 would
    // fill it.
    QTest::newRow("song: first line is the second artist, not the name")
        << "IType=7 IDesc1=Title" << QStringList{"ItemName=", "Artist2Name=Title"};
    // AName3 stands before AName1 in the text, yet "Cy" must survive. The outcome may not depend
    // on the order of the keys: the third name has to be in place after the first has been set.
    QTest::newRow("first artist empties the others")
        << "AName3=Cy AName1=Ann"
        << QStringList{"Artist1Name=Ann", "Artist3Name=Cy", "Artists=Ann and Cy"};
    QTest::newRow("references") << "IRef=r SchRef=s"
                                << QStringList{"ItemReference=r", "SchedulerReference=s"};
    // The number is rounded, not cut off: 7.6 gives 8, where truncation would give 7.
    QTest::newRow("type number") << "IType=7.6" << QStringList{"ItemType=8"};
    QTest::newRow("type words are not read") << "IType=advert" << QStringList{"ItemType=0"};
    QTest::newRow("type negative") << "IType=-4" << QStringList{"ItemType=0"};
    QTest::newRow("index always 1") << "ItemIndexNumber=5" << QStringList{"ItemIndexNumber=1"};
    // Expected values are texts, so their form counts too: the date is written with six decimals,
    // the time is not.
    QTest::newRow("start date") << "IDt=40000" << QStringList{"ItemStartDate=40000.000000"};
    QTest::newRow("start time") << "EstStTm=36000.5" << QStringList{"ItemStartTime=36000.5"};
    QTest::newRow("no default date or time")
        << "ITitle=x" << QStringList{"ItemStartDate=0.000000", "ItemStartTime=0"};

    QTest::newRow("notes") << "StNotes=S DNotes=D WNotes=W RNotes=R OStRef=O"
                           << QStringList{"Notes=S",
                                          "NotesRTF=" + ItemMessageFixture::RichFormOf("S"),
                                          "DABNotes=D",
                                          "DABNotesRTF=" + ItemMessageFixture::RichFormOf("D"),
                                          "WebNotes=W",
                                          "RDSNotes=R",
                                          "OnlineStoreReference=O"};
    // "Maybe" counts as no value for three of the notes, but RDSNotes keeps the word as it is.
    QTest::newRow("notes Maybe") << "StNotes=Maybe DNotes=Maybe WNotes=Maybe RNotes=Maybe"
                                 << QStringList{
                                        "Notes=", "DABNotes=", "WebNotes=", "RDSNotes=Maybe"};
    // The unnumbered key comes first, then the numbers up to 50, so d.jpg under 51 is left out.
    // B.JPG under 2 is dropped as a repeat of b.jpg, since letter case is ignored.
    QTest::newRow("pictures")
        << "PicFName=a.jpg PicFName1=b.jpg PicFName50=c.jpg PicFName51=d.jpg PicFName2=B.JPG"
        << QStringList{"Pictures=a.jpg|b.jpg|c.jpg"};
    QTest::newRow("custom fields")
        << "CField1=1 CField2=2 CField3=3"
        << QStringList{"CustomField1=1", "CustomField2=2", "CustomField3=3"};
    QTest::newRow("music rights")
        << "Composer=c CCode=cc CMDur=12.5 CTDur=20 MTitle=mt Performer=p PTitle=pt "
           "Publisher=pu RecLabel=rl RecNo=rn"
        << QStringList{"CopyrightComposer=c",         "CopyrightCode=cc",
                       "CopyrightMusicDuration=12.5", "CopyrightTotalDuration=20",
                       "CopyrightMusicTitle=mt",      "CopyrightPerformer=p",
                       "CopyrightProductTitle=pt",    "CopyrightPublisher=pu",
                       "CopyrightRecordLabel=rl",     "CopyrightRecordNumber=rn"};
    QTest::newRow("long keys ignored")
        << "ItemName=L Artist1Name=A Notes=N CartLine1=C TitleID=t"
        << QStringList{"ItemName=", "Artist1Name=", "Notes=", "CartDescription1=", "TitleID="};
    // The long key CartNumber=3 must not step in when HDRef gives no usable cart.
    QTest::newRow("no cart at or below 0")
        << "HDRef=-2 CartNumber=3" << QStringList{"CartNumber=0", "CartItemLength=0"};
}

void TestItemMessageShortForm::shortForm() {
    QFETCH(QString, message);
    QFETCH(QStringList, fields);
    ItemMessageFixture f(m_playout.get());
    const ItemInfoPtr item = f.Parse(Version + message);
    CompareFields(*item, fields);
}

// No row offers a usable start: absent, zero, negative, unreadable, or present only inside the
// nested text. All must therefore lead to the same results below.
void TestItemMessageShortForm::startDateAndTimeKeepTheRecordsWhenNotAboveZero_data() {
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << "";
    QTest::newRow("zero") << "IDt=0 EstStTm=0";
    QTest::newRow("negative") << "IDt=-1 EstStTm=-1";
    QTest::newRow("no number") << "IDt=x EstStTm=y";
    QTest::newRow("only in the nested text") << "HDItem.Serialisation=\"IDt=40000\"";
}

void TestItemMessageShortForm::startDateAndTimeKeepTheRecordsWhenNotAboveZero() {
    QFETCH(QString, message);
    ItemMessageFixture f(m_playout.get());
    clsZNTItemInfo held;
    held.ItemName = QStringLiteral("Held");
    // Values other than the defaults, so that a kept start can be told from one reset to 0.
    held.ItemStartDate = 45000.5;
    held.ItemStartTime = 12.f;
    f.window.ServiceInfo().SetComingSoonItem(held);

    // Without Promote the held record plays no part, and the start stays at 0 although a coming
    // item is set.
    ItemInfoPtr fresh = f.Parse(Version + message);
    QCOMPARE(fresh->ItemStartDate, 0.0);
    QCOMPARE(fresh->ItemStartTime, 0.f);

    ItemInfoPtr promoted;
    f.Parse(QStringLiteral("Promote=COMING ") + Version + message, promoted);
    QCOMPARE(promoted->ItemStartDate, 45000.5);
    QCOMPARE(promoted->ItemStartTime, 12.f);
    // The name shows that the promoted item really was filled from the held record, not merely
    // given a matching start.
    QCOMPARE(promoted->ItemName, QStringLiteral("Held"));
}

void TestItemMessageShortForm::nestedSerialisationPassKeysWin() {
    ItemMessageFixture f(m_playout.get());
    const QString nested = QStringLiteral("CField1=Inner StNotes=\"In notes\" PicFName=i.jpg");
    // This text has quotes of its own, so it is encoded before it goes between the outer quotes; a
    // bare quote would end the outer value at StNotes.
    const ItemInfoPtr item =
        f.Parse(Version +
                QStringLiteral("CField1=Outer CField2=Two StNotes=Out PicFName=o.jpg "
                               "HDItem.Serialisation=\"") +
                EncodeSpecialCodes(nested) + QLatin1Char('"'));
    // A nested key replaces the outer one, and CField2, missing from the nested text, keeps its
    // outer value. Pictures add up instead, outer before nested.
    CompareFields(*item, {"CustomField1=Inner", "CustomField2=Two", "Notes=In notes",
                          "Pictures=o.jpg|i.jpg"});
}

void TestItemMessageShortForm::customFieldsOverrideTheCartsItemData() {
    ItemMessageFixture f(m_playout.get());
    // The cart file has to exist before Parse, which looks it up through HDRef=3; the number is
    // padded to five digits in the file name.
    PlayoutFixture::WriteFile(f.playout.carts(QStringLiteral("CST00003.INF")),
                              "[Other]\r\nCustomField1=Cart1\r\nCustomField2=Cart2\r\n"
                              "CustomField3=Cart3\r\n");
    const ItemInfoPtr item =
        f.Parse(Version + QStringLiteral("HDRef=3 CField1=Message CField3=Outer "
                                         "HDItem.Serialisation=CField3=Nested"));
    // Three layers, the later one winning: Cart1 gives way to Message, Cart2 stays because no key
    // names it, and Cart3 gives way to Outer and then to Nested.
    CompareFields(*item, {"CartNumber=3", "CustomField1=Message", "CustomField2=Cart2",
                          "CustomField3=Nested"});
}

QTEST_GUILESS_MAIN(TestItemMessageShortForm)
#include "tst_itemmessageshortform.moc"
