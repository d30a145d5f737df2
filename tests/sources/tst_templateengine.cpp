/*
 * Expands template strings against a small in-memory service and compares the text, and in some
 * tests the list of files, with expected values. A table function supplies rows of input and
 * result, and the test function paired with it runs once per row. Apart from the last test, which
 * calls the file list helper directly, each run builds its own TemplateService, changes the
 * records its rows read and then expands, so nothing carries over between rows. The rows also pin
 * the order of work: bracketed sections and their conditions first, then tags, with inserted
 * values left unscanned.
 */
#include "core/ItemFields.h"
#include "core/ItemInfo.h"
#include "core/Service.h"
#include "sources/TemplateEngine.h"

#include <QtTest>

#include <memory>

namespace {

// The outputs' default simple text.
const QString DefaultFormat = QStringLiteral(
    "[(<ZNT_NOW_ITEMTYPE>=Song)<ZNT_NOW_ITEMNAME> by <ZNT_NOW_ARTISTS>...<ZNT_NOW_NOTES>]"
    "[(<ZNT_NOW_ITEMTYPE>!=Song)<ZNT_NOW_ITEMNAME>]"
    "[(<ZNT_COMING_ARTISTS>!=)(Coming soon, <ZNT_COMING_ARTISTS>)]");

// The service of the worked examples: the current item a song with one
// picture, the coming-soon artists "New Act", presenter "Ann Lee"; next and
// previous items "Next n" and "Prev n".
class TemplateService {
public:
    // Fills every slot the tests read. A test that needs other values overwrites them on its own
    // fixture afterwards, before it expands.
    TemplateService() {
        service.PresenterFullName = QStringLiteral("Ann Lee");
        service.NoPictureFileName = QStringLiteral("none.gif");
        clsZNTItemInfo current;
        // Type 7 is the one the templates see as Song, so the conditions of the default format
        // depend on it.
        current.ItemType = 7;
        current.ItemName = QStringLiteral("Blue Sky");
        current.Artists = QStringLiteral("The Band");
        // A Windows path on purpose: the tests expect the bare name bluesky.jpg in the text and
        // this full path in the file list.
        current.AddPictureFile(QStringLiteral("C:\\Pics\\bluesky.jpg"));
        setCurrent(current);
        clsZNTItemInfo coming;
        coming.Artists = QStringLiteral("New Act");
        service.SetComingSoonItem(coming);
        // Slots count from 1, and each name carries its slot number, so an expanded name shows
        // which slot was read. The slot number rows need 50 to be filled and 51 to be out of
        // range.
        for (int n = 1; n <= clsZNTService::NUMBER_OF_ITEM_SLOTS; ++n) {
            clsZNTItemInfo next;
            next.ItemName = QStringLiteral("Next %1").arg(n);
            service.SetNextItem(n, next);
            clsZNTItemInfo previous;
            previous.ItemName = QStringLiteral("Prev %1").arg(n);
            service.SetPreviousItem(n, previous);
        }
    }

    // Replaces the current item without moving it into the previous slots.
    void setCurrent(const clsZNTItemInfo& item) { *service.CurrentItem() = item; }
    // Hands out the service's own record, so a change made through it shows in the next expand().
    clsZNTItemInfo& current() { return *service.CurrentItem(); }

    // Expands with the arguments most rows need as defaults. Pass files to see which paths were
    // added; entries already in that list stay part of the comparison.
    QString expand(const QString& format, QStringList* files = nullptr, bool urlEncode = false,
                   const QString& simpleText = QString()) {
        // ExpandTemplate takes a list by reference, so a call without one gets this throwaway
        // list, which must outlive the call.
        QStringList ownFiles;
        return ExpandTemplate(format, service, simpleText, files ? *files : ownFiles, urlEncode);
    }

    // Public so that tests can set slots and presenter or show fields directly.
    clsZNTService service;
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first to
// fill the table for its namesake. Because Q_OBJECT stands in a .cpp file, the moc output has to
// be included at the end.
class TestTemplateEngine : public QObject {
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void edgeCases_data();
    void edgeCases();
    void malformedTemplates_data();
    void malformedTemplates();
    void slotNumbers_data();
    void slotNumbers();
    void conditions_data();
    void conditions();
    void specialConditions_data();
    void specialConditions();
    void filesList_data();
    void filesList();
    void callerEntriesKept();
    void urlEncodedValues_data();
    void urlEncodedValues();
    void simpleText_data();
    void simpleText();
    void specialTags_data();
    void specialTags();
    void everyTextFieldReadsLikeTheRecord();
    void addUniqueFileToList_data();
    void addUniqueFileToList();
};

// Whole templates as a user might write them, each combining several rules. The column names and
// types must match the QFETCH calls of the test.
void TestTemplateEngine::workedExamples_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("urlEncode");
    QTest::addColumn<QString>("comingArtists");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("files");

    // The item is a Song, so the first section stays and the second goes. Notes are empty and add
    // nothing after the dots. In the third section the first ) ends the condition, so the later
    // parentheses are plain text.
    QTest::newRow("default simple text")
        << DefaultFormat << false << "New Act"
        << "Blue Sky by The Band...(Coming soon, New Act)" << QStringList();
    // With no coming artists, != against an empty value fails and the whole section vanishes, its
    // fixed words included.
    QTest::newRow("default, nothing coming") << DefaultFormat << false << ""
                                             << "Blue Sky by The Band..." << QStringList();
    // Encoding touches the inserted values and not the template's own ?, & and =. The picture tag
    // writes the file name, while the list receives the full path.
    QTest::newRow("query string")
        << "?a=<ZNT_NOW_ARTISTS>&t=<ZNT_NOW_ITEMNAME>&p=<ZNT_NOW_PICTUREFILENAME>" << true
        << "New Act"
        << "?a=The+Band&t=Blue+Sky&p=bluesky.jpg" << QStringList{"C:\\Pics\\bluesky.jpg"};
    // The section is trimmed as a whole, so the blank after the dash is lost and the dash meets
    // the item name: "The Band -" and "Blue Sky".
    QTest::newRow("section trimmed")
        << "[(<ZNT_NOW_ARTISTS>!=)<ZNT_NOW_ARTISTS> - ]<ZNT_NOW_ITEMNAME>" << false << "New Act"
        << "The Band -Blue Sky" << QStringList();
    QTest::newRow("presenter")
        << "[(<ZNT_SPECIAL_PRESENTERFULLNAME>!=)With <ZNT_SPECIAL_PRESENTERFULLNAME>]" << false
        << "New Act"
        << "With Ann Lee" << QStringList();
    // Three different outcomes: doubled [[ or << stays as text, an unknown slot leaves the tag's
    // name without its angle brackets, and an unknown field of a known slot gives nothing.
    QTest::newRow("not constructs")
        << "[[Live]] <<ZNT_NOW_ITEMNAME> <ZNT_LATER_ITEMNAME> <ZNT_NOW_NOSUCHFIELD>." << false
        << "New Act"
        << "[[Live]] <<ZNT_NOW_ITEMNAME> ZNT_LATER_ITEMNAME ." << QStringList();
    // The JINGLE condition fails for a song, and a tag without > runs to the end of the template.
    QTest::newRow("tag to the end")
        << "[(<ZNT_NOW_ITEMTYPE>=JINGLE)Jingle]Now: <ZNT_NOW_ITEMNAME" << false << "New Act"
        << "Now: Blue Sky" << QStringList();
}

// Checks text and files from one call, so both come from the same expansion.
void TestTemplateEngine::workedExamples() {
    QFETCH(QString, format);
    QFETCH(bool, urlEncode);
    QFETCH(QString, comingArtists);
    QFETCH(QString, expected);
    QFETCH(QStringList, files);
    TemplateService fixture;
    // Replaces the artists set by the constructor; an empty string makes the coming-soon section
    // drop out.
    fixture.service.ComingSoonItem()->Artists = comingArtists;
    // Starts empty, so the comparison below sees exactly the paths this expansion added.
    QStringList added;
    QCOMPARE(fixture.expand(format, &added, urlEncode), expected);
    QCOMPARE(added, files);
}

// Single rules in isolation, mostly well-formed input at the border between construct and plain
// text.
void TestTemplateEngine::edgeCases_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no constructs") << "plain text (x) > y ] z"
                                   << "plain text (x) > y ] z";
    QTest::newRow("empty section") << "a[]b"
                                   << "ab";
    QTest::newRow("blank section") << "a[   ]b"
                                   << "ab";
    QTest::newRow("word section") << "[text]"
                                  << "text";
    // Only the ends of a section are trimmed; the blank between a and b stays.
    QTest::newRow("inner blank kept") << "[ a b ]"
                                      << "a b";
    // Trimming removes spaces alone, so a general whitespace trim such as QString::trimmed() would
    // break this row.
    QTest::newRow("tab is no blank") << "[\ta\t]"
                                     << "\ta\t";
    // A simple text tag cannot be tested, so the parentheses are not a condition. They stay as
    // text, and the tag itself expands to the empty simple text.
    QTest::newRow("condition on simple text keeps all") << "[(<ZNT_SIMPLETEXT>=x)y]"
                                                        << "(=x)y";
    // An unknown slot is no condition either: the section is kept, and its tag later turns into
    // its bare name.
    QTest::newRow("condition on unknown slot keeps all")
        << "[(<ZNT_LATER_ARTISTS>=x)<ZNT_NOW_ITEMNAME>]"
        << "(ZNT_LATER_ARTISTS=x)Blue Sky";
    // Without an operator the condition means "differs from". The item code is empty and so
    // differs from ABC.
    QTest::newRow("missing operator is inequality") << "[(<ZNT_NOW_ITEMCODE>ABC)differs]"
                                                    << "differs";
    // Trimming happens while the condition is still in front, so blanks after its ) are inside the
    // text and survive.
    QTest::newRow("blanks after ) stay") << "[(<ZNT_NOW_ITEMNAME>!=)  x]"
                                         << "  x";
    QTest::newRow("kept section's tags expanded once") << "[<ZNT_NOW_ARTISTS>]"
                                                       << "The Band";
    // The test puts a tag and a section into the notes. They come out as written, so item data
    // cannot act as template code; just the outer blanks go.
    QTest::newRow("value is not scanned again") << "<ZNT_NOW_NOTES>"
                                                << "<ZNT_NOW_ITEMNAME> [x]";
    QTest::newRow("last [ stays") << "abc["
                                  << "abc[";
    QTest::newRow("last < stays") << "abc<"
                                  << "abc<";
    // Resolving the section first turns this into <ZNT_NOW_ITEMNAME>, which the tag pass then
    // reads. The other order would find no valid field.
    QTest::newRow("sections before tags") << "<ZNT_NOW_[ITEMNAME]>"
                                          << "Blue Sky";
    // The first two < pair up as text and the third opens the tag. With four, as in the next row,
    // two pairs form and no tag is left.
    QTest::newRow("three < then tag") << "<<<ZNT_NOW_ITEMNAME>"
                                      << "<<Blue Sky";
    QTest::newRow("four < then tag") << "<<<<ZNT_NOW_ITEMNAME>"
                                     << "<<<<ZNT_NOW_ITEMNAME>";
    // Skipping a << pair must not swallow more than the pair, or the second tag would be missed.
    QTest::newRow("skipped tag, next one read") << "<<ZNT_NOW_ITEMNAME><ZNT_NOW_ARTISTS>"
                                                << "<<ZNT_NOW_ITEMNAME>The Band";
    QTest::newRow("ZNT in lower case is text") << "<znt_NOW_ITEMNAME>"
                                               << "<znt_NOW_ITEMNAME>";
    // The value is far longer than its tag, so the output has to grow; the dot shows that writing
    // goes on correctly after it.
    QTest::newRow("long value outgrows the estimate")
        << "<ZNT_NOW_ALBUMNAME>." << QString(5000, QLatin1Char('a')) + ".";
    // These characters contain the byte 5B, 3C or 5A, the codes of [, < and Z, in one half or
    // both. A search that compares bytes instead of whole UTF-16 units would stop at them. The
    // real section and tag between them must still work.
    QTest::newRow("characters sharing a byte with [, < or Z")
        << QStringLiteral("\u5b5b\u5a5a\u3c5a[\u5a3c]\u5a00<ZNT_NOW_ITEMNAME>\u5b00")
        << QStringLiteral("\u5b5b\u5a5a\u3c5a\u5a3c\u5a00Blue Sky\u5b00");
    QTest::newRow("tag name trimmed") << "<ZNT_NOW_ITEMNAME   >"
                                      << "Blue Sky";
    QTest::newRow("item field any case") << "<ZNT_NOW_itemName>"
                                         << "Blue Sky";
    // The type is written as a word and not as the stored number 7.
    QTest::newRow("item type word") << "<ZNT_NOW_ITEMTYPE>"
                                    << "Song";
}

// Uses one set of altered fields for all rows; only the rows that read notes or album name notice
// them.
void TestTemplateEngine::edgeCases() {
    QFETCH(QString, format);
    QFETCH(QString, expected);
    TemplateService fixture;
    // Blanks outside and constructs inside, so one value covers both trimming and the rule against
    // scanning again.
    fixture.current().Notes = QStringLiteral("  <ZNT_NOW_ITEMNAME> [x]  ");
    fixture.current().AlbumName = QString(5000, QLatin1Char('a'));
    QCOMPARE(fixture.expand(format), expected);
}

// Broken or extreme input must still give a defined text. Each row fixes what is kept and what is
// dropped.
void TestTemplateEngine::malformedTemplates_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lone [") << "["
                            << "[";
    // A [ without ] opens a section that reaches to the end, so the bracket itself disappears. A [
    // as the very last character stays, as in the row above.
    QTest::newRow("[ without ]") << "x[abc"
                                 << "xabc";
    QTest::newRow("[ and blanks") << "x[   "
                                  << "x";
    QTest::newRow("lone ]") << "]"
                            << "]";
    QTest::newRow("[[") << "[["
                        << "[[";
    // The first two brackets pair up as text and the third opens the section [a].
    QTest::newRow("[[[ opens at the third") << "[[[a]"
                                            << "[[a";
    QTest::newRow("lone <") << "<"
                            << "<";
    // The name has no slot word, so it is treated like an unknown slot and loses only its angle
    // bracket.
    QTest::newRow("bare ZNT") << "<ZNT"
                              << "ZNT";
    QTest::newRow("ZNT with >") << "<ZNT>"
                                << "ZNT";
    QTest::newRow("ZNT_ with >") << "<ZNT_>"
                                 << "ZNT_";
    QTest::newRow("slot without field") << "<ZNT_NOW>"
                                        << "";
    QTest::newRow("unterminated tag") << "a <ZNT_NOW_ITEMNAME"
                                      << "a Blue Sky";
    // The tag inside is not closed, so no condition is recognised. The section text stays, and the
    // tag pass then expands the open tag.
    QTest::newRow("unterminated condition tag") << "[(<ZNT_NOW_ITEMNAME"
                                                << "(Blue Sky";
    QTest::newRow("bare condition") << "[(<ZNT"
                                    << "(ZNT";
    // With no ) the rest of the section is the value to compare. "The Band" is not empty, so the
    // condition fails and everything goes.
    QTest::newRow("condition without value, =") << "[(<ZNT_NOW_ARTISTS>="
                                                << "";
    // Here the condition holds. As no ) marks where it ends, the whole text is kept, condition
    // included, and its tag is expanded.
    QTest::newRow("condition without value, !=") << "[(<ZNT_NOW_ARTISTS>!="
                                                 << "(The Band!=";
    // Song equals Song, so again everything is kept: "(" then the type word, then "=Song".
    QTest::newRow("condition without )") << "[(<ZNT_NOW_ITEMTYPE>=Song"
                                         << "(Song=Song";
    // The value to compare runs to the end of the template, "Song x <ZNT_NOW_ITEMNAME", which is
    // not the item's type.
    QTest::newRow("condition without ) or ]") << "[(<ZNT_NOW_ITEMTYPE>=Song x <ZNT_NOW_ITEMNAME"
                                              << "";
    QTest::newRow("condition outside a section") << "(<ZNT_NOW_ITEMNAME>)"
                                                 << "(Blue Sky)";
    QTest::newRow("special without element") << "[(<ZNT_SPECIAL>=x)y]"
                                             << "";
    // A number too large for an integer must count as out of range and not wrap round to a valid
    // slot.
    QTest::newRow("huge slot number") << "<ZNT_NEXT99999999999999_ITEMNAME>"
                                      << "ZNT_NEXT99999999999999_ITEMNAME";
    // A picture number beyond the item's pictures gives the service's substitute file name.
    QTest::newRow("huge picture number") << "<ZNT_NOW_PICTUREFILENAME_99999999999>"
                                         << "none.gif";
    // 5000 brackets form 2500 pairs of text. The odd count in the next row leaves one at the very
    // end, which stays too.
    QTest::newRow("many [") << QString(5000, QLatin1Char('[')) << QString(5000, QLatin1Char('['));
    QTest::newRow("many [ odd") << QString(5001, QLatin1Char('['))
                                << QString(5001, QLatin1Char('['));
    QTest::newRow("many <") << QString(5000, QLatin1Char('<')) << QString(5000, QLatin1Char('<'));
    // After the << pair the third < opens a tag that reaches to the end. Its name is unknown, so
    // it is written back without that one <.
    QTest::newRow("many ZNT tags unterminated")
        << QString(3, QLatin1Char('<')) + QStringLiteral("ZNT<ZNT<ZNT") << "<<ZNT<ZNT<ZNT";
}

// Uses the fixture unchanged, so the expected texts rest on the constructor's values alone.
void TestTemplateEngine::malformedTemplates() {
    QFETCH(QString, format);
    QFETCH(QString, expected);
    TemplateService fixture;
    QCOMPARE(fixture.expand(format), expected);
}

// Shows how the word after ZNT_ picks a slot: its first letters choose the kind, and what follows
// may give a number.
void TestTemplateEngine::slotNumbers_data() {
    QTest::addColumn<QString>("slotWord");
    QTest::addColumn<QString>("expected");

    QTest::newRow("NOW") << "NOW"
                         << "Blue Sky";
    QTest::newRow("NOWADAYS: three letters count") << "NOWADAYS"
                                                   << "Blue Sky";
    QTest::newRow("NEXT") << "NEXT"
                          << "Next 1";
    // Three letters are enough to choose the kind, and a missing number means slot 1.
    QTest::newRow("NEX") << "NEX"
                         << "Next 1";
    // Zero, and the negative number further down, are raised to slot 1, while a number above 50
    // makes the slot unknown.
    QTest::newRow("NEXT0") << "NEXT0"
                           << "Next 1";
    QTest::newRow("NEXT1") << "NEXT1"
                           << "Next 1";
    QTest::newRow("NEXT2") << "NEXT2"
                           << "Next 2";
    QTest::newRow("NEXT50") << "NEXT50"
                            << "Next 50";
    QTest::newRow("NEXT51") << "NEXT51"
                            << "ZNT_NEXT51_ITEMNAME";
    QTest::newRow("NEXT-3") << "NEXT-3"
                            << "Next 1";
    // The number is read as a decimal and rounded, so 2.6 gives slot 3.
    QTest::newRow("NEXT2.6 rounds") << "NEXT2.6"
                                    << "Next 3";
    QTest::newRow("NEXTX") << "NEXTX"
                           << "Next 1";
    // Reading stops at the first character that is no part of a number, so 7B counts as 7.
    QTest::newRow("NEXT7B") << "NEXT7B"
                            << "Next 7";
    QTest::newRow("PREV2") << "PREV2"
                           << "Prev 2";
    QTest::newRow("PREVIOUS") << "PREVIOUS"
                              << "Prev 1";
    // The number is looked for after the first four letters. "IOUS2" does not begin with one, so
    // this is slot 1 and not 2.
    QTest::newRow("PREVIOUS2") << "PREVIOUS2"
                               << "Prev 1";
    QTest::newRow("PREV50") << "PREV50"
                            << "Prev 50";
    QTest::newRow("PREV51") << "PREV51"
                            << "ZNT_PREV51_ITEMNAME";
    QTest::newRow("COMING") << "COMING"
                            << "Coming";
    QTest::newRow("COMINGSOON") << "COMINGSOON"
                                << "Coming";
    // Slot words are case-sensitive, unlike the field names that follow them.
    QTest::newRow("lower case") << "now"
                                << "ZNT_now_ITEMNAME";
    QTest::newRow("unknown") << "LATER"
                             << "ZNT_LATER_ITEMNAME";
    // The simple text and special words must match in full, whereas the item slots accept longer
    // words.
    QTest::newRow("SIM word not whole") << "SIMPLE"
                                        << "ZNT_SIMPLE_ITEMNAME";
    QTest::newRow("SPE word not whole") << "SPECIALS"
                                        << "ZNT_SPECIALS_ITEMNAME";
}

void TestTemplateEngine::slotNumbers() {
    QFETCH(QString, slotWord);
    QFETCH(QString, expected);
    TemplateService fixture;
    // The fixture's coming-soon item has no name, so the COMING rows need one to be told apart
    // from an empty result.
    fixture.service.ComingSoonItem()->ItemName = QStringLiteral("Coming");
    QCOMPARE(fixture.expand("<ZNT_" + slotWord + "_ITEMNAME>"), expected);
}

// The template's value is upper-cased before the comparison, the item's value is not. Item types
// are the exception: each type accepts a set of words in any case.
void TestTemplateEngine::conditions_data() {
    QTest::addColumn<int>("itemType");
    QTest::addColumn<QString>("artists");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("holds");

    QTest::newRow("song = SONG") << 7 << ""
                                 << "<ZNT_NOW_ITEMTYPE>=SONG" << true;
    QTest::newRow("song = track") << 7 << ""
                                  << "<ZNT_NOW_ITEMTYPE>=track" << true;
    // Several words stand for one type; these rows fix the sets, so a change to the type names
    // shows up here.
    QTest::newRow("song = VoxLine") << 7 << ""
                                    << "<ZNT_NOW_ITEMTYPE>=VoxLine" << true;
    QTest::newRow("song, field any case") << 7 << ""
                                          << "<ZNT_NOW_itemtype>=song" << true;
    QTest::newRow("song != song") << 7 << ""
                                  << "<ZNT_NOW_ITEMTYPE>!=song" << false;
    QTest::newRow("advert = AD") << 4 << ""
                                 << "<ZNT_NOW_ITEMTYPE>=AD" << true;
    QTest::newRow("advert = SpotSet") << 4 << ""
                                      << "<ZNT_NOW_ITEMTYPE>=SpotSet" << true;
    QTest::newRow("type 14 is no advert") << 14 << ""
                                          << "<ZNT_NOW_ITEMTYPE>=Advert" << false;
    QTest::newRow("jingle = ID") << 3 << ""
                                 << "<ZNT_NOW_ITEMTYPE>=id" << true;
    QTest::newRow("jingle = RCart") << 3 << ""
                                    << "<ZNT_NOW_ITEMTYPE>=RCart" << true;
    QTest::newRow("cart = cart") << 2 << ""
                                 << "<ZNT_NOW_ITEMTYPE>=cart" << true;
    QTest::newRow("voice = link") << 9 << ""
                                  << "<ZNT_NOW_ITEMTYPE>=Link" << true;
    QTest::newRow("voice = VCustom") << 9 << ""
                                     << "<ZNT_NOW_ITEMTYPE>=VCustom" << true;
    QTest::newRow("voice is not Speech") << 9 << ""
                                         << "<ZNT_NOW_ITEMTYPE>=Speech" << false;
    // Type 0 matches both Speech and an empty value, while type 9 in the row above does not match
    // Speech.
    QTest::newRow("no type = Speech") << 0 << ""
                                      << "<ZNT_NOW_ITEMTYPE>=Speech" << true;
    QTest::newRow("no type = empty") << 0 << ""
                                     << "<ZNT_NOW_ITEMTYPE>=" << true;
    QTest::newRow("blanks around the value") << 7 << ""
                                             << "<ZNT_NOW_ITEMTYPE>=  song  " << true;
    // "Abba" becomes "ABBA" and equals the stored text.
    QTest::newRow("upper-case value equal") << 7 << "ABBA"
                                            << "<ZNT_NOW_ARTISTS>=Abba" << true;
    // "Abba" from the template becomes "ABBA", but the stored "Abba" stays as it is, so a value
    // with lower-case letters cannot be matched by =.
    QTest::newRow("mixed-case value never equal") << 7 << "Abba"
                                                  << "<ZNT_NOW_ARTISTS>=Abba" << false;
    QTest::newRow("not empty, filled") << 7 << "x"
                                       << "<ZNT_NOW_ARTISTS>!=" << true;
    QTest::newRow("not empty, empty") << 7 << ""
                                      << "<ZNT_NOW_ARTISTS>!=" << false;
    QTest::newRow("empty, empty") << 7 << ""
                                  << "<ZNT_NOW_ARTISTS>=" << true;
    QTest::newRow("value not trimmed") << 7 << " X"
                                       << "<ZNT_NOW_ARTISTS>=X" << false;
    QTest::newRow("no operator, differs") << 7 << "x"
                                          << "<ZNT_NOW_ARTISTS>Y" << true;
    QTest::newRow("no operator, same") << 7 << "Y"
                                       << "<ZNT_NOW_ARTISTS>Y" << false;
    QTest::newRow("value upper-cased beyond ASCII")
        << 7 << "STRASSE" << QStringLiteral("<ZNT_NOW_ARTISTS>=stra\u00dfe") << true;
    // The dotless i upper-cases to a plain I, so the field name is recognised as ITEMTYPE.
    QTest::newRow("item type field upper-cased beyond ASCII")
        << 7 << "" << QStringLiteral("<ZNT_NOW_\u0131temtype>=song") << true;
    QTest::newRow("unknown field is empty") << 7 << ""
                                            << "<ZNT_NOW_NOSUCH>=" << true;
    // The value becomes "NEXT 3" and the slot holds "Next 3". Slot 4 in the next row matches
    // because the test stores its name in capitals.
    QTest::newRow("next slot, mixed-case name") << 7 << ""
                                                << "<ZNT_NEXT3_ITEMNAME>=Next 3" << false;
    QTest::newRow("next slot, upper-case name") << 7 << ""
                                                << "<ZNT_NEXT4_ITEMNAME>=next 4" << true;
}

// Sets type and artists per row, then lets the presence of "yes" tell whether the condition held.
void TestTemplateEngine::conditions() {
    QFETCH(int, itemType);
    QFETCH(QString, artists);
    QFETCH(QString, condition);
    QFETCH(bool, holds);
    TemplateService fixture;
    fixture.current().ItemType = itemType;
    fixture.current().Artists = artists;
    fixture.service.NextItem(4)->ItemName = QStringLiteral("NEXT 4");
    // The outer < and > are plain text, since no ZNT follows the <. They show that the text around
    // a section survives whether it is kept or dropped.
    QCOMPARE(fixture.expand("<[(" + condition + ")yes]>"), holds ? "<yes>" : "<>");
}

// Conditions on service-wide values. The template's value is upper-cased here as well, so s1
// matches the stored S1.
void TestTemplateEngine::specialConditions_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("holds");

    QTest::newRow("presenter filled") << "<ZNT_SPECIAL_PRESENTERFULLNAME>!=" << true;
    QTest::newRow("element any case") << "<ZNT_SPECIAL_presenterFullName>!=" << true;
    // The fixture leaves this reference unset, so = with nothing after it holds.
    QTest::newRow("reference empty") << "<ZNT_SPECIAL_PRESENTERREFERENCE>=" << true;
    QTest::newRow("show reference") << "<ZNT_SPECIAL_SHOWREFERENCE>=s1" << true;
    QTest::newRow("show title upper-case value") << "<ZNT_SPECIAL_SHOWTITLE>=breakfast" << true;
    QTest::newRow("presenter mixed case never equal")
        << "<ZNT_SPECIAL_PRESENTERFULLNAME>=Ann Lee" << false;
    // The service name works as a tag but not in a condition: both operators fail, so the section
    // is dropped either way.
    QTest::newRow("other element fails, =") << "<ZNT_SPECIAL_SERVICENAME>=" << false;
    QTest::newRow("other element fails, !=") << "<ZNT_SPECIAL_SERVICENAME>!=" << false;
}

void TestTemplateEngine::specialConditions() {
    QFETCH(QString, condition);
    QFETCH(bool, holds);
    TemplateService fixture;
    // Stored in capitals because the upper-cased template value could not equal anything else.
    fixture.service.ShowReference = QStringLiteral("S1");
    fixture.service.ShowTitle = QStringLiteral("BREAKFAST");
    QCOMPARE(fixture.expand("[(" + condition + ")yes]"), holds ? "yes" : "");
}

// Which paths an expansion reports. Replacing an item tag adds that item's additional files, and a
// picture tag then adds the picture's path behind them.
void TestTemplateEngine::filesList_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("files");

    const QString picture = QStringLiteral("C:\\Pics\\bluesky.jpg");
    const QStringList additional{"/data/a.txt", "/data/b.txt"};
    // The item has one picture, so the substitute name is written and no picture path is added;
    // the additional files still are.
    QTest::newRow("second picture missing") << "<ZNT_NOW_PICTUREFILENAME_2>"
                                            << "none.gif" << additional;
    QTest::newRow("picture 0 is the first") << "<ZNT_NOW_PICTUREFILENAME_0>"
                                            << "bluesky.jpg" << additional + QStringList{picture};
    // The picture tag is recognised in capitals only. In lower case it is read as an ordinary
    // field, which gives the full path as text and adds no picture.
    QTest::newRow("picture field in lower case is the element")
        << "<ZNT_NOW_picturefilename>" << picture << additional;
    QTest::newRow("two tags, files once") << "<ZNT_NOW_ITEMNAME><ZNT_NOW_ARTISTS>"
                                          << "Blue SkyThe Band" << additional;
    // Evaluating a condition adds no files, and the dropped section leaves no tag to expand.
    QTest::newRow("condition reads no files") << "[(<ZNT_NOW_ITEMNAME>=x)y]"
                                              << "" << QStringList();
    QTest::newRow("picture twice, once in the list")
        << "<ZNT_NOW_PICTUREFILENAME> <ZNT_NOW_PICTUREFILENAME_1>"
        << "bluesky.jpg bluesky.jpg" << additional + QStringList{picture};
    QTest::newRow("unknown slot reads no files") << "<ZNT_LATER_ITEMNAME>"
                                                 << "ZNT_LATER_ITEMNAME" << QStringList();
    // The file name keeps its blanks, unlike other values, because trimming would name a different
    // file. Slot 1 has no additional files, so the picture is alone.
    QTest::newRow("picture not trimmed") << "<ZNT_NEXT1_PICTUREFILENAME>"
                                         << " spaced.jpg " << QStringList{"/x/ spaced.jpg "};
}

// The additional files are set for all rows, so a row expecting an empty list proves that none
// were picked up.
void TestTemplateEngine::filesList() {
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QFETCH(QStringList, files);
    TemplateService fixture;
    fixture.current().AddAdditionalFile(QStringLiteral("/data/a.txt"));
    fixture.current().AddAdditionalFile(QStringLiteral("/data/b.txt"));
    fixture.service.NextItem(1)->AddPictureFile(QStringLiteral("/x/ spaced.jpg "));
    QStringList added;
    QCOMPARE(fixture.expand(format, &added), expected);
    QCOMPARE(added, files);
}

// Files already in the caller's list are neither removed nor repeated.
void TestTemplateEngine::callerEntriesKept() {
    TemplateService fixture;
    // The first entry is the fixture's picture path in other letter case. It counts as the same
    // file, so nothing is added and the caller's spelling stays.
    QStringList files{"c:\\PICS\\BlueSky.JPG", "/other"};
    QCOMPARE(fixture.expand("<ZNT_NOW_PICTUREFILENAME>", &files), QStringLiteral("bluesky.jpg"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(files, (QStringList{"c:\\PICS\\BlueSky.JPG", "/other"}));
}

void TestTemplateEngine::urlEncodedValues_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // The value is trimmed to nothing before encoding, so no + appears.
    QTest::newRow("one space") << " "
                               << "?";
    QTest::newRow("inner blank") << "a b"
                                 << "?a+b";
    QTest::newRow("percent") << "50%"
                             << "?50%25";
    // Trimming comes first. Encoding first would turn the outer blanks into + signs that no trim
    // removes.
    QTest::newRow("trimmed first") << "  x&y "
                                   << "?x%26y";
    // The accented letter becomes the single byte E9 and not the two bytes of UTF-8, C3 A9.
    QTest::newRow("code page byte") << QStringLiteral("caf\u00e9") << "?caf%E9";
}

void TestTemplateEngine::urlEncodedValues() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    TemplateService fixture;
    fixture.current().ItemName = value;
    // The leading ? is template text and must come through unencoded.
    QCOMPARE(fixture.expand("?<ZNT_NOW_ITEMNAME>", nullptr, true), expected);
}

// The simple text is a template of its own, expanded where its tag stands.
void TestTemplateEngine::simpleText_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("simpleText");
    QTest::addColumn<bool>("urlEncode");
    QTest::addColumn<QString>("expected");

    QTest::newRow("expanded") << "[<ZNT_SIMPLETEXT>]"
                              << "<ZNT_NOW_ITEMNAME>!" << false << "Blue Sky!";
    QTest::newRow("sections of the simple text") << "<ZNT_SIMPLETEXT>" << DefaultFormat << false
                                                 << "Blue Sky by The Band...(Coming soon, New Act)";
    // Inside the simple text its own tag gives nothing, which keeps the expansion from calling
    // itself without end.
    QTest::newRow("nothing inside itself") << "<ZNT_SIMPLETEXT>"
                                           << "a<ZNT_SIMPLETEXT>b" << false << "ab";
    // The flag reaches the values inside the simple text, but its own blank and = stay as they
    // are.
    QTest::newRow("encoded values, own text kept")
        << "<ZNT_SIMPLETEXT>"
        << "a b=<ZNT_NOW_ITEMNAME>" << true << "a b=Blue+Sky";
    QTest::newRow("simple text not trimmed") << "x<ZNT_SIMPLETEXT>x"
                                             << " s " << false << "x s x";
    QTest::newRow("longer word is unknown") << "<ZNT_SIMPLETEXTS>"
                                            << "s" << false << "ZNT_SIMPLETEXTS";
}

void TestTemplateEngine::simpleText() {
    QFETCH(QString, format);
    QFETCH(QString, simpleText);
    QFETCH(bool, urlEncode);
    QFETCH(QString, expected);
    TemplateService fixture;
    // QString shares its data until one copy is written to, so this keeps the old text if the
    // expansion alters its argument.
    const QString unchanged = simpleText;
    QCOMPARE(fixture.expand(format, nullptr, urlEncode, simpleText), expected);
    QCOMPARE(simpleText, unchanged);
}

// Service-wide values used as tags. Unlike an unknown item field, an unknown element writes a
// visible message.
void TestTemplateEngine::specialTags_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("urlEncode");
    QTest::addColumn<QString>("expected");

    QTest::newRow("element") << "<ZNT_SPECIAL_SHOWTITLE>" << false << "Late Show";
    QTest::newRow("element trimmed and encoded")
        << "<ZNT_SPECIAL_SHOWTITLE>" << true << "Late+Show";
    QTest::newRow("service name") << "<ZNT_SPECIAL_SERVICENAME>" << false << "Radio";
    // Everything after SPECIAL_ is the element name, so it is not split again at the next
    // underscore.
    QTest::newRow("underscores belong to the element")
        << "<ZNT_SPECIAL_NO_SUCH>" << false << "Unknown tag NO_SUCH";
    QTest::newRow("no element") << "<ZNT_SPECIAL>" << false << "Unknown tag ZNT_SPECIAL";
}

void TestTemplateEngine::specialTags() {
    QFETCH(QString, format);
    QFETCH(bool, urlEncode);
    QFETCH(QString, expected);
    TemplateService fixture;
    // The outer blanks let the rows show that the value is trimmed, and trimmed before it is
    // encoded.
    fixture.service.ShowTitle = QStringLiteral("  Late Show ");
    fixture.service.ServiceName = QStringLiteral("Radio");
    QCOMPARE(fixture.expand(format, nullptr, urlEncode), expected);
}

// Tags read text fields straight from the record: each must give what the
// record's own element lookup gives, in every letter case.
void TestTemplateEngine::everyTextFieldReadsLikeTheRecord() {
    TemplateService fixture;
    clsZNTItemInfo& item = fixture.current();
    // Writes through each member pointer and gives every field a text of its own, so reading the
    // wrong field cannot pass unnoticed.
    for (const ItemTextField& text : ItemTextFields())
        item.*text.field = QStringLiteral("value of ") + QLatin1String(text.name);
    for (const ItemTextField& text : ItemTextFields()) {
        const QString name = QLatin1String(text.name);
        // Upper case is the usual way to write a tag, the table's own spelling the other; both
        // must reach the same field.
        for (const QString& written : {name, name.toUpper()}) {
            const QString expected = item.GetElementByName(written, true);
            QCOMPARE(fixture.expand("<ZNT_NOW_" + written + ">"), expected);
            // The condition upper-cases its value but not the field's, so it holds only if the
            // text has no lower-case letters. A text such as "value of x" therefore gives an empty
            // result.
            QCOMPARE(fixture.expand("[(<ZNT_NOW_" + written + ">=" + expected + ")y]"),
                     expected == expected.toUpper() ? "y" : "");
        }
    }
    // Names outside ASCII go through the record's lookup.
    QCOMPARE(fixture.expand(QStringLiteral("<ZNT_NOW_ART\u0130STS>")),
             item.GetElementByName(QStringLiteral("ART\u0130STS"), true));
}

// The flag selects what counts as a duplicate: the full path, or the file name alone. Both ignore
// letter case.
void TestTemplateEngine::addUniqueFileToList_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("compareFullPath");
    QTest::addColumn<QStringList>("expected");

    const QStringList one{"C:\\Pics\\A.jpg"};
    QTest::newRow("empty list") << QStringList() << "/x/a.jpg" << true << QStringList{"/x/a.jpg"};
    QTest::newRow("same path other case") << one << "c:\\pics\\a.JPG" << true << one;
    QTest::newRow("same name other folder, full path")
        << one << "D:\\a.jpg" << true << QStringList{"C:\\Pics\\A.jpg", "D:\\a.jpg"};
    // The name is found behind either kind of slash, so A.jpg and a.jpg match although the folders
    // differ.
    QTest::newRow("same name other folder, name only") << one << "/else/a.jpg" << false << one;
    QTest::newRow("other name, name only")
        << one << "C:\\Pics\\B.jpg" << false << QStringList{"C:\\Pics\\A.jpg", "C:\\Pics\\B.jpg"};
    // A new path goes to the end and the list is not sorted.
    QTest::newRow("appended last")
        << QStringList{"b", "a"} << "c" << true << QStringList{"b", "a", "c"};
}

void TestTemplateEngine::addUniqueFileToList() {
    QFETCH(QStringList, files);
    QFETCH(QString, path);
    QFETCH(bool, compareFullPath);
    QFETCH(QStringList, expected);
    // Changes the list in place, so the fetched copy is both input and result.
    AddUniqueFileToList(files, path, compareFullPath);
    QCOMPARE(files, expected);
}

// Supplies main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestTemplateEngine)
#include "tst_templateengine.moc"
