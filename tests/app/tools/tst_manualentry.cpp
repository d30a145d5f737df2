// Manual item entry: the controller messages built from the boxes, copying a
// cart's details (its notes shown with their formatting), the notes sent as
// plain and rich text, and the window's buttons.
#include "../../playout/PlayoutFixture.h"
#include "../../sources/ItemMessageFixture.h"
#include "RichTextRuns.h"
#include "app/tools/CartBrowser.h"
#include "app/tools/ManualEntry.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/richtext/RtfCodec.h"
#include "platform/richtext/RtfDocument.h"
#include "platform/windows/RichTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// The formatted notes fixture as cart 3's notes file; gives its text.
QString useFormattedNotes(const PlayoutFixture& fixture) {
    // The raw bytes go to disk, and the returned text is the same bytes decoded from Windows-1252,
    // ready to compare with NotesRTF. An empty result means the file could not be opened or fully
    // written. Call this before a cart's details are copied, since the copy reads this file.
    const QByteArray bytes = FormattedNotesBytes();
    QFile notes(fixture.carts(QStringLiteral("CST00003.RTF")));
    if (!notes.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        notes.write(bytes) != bytes.size())
        return QString();
    return Cp1252::decode(bytes);
}

} // namespace

// The early tests call the message builders with plain ManualEntryFields, the next ones copy
// details from the fixture's carts, and the rest drive the window, which gathers its boxes through
// Fields() and hands each message to the UpdateForm callback. Tests that read carts call
// useFixtureWall() before they touch any cart.
class TestManualEntry : public QObject {
    Q_OBJECT

private slots:
    void itemMessage_data();
    void itemMessage();
    void titlesSurviveTheItemParser_data();
    void titlesSurviveTheItemParser();
    void presenterAndShowMessages_data();
    void presenterAndShowMessages();
    void copyCartDetails_data();
    void copyCartDetails();
    void webNotesWinOverNotesFile();
    void updateSendsEachMessageInOrder();
    void okSendsAndClosesCancelSendsNothing();
    void dropOfAPanelCopiesItsCart();
    void copiedNotesShowTheirFormatting();
    void notesSentAsRichText_data();
    void notesSentAsRichText();
    void pastedRichTextKeepsWhatIsSent();
    void ctrlTabSwitchesTabs();
    void browseTakesTheChosenCart();
    void browseCancelledKeepsTheNumber();
    void closingWhileBrowsingWritesNothing();
};

void TestManualEntry::itemMessage_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("cart");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("artists");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("expected");
    // The test reads entries 0 to 2 without checking the length, so each row must supply three
    // artists, empty ones included.
    const QStringList none{QString(), QString(), QString()};
    // The two spaces after the command are expected: the promote rows have their Promote key
    // between them.
    QTest::newRow("all empty") << 0 << 0 << ""
                               << "" << none << ""
                               << "SET_CURRENT_ITEM  ItemType=Song";
    // The cart number goes out bare and the texts in quotes. Empty artists leave no key behind.
    QTest::newRow("example") << 0 << 0 << "1234"
                             << "Hello" << QStringList{"Bob", "", ""} << ""
                             << "SET_CURRENT_ITEM  ItemType=Song CartNumber=1234 "
                                "ItemName=\"Hello\" Artist1Name=\"Bob\"";
    // The choice picks the command and the type picks the ItemType word, each on its own: 1 and 1
    // give SET_NEXT_ITEM and Jingle.
    QTest::newRow("next jingle") << 1 << 1 << ""
                                 << "" << none << ""
                                 << "SET_NEXT_ITEM  ItemType=Jingle";
    QTest::newRow("previous advert") << 2 << 2 << ""
                                     << "" << none << ""
                                     << "SET_PREVIOUS_ITEM  ItemType=Advert";
    QTest::newRow("coming soon cart") << 3 << 3 << ""
                                      << "" << none << ""
                                      << "SET_COMINGSOON_ITEM  ItemType=Cart";
    // Choices 4 to 6 add a Promote key but still send the filled boxes. The third artist keeps its
    // number although the first two are empty.
    QTest::newRow("promote keeps fields")
        << 4 << 4 << "7"
        << "Name" << QStringList{"", "", "Third"} << ""
        << "SET_CURRENT_ITEM Promote=NEXT ItemType=VoiceCustom CartNumber=7 ItemName=\"Name\" "
           "Artist3Name=\"Third\"";
    QTest::newRow("promote coming to current") << 5 << 0 << ""
                                               << "" << none << ""
                                               << "SET_CURRENT_ITEM Promote=COMING ItemType=Song";
    QTest::newRow("promote coming to next") << 6 << 0 << ""
                                            << "" << none << ""
                                            << "SET_NEXT_ITEM Promote=COMING ItemType=Song";
    // The text is sent trimmed but otherwise as typed; its number, here 12, only decides whether
    // it is sent at all.
    QTest::newRow("cart text as typed") << 0 << 0 << " 12abc "
                                        << "" << none << ""
                                        << "SET_CURRENT_ITEM  ItemType=Song CartNumber=12abc";
    QTest::newRow("cart 0") << 0 << 0 << "0"
                            << "" << none << ""
                            << "SET_CURRENT_ITEM  ItemType=Song";
    // The number is rounded before it is tested for 0. So .4 becomes 0 and is left out, while 0.6
    // in the next row becomes 1 and goes out, still written as 0.6.
    QTest::newRow("cart .4 is 0") << 0 << 0 << ".4"
                                  << "" << none << ""
                                  << "SET_CURRENT_ITEM  ItemType=Song";
    QTest::newRow("cart 0.6 is 1") << 0 << 0 << "0.6"
                                   << "" << none << ""
                                   << "SET_CURRENT_ITEM  ItemType=Song CartNumber=0.6";
    QTest::newRow("cart letters") << 0 << 0 << "abc"
                                  << "" << none << ""
                                  << "SET_CURRENT_ITEM  ItemType=Song";
    // Blanks are trimmed before the test for empty, so a name of three spaces sends no ItemName.
    QTest::newRow("blank name and artists left out") << 0 << 0 << ""
                                                     << "   " << QStringList{"  ", "", " "} << ""
                                                     << "SET_CURRENT_ITEM  ItemType=Song";
    // A quote inside a value would end it early, so it travels as its hex code in braces: {22}.
    // The outer spaces and the tab are trimmed off first.
    QTest::newRow("name and artists escape-coded")
        << 0 << 0 << ""
        << " Say \"Hi\"\t " << QStringList{"A\"B", "", ""} << ""
        << "SET_CURRENT_ITEM  ItemType=Song ItemName=\"Say {22}Hi{22}\" Artist1Name=\"A{22}B\"";
    // One notes text goes out under four keys, with CR and LF as {0D}{0A}. The rich form is
    // trimmed too, but its braces pass through unchanged.
    QTest::newRow("notes encoded")
        << 0 << 0 << ""
        << "" << none << " One\r\n\"Two\"\t "
        << "SET_CURRENT_ITEM  ItemType=Song Notes=\"One{0D}{0A}{22}Two{22}\" "
           "NotesRTF=\"{rtf}\" WebNotes=\"One{0D}{0A}{22}Two{22}\" "
           "DABNotes=\"One{0D}{0A}{22}Two{22}\" RDSNotes=\"One{0D}{0A}{22}Two{22}\"";
}

void TestManualEntry::itemMessage() {
    QFETCH(int, choice);
    QFETCH(int, type);
    QFETCH(QString, cart);
    QFETCH(QString, name);
    QFETCH(QStringList, artists);
    QFETCH(QString, notes);
    QFETCH(QString, expected);
    ManualEntryFields fields;
    fields.UpdateChoice = choice;
    fields.ItemType = type;
    fields.CartNumber = cart;
    fields.ItemName = name;
    for (int i = 0; i < 3; ++i)
        fields.Artists[i] = artists[i];
    fields.NotesText = notes;
    // Each row gets this rich text, yet only the row with notes text expects a NotesRTF key:
    // without plain notes the rich form is not sent.
    fields.NotesRTF = QStringLiteral(" {rtf} ");
    QCOMPARE(BuildManualItemMessage(fields), expected);
}

// What the service window's parser makes of the item message: the title
// and artist as typed, and no key of their own.
void TestManualEntry::titlesSurviveTheItemParser_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("artist");
    // The inch mark goes out as 12{22} Remix and has to come back as a quote.
    QTest::newRow("inch mark") << "12\" Remix"
                               << "The \"Band\"";
    // Sent without coding, the leading quote would close the value, and Promote=NEXT and
    // ItemName=Other would be read as keys.
    QTest::newRow("a key in quotes") << "\" Promote=NEXT \""
                                     << "\" ItemName=Other";
}

void TestManualEntry::titlesSurviveTheItemParser() {
    QFETCH(QString, name);
    QFETCH(QString, artist);
    ItemMessageFixture parser;
    // A waiting next item gives a mistaken Promote=NEXT something to take, so a wrong promotion
    // would show up in the slot.
    clsZNTItemInfo next;
    next.ItemName = QStringLiteral("Waiting");
    parser.window.ServiceInfo().SetNextItem(1, next);
    ManualEntryFields fields;
    fields.ItemName = name;
    fields.Artists[0] = artist;
    const QString message = BuildManualItemMessage(fields);
    // The parser is given only what follows the command. One space is cut off with it; the second
    // stays in front of ItemType.
    const QString command = QStringLiteral("SET_CURRENT_ITEM ");
    QVERIFY(message.startsWith(command));

    const ItemInfoPtr item = parser.Parse(message.mid(command.size()));

    QCOMPARE(parser.lastResult, qint32(ItemMessageHasInformation));
    QCOMPARE(item->ItemName, name);
    QCOMPARE(item->Artist1Name, artist);
    // Nothing was promoted out of the next slot: a key written inside the
    // quoted title is part of the title.
    QVERIFY(parser.window.Calls.isEmpty());
    QCOMPARE(parser.window.ServiceInfo().NextItem(1)->ItemName, QStringLiteral("Waiting"));
}

void TestManualEntry::presenterAndShowMessages_data() {
    QTest::addColumn<QString>("presenter");
    QTest::addColumn<QString>("fullname");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("expected"); // after the item message
    // The reference decides whether a message is sent: a full name or a title on its own sends
    // nothing.
    QTest::newRow("none") << ""
                          << "Full Name"
                          << ""
                          << "A Title" << QStringList{};
    // With a reference present, an empty full name is still sent, as Fullname="".
    QTest::newRow("presenter only")
        << "P1"
        << ""
        << ""
        << "" << QStringList{"SET_PRESENTER  Presenter=\"P1\" Fullname=\"\""};
    // A single space counts as a reference and is kept, whereas a blank item name is dropped. The
    // tab becomes {09}, and the presenter goes before the show.
    QTest::newRow("both, encoded, blanks kept")
        << " "
        << "Jo \"J\""
        << "S\t1"
        << "Morning"
        << QStringList{"SET_PRESENTER  Presenter=\" \" Fullname=\"Jo {22}J{22}\"",
                       "SET_SHOW  Show=\"S{09}1\" Title=\"Morning\""};
}

void TestManualEntry::presenterAndShowMessages() {
    QFETCH(QString, presenter);
    QFETCH(QString, fullname);
    QFETCH(QString, show);
    QFETCH(QString, title);
    QFETCH(QStringList, expected);
    ManualEntryFields fields;
    fields.PresenterReference = presenter;
    fields.PresenterFullname = fullname;
    fields.ShowReference = show;
    fields.ShowTitle = title;
    QStringList messages = BuildManualEntryMessages(fields);
    // The item message comes first even when its boxes are blank; taking it off leaves just the
    // presenter and show messages to compare.
    QCOMPARE(messages.takeFirst(), QStringLiteral("SET_CURRENT_ITEM  ItemType=Song"));
    QCOMPARE(messages, expected);
}

void TestManualEntry::copyCartDetails_data() {
    QTest::addColumn<int>("cart");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("artist1");
    QTest::addColumn<QString>("artist2");
    QTest::addColumn<QString>("notes"); // "-": none found
    QTest::addColumn<bool>("rich");
    QTest::newRow("empty second line takes the third") << 1 << "Hello"
                                                       << "World"
                                                       << ""
                                                       << "-" << false;
    QTest::newRow("titles") << 2 << "No End Set"
                            << "Artist Two"
                            << ""
                            << "-" << false;
    // A rich-text notes file gives both the plain and the rich form, a plain-text one only the
    // plain form.
    QTest::newRow("rich-text notes") << 3 << "Cart Three Title"
                                     << "Cart Three Artist"
                                     << "Pop"
                                     << "Notes for cart three." << true;
    QTest::newRow("plain-text notes") << 8 << "Caf\u00e9 Cr\u00e8me"
                                      << ""
                                      << ""
                                      << "Plain notes for cart eight." << false;
}

void TestManualEntry::copyCartDetails() {
    QFETCH(int, cart);
    QFETCH(QString, name);
    QFETCH(QString, artist1);
    QFETCH(QString, artist2);
    QFETCH(QString, notes);
    QFETCH(bool, rich);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    CartInfo info;
    // The cart's information has to be read first, since the copy works from it; 0 means it was
    // read.
    QCOMPARE(GetCartInfo(info, cart), 0);
    const auto details = CopyCartDetails(info, cart);
    QVERIFY(details);
    QCOMPARE(details->ItemName, name);
    QCOMPARE(details->Artist1, artist1);
    QCOMPARE(details->Artist2, artist2);
    // The dash stands in for missing notes, so a cart without notes is told apart from one whose
    // notes are empty. Trimming ignores line ends around the text.
    QCOMPARE(details->NotesText.value_or(QStringLiteral("-")).trimmed(), notes);
    QCOMPARE(details->NotesRTF.has_value(), rich);
    // Cart 0 is no cart, so it gives no details even though info is still filled from the cart
    // above.
    QVERIFY(!CopyCartDetails(info, 0));
}

void TestManualEntry::webNotesWinOverNotesFile() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    // Cart 3 also has a rich-text notes file, so this text can appear only if the web notes are
    // preferred. The line break is stored as {0D}{0A} and decoded on the way in.
    QVERIFY(IniFile(fixture.carts(QStringLiteral("CST00003.INF")))
                .writeString(QStringLiteral("Internet"), QStringLiteral("WebNotes"),
                             QStringLiteral("Web{0D}{0A}notes")));
    CartInfo info;
    GetCartInfo(info, 3);
    const auto details = CopyCartDetails(info, 3);
    QVERIFY(details);
    QCOMPARE(details->NotesText.value_or(QString()), QStringLiteral("Web\r\nnotes"));
    // The rich form must be absent here: taken from the notes file, it would not match the web
    // text.
    QVERIFY(!details->NotesRTF);
}

void TestManualEntry::updateSendsEachMessageInOrder() {
    frmManualZNT window;
    QStringList sent;
    // The callback's result says whether the target took the message.
    window.UpdateForm = [&sent](const QString& message) {
        sent.append(message);
        return true;
    };
    window.comboUpdateItem->setCurrentIndex(1);
    window.txtItemName->setText(QStringLiteral("Song"));
    // The arguments are show, title, presenter and full name, while the messages go out with the
    // presenter first.
    window.SetShowPresenter(QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("P"),
                            QStringLiteral("F"));
    // Sending leaves the boxes filled, so a second click repeats the same three messages.
    window.cmdUpdate->click();
    window.cmdUpdate->click();
    const QStringList once{QStringLiteral("SET_NEXT_ITEM  ItemType=Song ItemName=\"Song\""),
                           QStringLiteral("SET_PRESENTER  Presenter=\"P\" Fullname=\"F\""),
                           QStringLiteral("SET_SHOW  Show=\"S\" Title=\"T\"")};
    QCOMPARE(sent, once + once);
    // A target that is gone still gets every message tried.
    int tries = 0;
    // A false result does not cut the round short. The boxes still hold an item, a presenter and a
    // show, hence three tries.
    window.UpdateForm = [&tries](const QString&) {
        ++tries;
        return false;
    };
    window.Update();
    QCOMPARE(tries, 3);
}

void TestManualEntry::okSendsAndClosesCancelSendsNothing() {
    QStringList sent;
    // Kept in a variable because closing the window drops its callback, so it is assigned again
    // for the second half.
    auto sink = [&sent](const QString& message) {
        sent.append(message);
        return true;
    };
    frmManualZNT window;
    window.UpdateForm = sink;
    window.show();
    window.cmdCancel->click();
    QVERIFY(sent.isEmpty());
    QVERIFY(!window.isVisible());
    // A closed window lets go of its target. Anyone showing it again must set UpdateForm first.
    QVERIFY(!window.UpdateForm);

    window.UpdateForm = sink;
    window.show();
    window.cmdOK->click();
    // Blank boxes still send the bare item message; without references there is no presenter or
    // show message.
    QCOMPARE(sent.size(), 1);
    QVERIFY(!window.isVisible());
}

void TestManualEntry::dropOfAPanelCopiesItsCart() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmManualZNT window;
    QVERIFY(!window.CopyEnabled());
    // The control's name is matched without regard to case: other tests copy the same cart through
    // "pnlCart".
    window.DropFrom(QStringLiteral("PNLCART"), QStringLiteral("3"));
    QCOMPARE(window.txtCartNumber->text(), QStringLiteral("3"));
    // Copying is off while there is no cart number and becomes available once the drop fills one
    // in.
    QVERIFY(window.CopyEnabled());
    QCOMPARE(window.txtItemName->text(), QStringLiteral("Cart Three Title"));
    QCOMPARE(window.rtxtNotes->toPlainText().trimmed(), QStringLiteral("Notes for cart three."));
    // Fields() gives the rich form along with the plain text, so the formatting is not lost when
    // the notes are sent.
    QVERIFY(window.Fields().NotesRTF.startsWith(QStringLiteral("{\\rtf")));

    // Any other control: cart 0, nothing copied.
    window.txtItemName->setText(QStringLiteral("kept"));
    window.DropFrom(QStringLiteral("txtOther"), QStringLiteral("3"));
    QCOMPARE(window.txtCartNumber->text(), QStringLiteral("0"));
    QCOMPARE(window.txtItemName->text(), QStringLiteral("kept"));
    // A panel of a cart without audio carries no number.
    window.DropFrom(QStringLiteral("pnlCart"), QString());
    QCOMPARE(window.txtCartNumber->text(), QStringLiteral("0"));
}

// Copy Details shows a cart's rich-text notes with their formatting; their
// plain text is what a plain box showed.
void TestManualEntry::copiedNotesShowTheirFormatting() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    // The notes file must be in place before the drop, which copies the notes at once.
    const QString rtf = useFormattedNotes(fixture);
    frmManualZNT window;
    window.DropFrom(QStringLiteral("pnlCart"), QStringLiteral("3"));

    const QStringList shown = TextRuns(*window.rtxtNotes->document());
    // Each sample has to appear among the runs; further runs and their order are not judged.
    for (const QString& run : FormattedNotesSamples())
        QVERIFY2(shown.contains(run), qPrintable(shown.join('\n')));
    // The expected text also passes through a QTextDocument, so line ends come out the same on
    // both sides; comparing the converter's text directly could fail on CR LF alone.
    QTextDocument plain;
    plain.setPlainText(Rtf::ToPlainText(rtf));
    QCOMPARE(window.Fields().NotesText, plain.toPlainText());
    // Tab still leaves the box.
    QVERIFY(window.rtxtNotes->tabChangesFocus());
}

// NotesRTF is the notes file as loaded while the box holds what was loaded;
// after a change, the box's content with its formatting. Notes is the plain
// text either way.
void TestManualEntry::notesSentAsRichText_data() {
    QTest::addColumn<int>("cart"); // 3: the formatted notes; 8: plain-text notes
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("asLoaded");
    QTest::newRow("unchanged") << 3 << "none" << true;
    // The letters are typed and then deleted again, so what counts is the content of the box, not
    // whether keys were pressed.
    QTest::newRow("typed and taken back") << 3 << "type, undo" << true;
    QTest::newRow("text typed") << 3 << "type" << false;
    // Making text bold leaves the plain text as it was; a comparison of plain text alone would
    // miss this change and send the old file.
    QTest::newRow("formatting only") << 3 << "bold" << false;
    // Cart 8 has no rich text to fall back on, so the rich form has to be made from the box.
    QTest::newRow("plain notes formatted") << 8 << "bold" << false;
}

void TestManualEntry::notesSentAsRichText() {
    QFETCH(int, cart);
    QFETCH(QString, edit);
    QFETCH(bool, asLoaded);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    // This replaces cart 3's file only. The cart 8 row does not compare with it, because that row
    // expects changed content.
    const QString loaded = useFormattedNotes(fixture);
    frmManualZNT window;
    window.DropFrom(QStringLiteral("pnlCart"), QString::number(cart));
    QVERIFY(!window.rtxtNotes->toPlainText().isEmpty());
    QTextCursor cursor(window.rtxtNotes->document());
    cursor.setPosition(4);
    // The box takes a copy of the cursor. Keys act at the box's own cursor, while the bold step
    // below uses the local one.
    window.rtxtNotes->setTextCursor(cursor);
    if (edit.startsWith(QLatin1String("type")))
        QTest::keyClicks(window.rtxtNotes, QStringLiteral("xyz"));
    // The row "type, undo" matches both tests, so it types and then deletes; "type" matches only
    // the first.
    if (edit.endsWith(QLatin1String("undo"))) {
        // One Backspace for each of x, y and z, which brings the box back to what was loaded.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window.rtxtNotes, Qt::Key_Backspace);
    }
    if (edit == QLatin1String("bold")) {
        // The anchor is still at 4, so moving to 2 selects the third and fourth characters.
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Merging changes the weight alone; setting the format would also wipe the fonts, sizes
        // and colours that were loaded.
        cursor.mergeCharFormat(bold);
    }
    const QStringList shown = TextRuns(*window.rtxtNotes->document());

    const ManualEntryFields fields = window.Fields();

    // The plain text follows the box in each case, including when the loaded file is sent as the
    // rich form.
    QCOMPARE(fields.NotesText, window.rtxtNotes->toPlainText());
    if (asLoaded) {
        QCOMPARE(fields.NotesRTF, loaded);
        return;
    }
    QVERIFY(Rtf::IsDocument(fields.NotesRTF));
    QTextDocument sent;
    // The same formatting can be written as rich text in more than one way, so the result is read
    // back and compared run by run instead of as a string.
    Rtf::ToDocument(fields.NotesRTF, sent);
    QCOMPARE(TextRuns(sent), shown);
    // Two documents that had both lost their formatting would compare equal; requiring a bold run
    // rules that out.
    QVERIFY(!shown.filter(QStringLiteral("|b")).isEmpty());
}

// Rich text pasted into the notes keeps font faces, bold, italics,
// underlines, sizes and colours and loses what the rich-text form cannot
// carry, so that the notes sent are what the box shows.
void TestManualEntry::pastedRichTextKeepsWhatIsSent() {
    frmManualZNT window;
    auto* mime = new QMimeData;
    // The yellow background and the image are the parts that must be lost; the rest of the
    // formatting should stay.
    mime->setHtml(QStringLiteral(
        "<p><b>Bold</b> <span style=\"font-family:Courier; background-color:yellow;"
        " font-size:15pt; color:#336699\">styled</span><img src=\"missing.png\"/></p>"));
    mime->setText(QStringLiteral("Bold styled"));
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);

    window.rtxtNotes->paste();

    const QStringList shown = TextRuns(*window.rtxtNotes->document());
    QVERIFY2(shown.contains(QStringLiteral("0|Bold|b")), qPrintable(shown.join('\n')));
    // The run text shows size and colour but no font face or background, so the loop below checks
    // those two on the fragments.
    QVERIFY2(shown.contains(QStringLiteral("0|styled|15pt #336699")), qPrintable(shown.join('\n')));
    // An image in the box would add a placeholder character to the plain text, so equality also
    // shows that the image is gone.
    QCOMPARE(window.rtxtNotes->toPlainText(), QStringLiteral("Bold styled"));
    // A block's iterator steps through fragments, stretches of text that share one format. Going
    // through them all means a background left on any piece is found.
    for (QTextBlock block = window.rtxtNotes->document()->begin(); block.isValid();
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == QStringLiteral("styled"))
                QCOMPARE(it.fragment().charFormat().fontFamilies().toStringList(),
                         QStringList{QStringLiteral("Courier")});
            QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush));
        }
    }
    // What was sent must rebuild the same runs, so the receiver gets the formatting the user sees.
    QTextDocument sent;
    Rtf::ToDocument(window.Fields().NotesRTF, sent);
    QCOMPARE(TextRuns(sent), shown);
}

void TestManualEntry::ctrlTabSwitchesTabs() {
    frmManualZNT window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Update ZNT"));
    // Both lists start on their first entry, which is why untouched boxes give SET_CURRENT_ITEM
    // with ItemType=Song.
    QCOMPARE(window.comboUpdateItem->currentText(), QStringLiteral("Update the Current Item"));
    QCOMPARE(window.comboItemType->currentText(), QStringLiteral("Song (Voxline)"));
    QCOMPARE(window.tbsUpdate->currentIndex(), 0);
    QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(window.tbsUpdate->currentIndex(), 1);
    // The second press goes back from tab 1 to tab 0, so the switch wraps round at the end.
    QTest::keyClick(&window, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(window.tbsUpdate->currentIndex(), 0);
}

void TestManualEntry::browseTakesTheChosenCart() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmManualZNT window;
    // The text reads as 5, and that is where the browser should start.
    window.txtCartNumber->setText(QStringLiteral("5x"));
    QString startTag, caption;
    // Browse() does not return until the browser is done, so the choice is queued beforehand and
    // runs inside that wait.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Other top-level windows exist as well, among them possibly hidden browsers, so only
            // a visible one is used.
            if (auto* browser = qobject_cast<frmCartBrowser*>(w); browser && browser->isVisible()) {
                caption = browser->windowTitle();
                startTag = QString::number(browser->SelectedCart());
                browser->ChooseRow(browser->Paging().SelectedIndex + 2); // cart 7
            }
        }
    });
    window.Browse();
    // The values are collected in the lambda and compared here, because a failing QCOMPARE inside
    // it would leave only the lambda, not the test.
    QCOMPARE(caption, QStringLiteral("Select the Cart for ZNT.."));
    QCOMPARE(startTag, QStringLiteral("5"));
    QCOMPARE(window.txtCartNumber->text(), QStringLiteral("7"));
}

void TestManualEntry::browseCancelledKeepsTheNumber() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmManualZNT window;
    window.txtCartNumber->setText(QStringLiteral("12"));
    // Queued before Browse() for the same reason as in the previous test; without it the wait
    // would have nobody to end it.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* browser = qobject_cast<frmCartBrowser*>(w); browser && browser->isVisible())
                browser->cmdCancel->click();
    });
    window.Browse();
    QCOMPARE(window.txtCartNumber->text(), QStringLiteral("12"));
}

// Closing the window while its browser is open ends the wait: the window
// is deleted, so the browser goes with it and nothing is written.
void TestManualEntry::closingWhileBrowsingWritesNothing() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    // The window deletes itself once closed, so it is watched through a QPointer.
    QPointer<frmManualZNT> window = ShowManualEntry(nullptr, [](const QString&) { return true; });
    window->txtCartNumber->setText(QStringLiteral("12"));
    // Asked at three moments: while browsing, after the window is gone and at the end. It gives
    // null when no browser is on screen.
    const auto visibleBrowser = []() -> frmCartBrowser* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* browser = qobject_cast<frmCartBrowser*>(w); browser && browser->isVisible())
                return browser;
        return nullptr;
    };
    bool browserWasOpen = false;
    QTimer::singleShot(0, [&] {
        // Recorded so that the test cannot pass just because no browser ever opened.
        browserWasOpen = visibleBrowser() != nullptr;
        // Once the window is gone, a cart is chosen: had the wait gone on,
        // the choice would reach the deleted window.
        connect(window.data(), &QObject::destroyed, [&] {
            QTimer::singleShot(0, [&] {
                if (frmCartBrowser* browser = visibleBrowser())
                    browser->ChooseRow(1);
            });
        });
        // The connection to destroyed is made before this call, since closing is what leads to the
        // deletion.
        window->close();
    });
    window->Browse();
    QVERIFY(browserWasOpen);
    // The window is already gone when Browse() returns, so nothing after its wait may touch the
    // window's members.
    QVERIFY(window.isNull());
    QTest::qWait(20); // the choice, had anything been left to choose in
    QVERIFY(!visibleBrowser());
    // Hidden browsers count here too: the browser has to be deleted with its window, not merely
    // closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<frmCartBrowser*>(w));
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestManualEntry)
#include "tst_manualentry.moc"
