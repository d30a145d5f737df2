/*
 * Checks how a record turns its fields into text by element name, keeps its two file lists, copies
 * itself and compares itself with another record. Most tests start from filledRecord(), whose
 * known contents give the expected values, or from a blank record with one or two fields set. Qt
 * Test runs each function ending in _data first and then calls its partner once per row, so the
 * tables hold the cases and the partner holds the checks. The default locale is shared by the
 * whole run: dates and decimal separators are expected in British form, so a test that switches it
 * must switch it back.
 */
#include "core/ItemInfo.h"

#include <QLocale>
#include <QtTest>

#include <functional>

namespace {

// Every text field holds its own name, so a wrong field shows at once.
clsZNTItemInfo filledRecord() {
    clsZNTItemInfo r;
    r.CartDescription1 = "CartDescription1";
    r.CartDescription2 = "CartDescription2";
    r.CartDescription3 = "CartDescription3";
    r.CartArtistsHREF = "CartArtistsHREF";
    r.CartNumber = 1234;
    // Fractions such as .5 and .25 are exact in binary, so the expected texts "183.5", "200.25"
    // and "36245.25" depend on no rounding.
    r.CartItemLength = 183.5f;
    r.ItemName = "ItemName";
    r.ItemHREF = "ItemHREF";
    r.TitleID = "TitleID";
    r.AlbumName = "AlbumName";
    r.ItemReference = "ItemReference";
    r.SchedulerReference = "SchedulerReference";
    r.ItemCode = "ItemCode";
    r.ItemStartDate = 40162; // 2009-12-15
    // Seconds since midnight: 10 * 3600 + 4 * 60 + 5.25 = 36245.25, which the date-time elements
    // print as 10:04:05.
    r.ItemStartTime = 36245.25f;
    r.Artist1Name = "Artist1Name";
    r.Artist2Name = "Artist2Name";
    r.Artist3Name = "Artist3Name";
    r.Artists = "Artists";
    r.Artist1HREF = "Artist1HREF";
    r.Artist2HREF = "Artist2HREF";
    r.Artist3HREF = "Artist3HREF";
    r.CustomField1 = "CustomField1";
    r.CustomField2 = "CustomField2";
    r.CustomField3 = "CustomField3";
    r.OnlineStoreReference = "OnlineStoreReference";
    r.PictureHREF = "PictureHREF";
    // A type that has a word: unresolved it reads "7", resolved it reads "Song".
    r.ItemType = 7;
    r.CopyrightProductTitle = "CopyrightProductTitle";
    r.CopyrightMusicTitle = "CopyrightMusicTitle";
    r.CopyrightRecordLabel = "CopyrightRecordLabel";
    r.CopyrightRecordNumber = "CopyrightRecordNumber";
    r.CopyrightComposer = "CopyrightComposer";
    r.CopyrightPerformer = "CopyrightPerformer";
    r.CopyrightPublisher = "CopyrightPublisher";
    r.CopyrightCode = "CopyrightCode";
    r.CopyrightTotalDuration = 200.25f;
    // Eight digits on purpose. Number elements keep seven significant digits, so this one reads
    // back as "12345680", while the float itself holds 12345678 exactly.
    r.CopyrightMusicDuration = 12345678.0f;
    r.Notes = "Notes";
    r.NotesRTF = "NotesRTF";
    r.WebNotes = "WebNotes";
    r.RDSNotes = "RDSNotes";
    r.DABNotes = "DABNotes";
    r.DABNotesRTF = "DABNotesRTF";
    r.ItemIndexNumber = -3;
    // The capital O matters: one entry of fieldChanges() replaces this path with "/pics/one.jpg",
    // which would be no change at all if the path were already in lower case.
    r.AddPictureFile("/pics/One.jpg");
    r.AddPictureFile("/pics/two.jpg");
    r.AddAdditionalFile("/files/a.txt");
    return r;
}

// Pairs a label with an edit that makes a filled record differ from an untouched one in a single
// place.
struct FieldChange {
    // Becomes the row name in the test output. Only the pointer is kept, so it must refer to text
    // that outlives the table, such as a string literal.
    const char* field;
    // Edits the record in place. The edit must really alter the value filledRecord() sets,
    // otherwise the comparison rightly reports no difference and the test fails.
    std::function<void(clsZNTItemInfo&)> change;
};

// One change per field (and list) that IsSame must notice.
const std::vector<FieldChange>& fieldChanges() {
    using R = clsZNTItemInfo;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and an index means the same entry in the data function and in the test. Start date and
    // time have no entry because each change must be noticed with timing switched off too, and
    // IsSame then passes over them; isSameTiming covers them. The list entries replace an existing
    // position instead of adding one, since extra entries in the other record go unnoticed.
    static const std::vector<FieldChange> changes = {
        {"CartDescription1", [](R& r) { r.CartDescription1 += "x"; }},
        {"CartDescription2", [](R& r) { r.CartDescription2 += "x"; }},
        {"CartDescription3", [](R& r) { r.CartDescription3 += "x"; }},
        {"CartArtistsHREF", [](R& r) { r.CartArtistsHREF += "x"; }},
        {"CartNumber", [](R& r) { r.CartNumber += 1; }},
        {"CartItemLength", [](R& r) { r.CartItemLength += 0.25f; }},
        {"ItemName", [](R& r) { r.ItemName += "x"; }},
        {"ItemName letter case", [](R& r) { r.ItemName = r.ItemName.toUpper(); }},
        {"ItemHREF", [](R& r) { r.ItemHREF += "x"; }},
        {"TitleID", [](R& r) { r.TitleID += "x"; }},
        {"AlbumName", [](R& r) { r.AlbumName += "x"; }},
        {"ItemReference", [](R& r) { r.ItemReference += "x"; }},
        {"SchedulerReference", [](R& r) { r.SchedulerReference += "x"; }},
        {"ItemCode", [](R& r) { r.ItemCode += "x"; }},
        {"Artist1Name", [](R& r) { r.Artist1Name += "x"; }},
        {"Artist2Name", [](R& r) { r.Artist2Name += "x"; }},
        {"Artist3Name", [](R& r) { r.Artist3Name += "x"; }},
        {"Artists", [](R& r) { r.Artists += "x"; }},
        {"Artist1HREF", [](R& r) { r.Artist1HREF += "x"; }},
        {"Artist2HREF", [](R& r) { r.Artist2HREF += "x"; }},
        {"Artist3HREF", [](R& r) { r.Artist3HREF += "x"; }},
        {"CustomField1", [](R& r) { r.CustomField1 += "x"; }},
        {"CustomField2", [](R& r) { r.CustomField2 += "x"; }},
        {"CustomField3", [](R& r) { r.CustomField3 += "x"; }},
        {"OnlineStoreReference", [](R& r) { r.OnlineStoreReference += "x"; }},
        {"PictureHREF", [](R& r) { r.PictureHREF += "x"; }},
        {"ItemType", [](R& r) { r.ItemType = 9; }},
        {"CopyrightProductTitle", [](R& r) { r.CopyrightProductTitle += "x"; }},
        {"CopyrightMusicTitle", [](R& r) { r.CopyrightMusicTitle += "x"; }},
        {"CopyrightRecordLabel", [](R& r) { r.CopyrightRecordLabel += "x"; }},
        {"CopyrightRecordNumber", [](R& r) { r.CopyrightRecordNumber += "x"; }},
        {"CopyrightComposer", [](R& r) { r.CopyrightComposer += "x"; }},
        {"CopyrightPerformer", [](R& r) { r.CopyrightPerformer += "x"; }},
        {"CopyrightPublisher", [](R& r) { r.CopyrightPublisher += "x"; }},
        {"CopyrightCode", [](R& r) { r.CopyrightCode += "x"; }},
        {"CopyrightTotalDuration", [](R& r) { r.CopyrightTotalDuration += 1; }},
        {"CopyrightMusicDuration", [](R& r) { r.CopyrightMusicDuration = 1; }},
        {"Notes", [](R& r) { r.Notes += "x"; }},
        {"NotesRTF", [](R& r) { r.NotesRTF += "x"; }},
        {"WebNotes", [](R& r) { r.WebNotes += "x"; }},
        {"RDSNotes", [](R& r) { r.RDSNotes += "x"; }},
        {"DABNotes", [](R& r) { r.DABNotes += "x"; }},
        {"DABNotesRTF", [](R& r) { r.DABNotesRTF += "x"; }},
        {"ItemIndexNumber", [](R& r) { r.ItemIndexNumber += 1; }},
        {"picture entry", [](R& r) { r.SetPictureFileName(2, "/pics/other.jpg"); }},
        {"picture letter case", [](R& r) { r.SetPictureFileName(1, "/pics/one.jpg"); }},
        {"additional file entry", [](R& r) { r.SetAdditionalFile(1, "/files/b.txt"); }},
    };
    return changes;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them one after another. Apart
// from the default locale they share no state, because each test builds its own records.
class ItemInfoTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The British locale gives day/month/year dates and a decimal
    // point, so the expected texts do not depend on the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Runs once after the last test and leaves the neutral C locale as the default.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    // What a record gives before anything is set: numbers read "0", texts are empty, and type 0
    // has no word when resolved. Start date 0 is day 0, 30/12/1899. The date-time elements spell
    // that day out, but the plain date element shows a value without a whole day as a time, hence
    // "00:00:00".
    void newRecordElements_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("resolve");
        QTest::addColumn<QString>("value");
        QTest::newRow("numberpictures") << "numberpictures" << false << "0";
        QTest::newRow("cartnumber") << "cartnumber" << false << "0";
        QTest::newRow("itemtype") << "itemtype" << false << "0";
        QTest::newRow("itemtype resolved") << "itemtype" << true << "";
        QTest::newRow("artists") << "artists" << false << "";
        QTest::newRow("cartitemlength") << "cartitemlength" << false << "0";
        QTest::newRow("itemstartdate") << "itemstartdate" << false << "00:00:00";
        QTest::newRow("itemstartdatetime") << "itemstartdatetime" << false << "30/12/1899 00:00:00";
        QTest::newRow("itemstartdatetimexml")
            << "itemstartdatetimexml" << false << "1899-12-30T00:00:00";
        QTest::newRow("picturefilename") << "picturefilename" << false << "";
    }
    void newRecordElements() {
        QFETCH(QString, name);
        QFETCH(bool, resolve);
        QFETCH(QString, value);
        QCOMPARE(clsZNTItemInfo().GetElementByName(name, resolve), value);
    }

    // Every name of the vocabulary, in lower and upper case.
    void everyElementName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Names whose element is the text field of the same name. The spelling must match
        // filledRecord() exactly, because the name also serves as the expected value.
        const QStringList textFields = {"Artist1HREF",
                                        "Artist1Name",
                                        "Artist2HREF",
                                        "Artist2Name",
                                        "Artist3HREF",
                                        "Artist3Name",
                                        "Artists",
                                        "CartArtistsHREF",
                                        "CopyrightComposer",
                                        "CopyrightCode",
                                        "CopyrightMusicTitle",
                                        "CopyrightPerformer",
                                        "CopyrightProductTitle",
                                        "CopyrightPublisher",
                                        "CopyrightRecordLabel",
                                        "CopyrightRecordNumber",
                                        "DABNotes",
                                        "DABNotesRTF",
                                        "ItemHREF",
                                        "ItemReference",
                                        "SchedulerReference",
                                        "ItemCode",
                                        "ItemName",
                                        "TitleID",
                                        "AlbumName",
                                        "Notes",
                                        "NotesRTF",
                                        "OnlineStoreReference",
                                        "CustomField1",
                                        "CustomField2",
                                        "CustomField3",
                                        "PictureHREF",
                                        "RDSNotes",
                                        "WebNotes",
                                        "CartDescription1",
                                        "CartDescription2",
                                        "CartDescription3"};
        std::vector<std::pair<QString, QString>> rows;
        for (const QString& field : textFields)
            rows.push_back({field, field});
        // Each description line answers to two further names: CartLine2 and CartDesc2 both return
        // the field CartDescription2.
        for (int line = 1; line <= 3; ++line) {
            const QString field = QStringLiteral("CartDescription%1").arg(line);
            rows.push_back({QStringLiteral("CartLine%1").arg(line), field});
            rows.push_back({QStringLiteral("CartDesc%1").arg(line), field});
        }
        rows.push_back({"CartNumber", "1234"});
        rows.push_back({"ItemIndexNumber", "-3"});
        rows.push_back({"NumberPictures", "2"});
        rows.push_back({"CartItemLength", "183.5"});
        rows.push_back({"CopyrightTotalDuration", "200.25"});
        // 12345678 cut to seven significant digits is 1.234568e7, written out without an exponent
        // as 12345680.
        rows.push_back({"CopyrightMusicDuration", "12345680"});
        rows.push_back({"ItemStartTime", "36245.25"});
        rows.push_back({"ItemStartDate", "15/12/2009"});
        rows.push_back({"ItemStartDateTime", "15/12/2009 10:04:05"});
        rows.push_back({"ItemStartDateTimeXML", "2009-12-15T10:04:05"});
        rows.push_back({"ItemType", "7"});
        // Without a number the element means the first picture.
        rows.push_back({"PictureFileName", "/pics/One.jpg"});
        // Three rows per name show that lookup ignores letter case. Only the name changes case;
        // the expected value keeps its spelling, so "ITEMNAME" must still return "ItemName". The
        // differing case also keeps the three row names distinct.
        for (const auto& [name, value] : rows) {
            QTest::addRow("%s", qPrintable(name.toLower())) << name.toLower() << value;
            QTest::addRow("%s", qPrintable(name.toUpper())) << name.toUpper() << value;
            QTest::addRow("%s", qPrintable(name)) << name << value;
        }
    }
    void everyElementName() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(filledRecord().GetElementByName(name, false), value);
    }

    // A name has to match in full apart from letter case: a blank inside or at the end is enough
    // to make it unknown. The record used does hold an additional file, so the empty result for
    // "additionalfile1" comes from the name and not from an empty list.
    void unknownElementNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("blank inside") << "item name";
        QTest::newRow("unknown") << "tempo";
        QTest::newRow("empty") << "";
        QTest::newRow("additional files have no element") << "additionalfile1";
        QTest::newRow("trailing blank") << "itemname ";
    }
    // An unknown name gives empty text, not an error. A null QString equals an empty one in this
    // comparison, so the test does not tell the two apart.
    void unknownElementNames() {
        QFETCH(QString, name);
        QCOMPARE(filledRecord().GetElementByName(name, true), QString());
    }

    // The rest of the name after "picturefilename" picks the position, counted from 1, with an
    // optional underscore and with blanks ignored. Nothing, zero or text that is no number picks
    // the first picture. Fractions round half to even: 2.5 becomes 2 and gives "p2", while 3.5
    // becomes 4, which lies beyond the three pictures and gives empty text. Negative and very
    // large numbers give empty text as well.
    void pictureElements_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("bare") << "picturefilename"
                              << "p1";
        QTest::newRow("zero") << "picturefilename0"
                              << "p1";
        QTest::newRow("one") << "picturefilename1"
                             << "p1";
        QTest::newRow("underscore one") << "picturefilename_1"
                                        << "p1";
        QTest::newRow("two") << "picturefilename2"
                             << "p2";
        QTest::newRow("underscore two") << "PictureFileName_2"
                                        << "p2";
        QTest::newRow("three") << "picturefilename_3"
                               << "p3";
        QTest::newRow("beyond the count") << "picturefilename4"
                                          << "";
        QTest::newRow("half rounds to even") << "picturefilename2.5"
                                             << "p2";
        QTest::newRow("3.5 rounds to 4") << "picturefilename3.5"
                                         << "";
        QTest::newRow("no number") << "picturefilenamex"
                                   << "p1";
        QTest::newRow("negative") << "picturefilename-2"
                                  << "";
        QTest::newRow("beyond 16 bits") << "picturefilename99999"
                                        << "";
        QTest::newRow("blanks ignored") << "picturefilename 2"
                                        << "p2";
    }
    // Three pictures are added so that position 3 is the last valid one and 4 the first beyond the
    // end.
    void pictureElements() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        clsZNTItemInfo r;
        QVERIFY(r.AddPictureFile("p1"));
        QVERIFY(r.AddPictureFile("p2"));
        QVERIFY(r.AddPictureFile("p3"));
        QCOMPARE(r.GetElementByName(name, false), value);
    }

    // Types 12, 13 and 14 share the words of 2, 3 and 4. A type without a word, such as 5 or -1,
    // resolves to empty text rather than to its number.
    void itemTypeWords_data() {
        QTest::addColumn<qint32>("type");
        QTest::addColumn<QString>("word");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("2") << 2 << "Cart";
        QTest::newRow("3") << 3 << "Jingle";
        QTest::newRow("4") << 4 << "Advert";
        QTest::newRow("5") << 5 << "";
        QTest::newRow("7") << 7 << "Song";
        QTest::newRow("9") << 9 << "Speech";
        QTest::newRow("12") << 12 << "Cart";
        QTest::newRow("13") << 13 << "Jingle";
        QTest::newRow("14") << 14 << "Advert";
        QTest::newRow("-1") << -1 << "";
    }
    // Checks both readings of one value: the second argument chooses the word when true and the
    // plain number when false, so a type without a word can still be read.
    void itemTypeWords() {
        QFETCH(qint32, type);
        QFETCH(QString, word);
        clsZNTItemInfo r;
        r.ItemType = type;
        QCOMPARE(r.GetElementByName("itemtype", true), word);
        QCOMPARE(r.GetElementByName("ItemType", false), QString::number(type));
    }

    // Floats are written with up to seven significant digits, without trailing zeros, digit
    // grouping or exponent. That hides binary noise: 0.1f is slightly more than 0.1 but reads
    // "0.1". Leading zeros do not count as digits, so 0.000012345678 becomes 0.00001234568.
    // Not-a-number gives empty text.
    void shortNumbers_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 183.0f << "183";
        QTest::newRow("half") << 183.5f << "183.5";
        QTest::newRow("quarter") << 36245.25f << "36245.25";
        QTest::newRow("tenth") << 0.1f << "0.1";
        QTest::newRow("negative") << -2.5f << "-2.5";
        QTest::newRow("seven digits") << 1234567.0f << "1234567";
        QTest::newRow("eight digits rounded") << 12345678.0f << "12345680";
        QTest::newRow("small") << 0.000012345678f << "0.00001234568";
        QTest::newRow("large, no exponent") << 1e20f << "100000000000000000000";
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "";
    }
    void shortNumbers() {
        QFETCH(float, value);
        QFETCH(QString, text);
        clsZNTItemInfo r;
        r.CartItemLength = value;
        QCOMPARE(r.GetElementByName("cartitemlength", false), text);
    }

    void shortNumbersUseTheLocaleSeparator() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        clsZNTItemInfo r;
        r.ItemStartTime = 36245.25f;
        const QString text = r.GetElementByName("itemstarttime", false);
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once
        // and the tests that follow would then run with German formats.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(text, QString("36245,25"));
    }

    // The three elements treat the date's fraction differently. The plain date element shows it as
    // a time of day: 40162.5 is 15/12/2009 12:00:00. The other two take the time from
    // ItemStartTime instead. Of these, the local form drops the fraction, while the XML form
    // rounds half to even. So 40163.5 with 60 seconds gives 16/12/2009 00:01:00 in one and,
    // rounded up to 40164, 2009-12-17T00:01:00 in the other.
    void startDates_data() {
        QTest::addColumn<double>("date");
        QTest::addColumn<float>("time");
        QTest::addColumn<QString>("startDate");
        QTest::addColumn<QString>("startDateTime");
        QTest::addColumn<QString>("xml");
        QTest::newRow("whole day") << 40162.0 << 36245.0f << "15/12/2009"
                                   << "15/12/2009 10:04:05"
                                   << "2009-12-15T10:04:05";
        QTest::newRow("date with a time of day") << 40162.5 << 0.0f << "15/12/2009 12:00:00"
                                                 << "15/12/2009 00:00:00"
                                                 << "2009-12-15T00:00:00";
        QTest::newRow("xml rounds the date half to even")
            << 40163.5 << 60.0f << "16/12/2009 12:00:00"
            << "16/12/2009 00:01:00"
            << "2009-12-17T00:01:00";
        QTest::newRow("time only on day 0") << 0.25 << 0.0f << "06:00:00"
                                            << "30/12/1899 00:00:00"
                                            << "1899-12-30T00:00:00";
    }
    void startDates() {
        QFETCH(double, date);
        QFETCH(float, time);
        QFETCH(QString, startDate);
        QFETCH(QString, startDateTime);
        QFETCH(QString, xml);
        clsZNTItemInfo r;
        r.ItemStartDate = date;
        r.ItemStartTime = time;
        QCOMPARE(r.GetElementByName("itemstartdate", false), startDate);
        QCOMPARE(r.GetElementByName("itemstartdatetime", false), startDateTime);
        QCOMPARE(r.GetElementByName("itemstartdatetimexml", false), xml);
    }

    // A path that differs from a stored one only in letter case counts as a duplicate: it is not
    // added, and the spelling stored first stays. For pictures the return value tells whether the
    // path was added.
    void addingIgnoresLetterCase() {
        clsZNTItemInfo r;
        QVERIFY(r.AddPictureFile("/Pics/A.jpg"));
        QVERIFY(!r.AddPictureFile("/pics/a.JPG"));
        // QCOMPARE needs both sides to have the same type, hence the qint16 around the expected
        // counts.
        QCOMPARE(r.NumberPictures(), qint16(1));
        QCOMPARE(r.PictureFileName(1), QString("/Pics/A.jpg"));
        r.AddAdditionalFile("/F/x");
        r.AddAdditionalFile("/f/X");
        r.AddAdditionalFile("/f/y");
        QCOMPARE(r.NumberAdditionalFiles(), qint16(2));
        QCOMPARE(r.AdditionalFile(1), QString("/F/x"));
        QCOMPARE(r.AdditionalFile(2), QString("/f/y"));
    }

    // Positions count from 1, so 0 is already outside. With two pictures and one additional file,
    // each index here lies outside both lists.
    void positionsOutsideTheListsAreIgnored_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("above the count") << 3;
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("far above") << 70000;
    }
    // Setting at such a position neither extends a list nor touches an existing entry, and reading
    // there gives empty text. The final checks would show a write that landed on a neighbour.
    void positionsOutsideTheListsAreIgnored() {
        QFETCH(int, index);
        clsZNTItemInfo r;
        r.AddPictureFile("p1");
        r.AddPictureFile("p2");
        r.AddAdditionalFile("f1");
        r.SetPictureFileName(index, "new");
        r.SetAdditionalFile(index, "new");
        QCOMPARE(r.NumberPictures(), qint16(2));
        QCOMPARE(r.NumberAdditionalFiles(), qint16(1));
        QCOMPARE(r.PictureFileName(index), QString());
        QCOMPARE(r.AdditionalFile(index), QString());
        QCOMPARE(r.PictureFileName(1), QString("p1"));
        QCOMPARE(r.PictureFileName(2), QString("p2"));
        QCOMPARE(r.AdditionalFile(1), QString("f1"));
    }

    // A setter stores the text exactly as given, capitals included.
    void settersReplaceUnchanged() {
        clsZNTItemInfo r;
        r.AddPictureFile("p1");
        r.SetPictureFileName(1, "P-One");
        QCOMPARE(r.PictureFileName(1), QString("P-One"));
        r.AddAdditionalFile("f1");
        r.SetAdditionalFile(1, "F-One");
        QCOMPARE(r.AdditionalFile(1), QString("F-One"));
    }

    void copyIsIndependentAndTheSame() {
        const clsZNTItemInfo original = filledRecord();
        const ItemInfoPtr copy = original.Copy();
        // Compared in both directions because IsSame walks only the lists of the record it is
        // called on; one direction alone would miss extra entries in the other record.
        QVERIFY(copy->IsSame(&original, true));
        QVERIFY(copy->IsSame(&original, false));
        QVERIFY(original.IsSame(copy.get(), true));
        // Checked directly, since IsSame accepts start times up to a second apart and rounds the
        // date, so it would not show a small loss in copying.
        QCOMPARE(copy->ItemStartDate, original.ItemStartDate);
        QCOMPARE(copy->ItemStartTime, original.ItemStartTime);
        QCOMPARE(copy->NumberPictures(), qint16(2));
        QCOMPARE(copy->PictureFileName(2), QString("/pics/two.jpg"));
        QCOMPARE(copy->AdditionalFile(1), QString("/files/a.txt"));

        // Changing a text, a list's length and a list entry in the copy shows that none of them is
        // shared with the original.
        copy->ItemName = "changed";
        copy->AddPictureFile("/pics/three.jpg");
        copy->SetAdditionalFile(1, "/files/changed.txt");
        QCOMPARE(original.ItemName, QString("ItemName"));
        QCOMPARE(original.NumberPictures(), qint16(2));
        QCOMPARE(original.AdditionalFile(1), QString("/files/a.txt"));
    }

    void copyMergesEntriesThatDifferInCaseOnly() {
        clsZNTItemInfo r;
        r.AddPictureFile("/p/a");
        r.AddPictureFile("/p/b");
        r.AddPictureFile("/p/c");
        // Setters do not look for duplicates, so this is how a list comes to hold "/p/a" and
        // "/P/A" together. Copying keeps the first of such a pair: three pictures become two.
        // Likewise the additional files "Y" and "y" become the single entry "Y".
        r.SetPictureFileName(3, "/P/A");
        r.AddAdditionalFile("x");
        r.AddAdditionalFile("y");
        r.SetAdditionalFile(1, "Y");
        const auto copy = r.Copy();
        QCOMPARE(copy->NumberPictures(), qint16(2));
        QCOMPARE(copy->PictureFileName(1), QString("/p/a"));
        QCOMPARE(copy->PictureFileName(2), QString("/p/b"));
        QCOMPARE(copy->NumberAdditionalFiles(), qint16(1));
        QCOMPARE(copy->AdditionalFile(1), QString("Y"));
    }

    // A null pointer is allowed and counts as different.
    void isSameWithNone() { QVERIFY(!filledRecord().IsSame(nullptr, false)); }

    // Rows carry an index into fieldChanges() instead of the entry itself; a plain int needs no
    // registration as a test data type.
    void isSameNoticesEveryField_data() {
        QTest::addColumn<int>("change");
        for (int i = 0; i < int(fieldChanges().size()); ++i)
            QTest::addRow("%s", fieldChanges()[i].field) << i;
    }
    void isSameNoticesEveryField() {
        QFETCH(int, change);
        const clsZNTItemInfo mine = filledRecord();
        clsZNTItemInfo other = filledRecord();
        // Proves that the two records start out equal, so the differences found below can only
        // come from the one change.
        QVERIFY(mine.IsSame(&other, true));
        fieldChanges()[change].change(other);
        QVERIFY(!mine.IsSame(&other, false));
        QVERIFY(!mine.IsSame(&other, true));
    }

    // With timing on, date and time are compared as one moment, with the date rounded half to even
    // and a gap of up to and including one second allowed. 86399.5 on day 40162 and 0.3 on day
    // 40163 are 0.8 seconds apart and so the same. 40162.5 rounds to 40162 and matches it, but
    // 40163.5 rounds to 40164, a full day after 40163.
    void isSameTiming_data() {
        QTest::addColumn<double>("myDate");
        QTest::addColumn<float>("myTime");
        QTest::addColumn<double>("theirDate");
        QTest::addColumn<float>("theirTime");
        QTest::addColumn<bool>("sameWithTiming");
        QTest::newRow("0.9 s apart") << 40162.0 << 36000.0f << 40162.0 << 36000.9f << true;
        QTest::newRow("1.5 s apart") << 40162.0 << 36000.0f << 40162.0 << 36001.5f << false;
        QTest::newRow("1.5 s apart the other way")
            << 40162.0 << 36001.5f << 40162.0 << 36000.0f << false;
        QTest::newRow("exactly 1 s") << 40162.0 << 36000.0f << 40162.0 << 36001.0f << true;
        QTest::newRow("across midnight") << 40162.0 << 86399.5f << 40163.0 << 0.3f << true;
        QTest::newRow("a day apart") << 40162.0 << 100.0f << 40163.0 << 100.0f << false;
        QTest::newRow("date fraction rounds away")
            << 40162.0 << 100.0f << 40162.4 << 100.0f << true;
        QTest::newRow("date half rounds to even") << 40162.0 << 100.0f << 40162.5 << 100.0f << true;
        QTest::newRow("odd date half rounds up") << 40163.0 << 100.0f << 40163.5 << 100.0f << false;
    }
    void isSameTiming() {
        QFETCH(double, myDate);
        QFETCH(float, myTime);
        QFETCH(double, theirDate);
        QFETCH(float, theirTime);
        QFETCH(bool, sameWithTiming);
        clsZNTItemInfo mine = filledRecord();
        clsZNTItemInfo theirs = filledRecord();
        mine.ItemStartDate = myDate;
        mine.ItemStartTime = myTime;
        theirs.ItemStartDate = theirDate;
        theirs.ItemStartTime = theirTime;
        QCOMPARE(mine.IsSame(&theirs, true), sameWithTiming);
        // With timing off the same pair must match in every row, even a day apart, which shows
        // that nothing but the timing differed.
        QVERIFY(mine.IsSame(&theirs, false));
    }

    // The comparison is not symmetric. The shorter record finds each of its own entries in the
    // longer one and reports the same; the longer one has a third picture and a second file with
    // no counterpart and reports a difference. Callers that need equal lists must ask both ways or
    // compare the counts too.
    void isSameWalksThisRecordsListsOnly() {
        const clsZNTItemInfo mine = filledRecord();
        clsZNTItemInfo longer = filledRecord();
        longer.AddPictureFile("/pics/three.jpg");
        longer.AddAdditionalFile("/files/b.txt");
        QVERIFY(mine.IsSame(&longer, false));
        QVERIFY(!longer.IsSame(&mine, false));
    }
};

// Supplies a main() that runs the class with a QCoreApplication, so no display is needed. Since
// the Q_OBJECT class is declared in a source file, the generated moc code has to be included after
// it.
QTEST_GUILESS_MAIN(ItemInfoTest)
#include "tst_iteminfo.moc"
