/*
 * Checks the format creator from the inside out: first the plain functions for brackets, tags and
 * string lists, then the list editor, then the creator window itself. The window is a single
 * shared instance that EditFormat shows modally and hides again, so its choices last from one test
 * to the next. Each window test therefore queues its clicks with a zero timer before calling
 * EditFormat, and a test that changes a lasting choice has to put it back if later tests rely on
 * it.
 */
#include "dialogs/FormatCreator.h"
#include "dialogs/ListOfStrings.h"

#include "tests/support/FakePrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestFormatCreator : public QObject {
    Q_OBJECT
private slots:
    void bracketCheck_data() {
        // "[" opens a section and "]" closes it, while a doubled bracket is plain text. That is
        // why "a [[ b" passes, and why "[a]]" still counts as unclosed: its "]]" is a literal and
        // the section never ends.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("selected");
        using K = BracketCheck::Kind;
        QTest::newRow("empty") << "" << int(K::Passed) << "";
        QTest::newRow("doubled open") << "a [[ b" << int(K::Passed) << "";
        QTest::newRow("two sections") << "[a][b]" << int(K::Passed) << "";
        // For a stray "]" the selection runs up to and including it, starting at the beginning of
        // the text or, as in the next row, just after the last closed section.
        QTest::newRow("stray end") << "x]y" << int(K::StrayEnd) << "x]";
        QTest::newRow("stray after section") << "[a]x]" << int(K::StrayEnd) << "x]";
        QTest::newRow("unclosed") << "[a" << int(K::UnclosedStart) << "[a";
        QTest::newRow("doubled close is literal") << "[a]]" << int(K::UnclosedStart) << "[a]]";
        // The selection covers the outer section up to, but not including, the second "[".
        QTest::newRow("nested") << "[a[b]c]" << int(K::Nested) << "[a";
    }
    void bracketCheck() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, selected);
        const BracketCheck check = CheckFormatBrackets(text);
        QCOMPARE(int(check.kind), kind);
        // The selection is compared only when the check failed.
        if (!check.Passed())
            QCOMPARE(text.mid(check.selection.start, check.selection.length), selected);
    }

    void smartEdit_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("selects");
        // "ab<ZNT_NOW_ITEMNAME>cd": the tag spans characters 2..19 (0-based)
        QTest::newRow("inside") << 8 << true;
        QTest::newRow("after the <") << 3 << true;
        QTest::newRow("before the <") << 2 << false;
        QTest::newRow("after the >") << 20 << false;
    }
    // The caret counts the characters before it. At 3 it is just past "<" and the tag is selected;
    // at 2 and at 20 it touches the tag from outside and nothing is. The span is start 2 and
    // length 18, the two angle brackets included.
    void smartEdit() {
        QFETCH(int, caret);
        QFETCH(bool, selects);
        const QString text = QStringLiteral("ab<ZNT_NOW_ITEMNAME>cd");
        const auto span = SmartEditTagSelection(text, caret);
        QCOMPARE(span.has_value(), selects);
        if (span)
            QCOMPARE(*span, (TextSpan{2, 18}));
    }

    void backspaceRemovesWholeTag() {
        const QString text = QStringLiteral("ab<ZNT_NOW_ITEMNAME>");
        // With the caret right after ">", the whole tag is given for deletion. At 2 the character
        // before the caret is "b", which belongs to no tag, so there is nothing to select.
        QCOMPARE(TagDeletionSelection(text, text.size()),
                 (std::optional<TextSpan>(TextSpan{2, 18})));
        QVERIFY(!TagDeletionSelection(text, 2));
    }

    void tags() {
        // The field name is put in upper case and joined to the prefix of its slot. Spaces, commas
        // and colons in a special field's name are kept.
        QCOMPARE(FormatFieldTag(FormatSlot::Current, "ItemName"),
                 QStringLiteral("<ZNT_NOW_ITEMNAME>"));
        QCOMPARE(FormatFieldTag(FormatSlot::Special, "Now_DDDD,DD MMM YYYY HH:NN"),
                 QStringLiteral("<ZNT_SPECIAL_NOW_DDDD,DD MMM YYYY HH:NN>"));
        // A row of dashes in the field list is a divider, not a field, so it gives no tag.
        QVERIFY(FormatFieldTag(FormatSlot::Next, "--------------------").isEmpty());
        QCOMPARE(FormatFieldNames(FormatSlot::Coming).size(), 48);
        QCOMPARE(FormatFieldNames(FormatSlot::Special).size(), 9);
    }

    void listRoundTrip_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("joined");
        // An empty piece between two separators is an entry of its own, giving 4 here, but an
        // empty text gives no entries and not one empty entry.
        QTest::newRow("empty piece kept") << "a|b||c" << 4 << "a|b||c";
        QTest::newRow("empty list") << "" << 0 << "";
        QTest::newRow("quote inside") << "a\"b" << 1 << "a\"b";
    }
    void listRoundTrip() {
        QFETCH(QString, list);
        QFETCH(int, entries);
        QFETCH(QString, joined);
        QuotedStringList strings;
        strings.Load(list, "|");
        QCOMPARE(strings.Entries().size(), entries);
        QCOMPARE(strings.Joined("|"), joined);
    }

    void listEdits() {
        QuotedStringList strings;
        strings.Load("abc|d|e", "|");
        // "Abc" is refused because "abc" is there already and case does not count, and a text of
        // blanks is refused too. An accepted text keeps its outer spaces, as " x " shows.
        QVERIFY(!strings.Add("Abc"));
        QVERIFY(!strings.Add("   "));
        QVERIFY(strings.Add(" x "));
        QCOMPARE(strings.Joined("|"), QStringLiteral("abc|d|e| x "));
        // Remove returns the index to select next. The list has entries 0 to 3: taking out the
        // last gives 2, the new last one, and taking out the first gives 0, where the following
        // entry now stands. When nothing is left the result is -1.
        QCOMPARE(strings.Remove(3), 2);
        QCOMPARE(strings.Remove(0), 0);
        strings.Load("only", "|");
        QCOMPARE(strings.Remove(0), -1);
    }

    void listEditorCancelGivesNothing() {
        frmListStrings editor;
        editor.LoadList("a|b", "|");
        editor.txtString()->setText("c");
        // An entry is really added first, so the empty result comes from Cancel and not from a
        // lack of changes.
        editor.cmdAdd()->click();
        editor.cmdCancel()->click();
        QVERIFY(editor.Cancelled());
        QVERIFY(editor.ReturnStringList().isEmpty());
    }

    void listSelectionFollowsTheKeyboard() {
        frmListStrings editor;
        editor.LoadList("a|b|c", "|");
        editor.show();
        QListWidget* list = editor.listStrings();
        list->setFocus();
        // Items are drawn on the viewport, so the click goes there, while the keys go to the list
        // itself. The text box has to follow the current item in both cases.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(editor.txtString()->text(), QStringLiteral("a"));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(editor.txtString()->text(), QStringLiteral("b"));
        QVERIFY(editor.cmdRemove()->isEnabled());
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(editor.txtString()->text(), QStringLiteral("c"));
    }

    // The creator as the dialogs use it: its box, OK, Cancel and close box.
    void creatorGivesTheTextBackExactly_data() {
        // Reading the text back from a QPlainTextEdit would change these formats: it turns line
        // breaks of any kind into a bare LF and non-breaking spaces into ordinary ones. A text the
        // user did not edit must come back character for character.
        QTest::addColumn<QString>("format");
        QTest::newRow("CR LF") << "Now:\r\n<ZNT_NOW_ITEMNAME>\r\n";
        QTest::newRow("lone LF and CR") << "a\nb\rc\r\n\n\r";
        QTest::newRow("non-breaking space and tab") << "a\u00A0b\tc";
        QTest::newRow("empty") << "";
    }
    void creatorGivesTheTextBackExactly() {
        QFETCH(QString, format);
        for (const char* how : {"ok", "cancel", "close"}) {
            // Queued before EditFormat, which blocks until the window closes. The pointer is
            // captured by value, as the loop variable changes with each round.
            QTimer::singleShot(0, [how] {
                frmFormatCreator& creator = frmFormatCreator::Instance();
                if (QByteArray(how) == "ok")
                    creator.cmdOK()->click();
                else if (QByteArray(how) == "cancel")
                    creator.cmdCancel()->click();
                else
                    creator.close();
            });
            QCOMPARE(frmFormatCreator::EditFormat(nullptr, format), format);
            QVERIFY(!frmFormatCreator::Instance().isVisible());
        }
    }

    void creatorEditsAndKeepsItsChoices() {
        frmFormatCreator& creator = frmFormatCreator::Instance();
        QString shownAtNextUse;
        QTimer::singleShot(0, [&] {
            QPlainTextEdit* box = creator.txtFormatString();
            box->moveCursor(QTextCursor::End);
            QTest::keyClicks(box, "one");
            // A line break typed in the box comes back as CR LF in the edited text.
            QTest::keyClick(box, Qt::Key_Return);
            // Add puts the chosen field's tag at the caret.
            creator.comboItemType()->setCurrentIndex(1);
            // setCurrentIndex does not send activated, which Qt keeps for a choice made by the
            // user, so it is sent by hand. The field is picked after this, because its list
            // depends on the item type.
            emit creator.comboItemType()->activated(1);
            creator.comboItems()->setCurrentIndex(2); // Artists
            creator.cmdAdd()->click();
            creator.chkSmartEdit()->setChecked(false);
            creator.cmdOK()->click();
        });
        QCOMPARE(frmFormatCreator::EditFormat(nullptr, "x"),
                 QStringLiteral("xone\r\n<ZNT_NEXT_ARTISTS>"));

        // The next use: the new caller's text, the previous choices.
        QTimer::singleShot(0, [&] {
            shownAtNextUse = creator.txtFormatString()->toPlainText();
            creator.cmdCancel()->click();
        });
        QCOMPARE(frmFormatCreator::EditFormat(nullptr, "second"), QStringLiteral("second"));
        QCOMPARE(shownAtNextUse, QStringLiteral("second"));
        QCOMPARE(creator.comboItemType()->currentIndex(), 1);
        QCOMPARE(creator.comboItems()->currentText(), QStringLiteral("Artists"));
        QVERIFY(!creator.chkSmartEdit()->isChecked());
        // The instance is shared, and the Smart Edit test further down needs the box ticked.
        creator.chkSmartEdit()->setChecked(true);
    }

    void creatorRefusesUnclosedSection() {
        FakePrompter prompter;
        ScopedPrompter scoped(prompter);
        frmFormatCreator& creator = frmFormatCreator::Instance();
        QString selected;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            // The outcome is stored in locals while the window is still open, as Cancel closes it
            // at the end of the same callback. Without that Cancel the refused OK would leave
            // EditFormat waiting.
            creator.cmdOK()->click();
            stayedOpen = creator.isVisible();
            selected = creator.txtFormatString()->textCursor().selectedText();
            creator.cmdCancel()->click();
        });
        QCOMPARE(frmFormatCreator::EditFormat(nullptr, "a\r\n[b"), QStringLiteral("a\r\n[b"));
        QVERIFY(stayedOpen);
        // In the format "[" is at index 3, after CR LF, but in the box the break is one character
        // and "[" is at 2. The right selection shows that the difference is allowed for.
        QCOMPARE(selected, QStringLiteral("[b"));
        QCOMPARE(prompter.texts(),
                 QStringList{QStringLiteral("You cannot have a '[' (condition start) without a "
                                            "matching ']' (condition end)")});
    }

    void creatorSmartEditSelectsTheTagAtTheCaret() {
        frmFormatCreator& creator = frmFormatCreator::Instance();
        QString afterClick;
        QString afterBackspace;
        QTimer::singleShot(0, [&] {
            QPlainTextEdit* box = creator.txtFormatString();
            QTextCursor cursor = box->textCursor();
            // In the box the tag starts at 3, one less than in the CR LF text, so 8 lies well
            // inside it.
            cursor.setPosition(8); // inside the tag, after a line break
            box->setTextCursor(cursor);
            // cursorRect is in viewport coordinates, so the click lands on the caret's own place.
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                              box->cursorRect(cursor).center());
            afterClick = box->textCursor().selectedText();
            box->moveCursor(QTextCursor::End);
            // One Backspace after the tag takes the whole tag away and leaves the line break
            // before it.
            QTest::keyClick(box, Qt::Key_Backspace);
            afterBackspace = box->toPlainText();
            creator.cmdCancel()->click();
        });
        frmFormatCreator::EditFormat(nullptr, "ab\r\n<ZNT_NOW_ITEMNAME>");
        QCOMPARE(afterClick, QStringLiteral("<ZNT_NOW_ITEMNAME>"));
        QCOMPARE(afterBackspace, QStringLiteral("ab\n"));
    }
};

QTEST_MAIN(TestFormatCreator)
#include "tst_formatcreator.moc"
