#include "dialogs/FormatCreator.h"
#include "dialogs/ListOfStrings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestFormatCreator : public QObject {
    Q_OBJECT
private slots:
    void bracketCheck_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("selected");
        using K = BracketCheck::Kind;
        QTest::newRow("empty") << "" << int(K::Passed) << "";
        QTest::newRow("doubled open") << "a [[ b" << int(K::Passed) << "";
        QTest::newRow("two sections") << "[a][b]" << int(K::Passed) << "";
        QTest::newRow("stray end") << "x]y" << int(K::StrayEnd) << "x]";
        QTest::newRow("stray after section") << "[a]x]" << int(K::StrayEnd) << "x]";
        QTest::newRow("unclosed") << "[a" << int(K::UnclosedStart) << "[a";
        QTest::newRow("doubled close is literal") << "[a]]" << int(K::UnclosedStart) << "[a]]";
        QTest::newRow("nested") << "[a[b]c]" << int(K::Nested) << "[a";
    }
    void bracketCheck() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, selected);
        const BracketCheck check = CheckFormatBrackets(text);
        QCOMPARE(int(check.kind), kind);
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
        QCOMPARE(TagDeletionSelection(text, text.size()),
                 (std::optional<TextSpan>(TextSpan{2, 18})));
        QVERIFY(!TagDeletionSelection(text, 2));
    }

    void tags() {
        QCOMPARE(FormatFieldTag(FormatSlot::Current, "ItemName"),
                 QStringLiteral("<ZNT_NOW_ITEMNAME>"));
        QCOMPARE(FormatFieldTag(FormatSlot::Special, "Now_DDDD,DD MMM YYYY HH:NN"),
                 QStringLiteral("<ZNT_SPECIAL_NOW_DDDD,DD MMM YYYY HH:NN>"));
        QVERIFY(FormatFieldTag(FormatSlot::Next, "--------------------").isEmpty());
        QCOMPARE(FormatFieldNames(FormatSlot::Coming).size(), 48);
        QCOMPARE(FormatFieldNames(FormatSlot::Special).size(), 9);
    }

    void listRoundTrip_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("joined");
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
        QVERIFY(!strings.Add("Abc"));
        QVERIFY(!strings.Add("   "));
        QVERIFY(strings.Add(" x "));
        QCOMPARE(strings.Joined("|"), QStringLiteral("abc|d|e| x "));
        QCOMPARE(strings.Remove(3), 2);
        QCOMPARE(strings.Remove(0), 0);
        strings.Load("only", "|");
        QCOMPARE(strings.Remove(0), -1);
    }

    void listEditorCancelGivesNothing() {
        frmListStrings editor;
        editor.LoadList("a|b", "|");
        editor.txtString()->setText("c");
        editor.cmdAdd()->click();
        editor.cmdCancel()->click();
        QVERIFY(editor.Cancelled());
        QVERIFY(editor.ReturnStringList().isEmpty());
    }
};

QTEST_MAIN(TestFormatCreator)
#include "tst_formatcreator.moc"
