// The stand-alone text editor: its text passes in and out through Tag.
#include "dialogs/EditText.h"

#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

// Drives the editor through two rounds of showing, typing and closing. Tag carries the text both
// ways: it is loaded into the box when the window becomes active and written back by OK only.
// Lines end in CR LF in Tag but in LF inside the box, so both directions convert.
class TestEditText : public QObject {
    Q_OBJECT

private slots:
    void captionButtonsAndStaysOnTop() {
        frmEditText editor;
        QCOMPARE(editor.windowTitle(), QStringLiteral("Text Editor"));
        QCOMPARE(editor.OKB->text(), QStringLiteral("OK"));
        QVERIFY(editor.OKB->isDefault());
        QCOMPARE(editor.CancelB->text(), QStringLiteral("Cancel"));
        QVERIFY(editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void okTakesTheTextCancelKeepsTag() {
        frmEditText editor;
        editor.Tag = QStringLiteral("first\r\nsecond");
        editor.show();
        editor.activateWindow();
        // The text is loaded on activation, so the box may be read only after the window has
        // become active.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QCOMPARE(editor.rtxtText->toPlainText(), QStringLiteral("first\nsecond"));

        // Typing has to continue behind "second", wherever loading left the cursor.
        editor.rtxtText->moveCursor(QTextCursor::End);
        QTest::keyClick(editor.rtxtText, Qt::Key_Return);
        QTest::keyClicks(editor.rtxtText, "third");
        editor.OKB->click();
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.Tag, QStringLiteral("first\r\nsecond\r\nthird"));

        // The next activation shows Tag again; Cancel leaves it alone.
        editor.Tag = QStringLiteral("other");
        editor.show();
        editor.activateWindow();
        // The activation comes through the event loop, so this keeps trying until the new Tag has
        // replaced the old text.
        QTRY_COMPARE(editor.rtxtText->toPlainText(), QStringLiteral("other"));
        QTest::keyClicks(editor.rtxtText, "typed");
        editor.CancelB->click();
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.Tag, QStringLiteral("other"));
    }
};

QTEST_MAIN(TestEditText)
#include "tst_edittext.moc"
