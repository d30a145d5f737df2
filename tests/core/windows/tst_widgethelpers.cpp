/*
 * Runs the shared window helpers on real Qt widgets and compares what the widget or the returned
 * value shows afterwards. Helpers that ask or report something do so through a FakePrompter, which
 * hands out queued answers and records the messages, so no test waits for a user. The typing tests
 * send key events one after another to the same box, so each step depends on the text and cursor
 * position the step before left behind.
 */
#include "FakePrompter.h"
#include "core/FileHelpers.h"
#include "core/windows/WidgetHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// The small helpers the windows share, on real widgets offscreen.
class WidgetHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void truncateToWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cut"); // characters of the text given as the width
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("fits whole") << "Radio North" << 11;
        QTest::newRow("cut") << "Radio North" << 5;
        QTest::newRow("nothing fits") << "Radio North" << 0;
    }
    void truncateToWidth() {
        QFETCH(QString, text);
        QFETCH(int, cut);
        const QFontMetrics metrics(QApplication::font());
        // The width is measured from the text itself, so the cut row offers exactly the room of
        // "Radio" in whatever font is in use.
        const int width = metrics.horizontalAdvance(text.left(cut));
        const QString result = TruncateToWidth(metrics, text, width);
        QVERIFY(text.startsWith(result));
        QVERIFY(metrics.horizontalAdvance(result) <= width);
        // One more character must no longer fit, which makes the result the longest fitting start
        // and not just a short one. When the whole text fits there is no next character to try.
        if (result.size() < text.size())
            QVERIFY(metrics.horizontalAdvance(text.left(result.size() + 1)) > width);
        // A negative width, as a column narrower than its margins could give, yields an empty
        // text.
        QCOMPARE(TruncateToWidth(metrics, text, -1), QString());
    }

    void showGridRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("wholeRow");
        QTest::newRow("row 0, cell") << 0 << false;
        QTest::newRow("row 2, whole row") << 2 << true;
        // -1 is no row here: it makes the test point below the last row, where the current cell
        // must stay as it was.
        QTest::newRow("below the last row") << -1 << true;
    }
    void showGridRow() {
        QFETCH(int, row);
        QFETCH(bool, wholeRow);
        QTableWidget grid(3, 4);
        grid.resize(400, 300);
        grid.show();
        // Starting on row 1 makes both outcomes visible: a hit moves to row 0 or 2, a miss leaves
        // 1.
        grid.setCurrentCell(1, 1);
        // The point lies 2 pixels inside the wanted row, or 5 pixels below the bottom edge of row
        // 2, the last one.
        const float y = row >= 0 ? float(grid.rowViewportPosition(row) + 2)
                                 : float(grid.rowViewportPosition(2) + grid.rowHeight(2) + 5);
        ShowGridRow(&grid, y, wholeRow);
        QCOMPARE(grid.currentRow(), row >= 0 ? row : 1);
        if (row >= 0 && wholeRow) {
            const auto ranges = grid.selectedRanges();
            // A whole row is one range over columns 0 to 3, not four ranges of a single cell.
            QCOMPARE(ranges.size(), 1);
            QCOMPARE(ranges.first().leftColumn(), 0);
            QCOMPARE(ranges.first().rightColumn(), 3);
        }
        ShowGridRow(nullptr, y, wholeRow); // no grid: nothing happens
    }

    void selectAllText() {
        QLineEdit box(QStringLiteral("cart 1001"));
        // With the cursor inside the text, a selection running only from the cursor to the end
        // would be noticed.
        box.setCursorPosition(2);
        SelectAllText(&box);
        QCOMPARE(box.selectedText(), QStringLiteral("cart 1001"));
        SelectAll(nullptr);
    }

    void resolveChosenFolder_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer"); // -1 no question expected
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("keepOpen");
        QTest::newRow("existing folder") << true << -1 << true << false;
        QTest::newRow("missing, created") << false << int(PromptAnswer::Yes) << true << false;
        QTest::newRow("missing, declined") << false << int(PromptAnswer::No) << false << true;
    }
    void resolveChosenFolder() {
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(bool, taken);
        QFETCH(bool, keepOpen);
        QTemporaryDir home;
        // Two levels are missing below the temporary folder, so a Yes has to create "logs" as well
        // as "today".
        const QString folder = home.filePath(QStringLiteral("logs/today"));
        if (exists)
            QVERIFY(QDir().mkpath(folder));
        FakePrompter prompter;
        // The guard is declared after the prompter and so is destroyed before it.
        ScopedPrompter guard(prompter);
        if (answer >= 0)
            prompter.queueAnswer(PromptAnswer(answer));
        const ChosenFolder chosen = ResolveChosenFolder(folder);
        // A declined folder comes back empty with KeepOpen set, so the caller can tell it from an
        // accepted one.
        QCOMPARE(chosen.Folder, taken ? folder : QString());
        QCOMPARE(chosen.KeepOpen, keepOpen);
        QCOMPARE(prompter.messages.size(), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            QCOMPARE(
                prompter.messages.first().text,
                QStringLiteral("The folder '") + folder +
                    QStringLiteral("' cannot be found\n\nDo you want it to be created for you?"));
            QCOMPARE(prompter.messages.first().buttons, PromptButtons::YesNo);
            // Yes is the default button.
            QCOMPARE(prompter.messages.first().defaultButton, PromptAnswer::Yes);
        }
        // The disk must agree with the answer: a declined folder may not have been created all the
        // same.
        QCOMPARE(QFileInfo(folder).isDir(), taken);
    }

    // A stored value longer than the box's typing limit is shown whole.
    void limitTypingShowsALongerTextWhole() {
        QLineEdit box;
        // The limit holds for typing only. Both orders are tried, since a limit that cut the text
        // could do so when the text is set or when the limit is.
        LimitTyping(&box, 4);
        box.setText(QStringLiteral("14000"));
        QCOMPARE(box.text(), QStringLiteral("14000"));
        // Set before the limit, too.
        QLineEdit early;
        early.setText(QStringLiteral("123456"));
        LimitTyping(&early, 4);
        QCOMPARE(early.text(), QStringLiteral("123456"));
    }

    void limitTypingStopsTypingAtTheLimit() {
        QLineEdit box;
        LimitTyping(&box, 4);
        box.show();
        box.setFocus();
        QTest::keyClicks(&box, QStringLiteral("123456"));
        QCOMPARE(box.text(), QStringLiteral("1234"));
    }

    void limitTypingKeepsALongerTextFromGrowing() {
        QLineEdit box;
        LimitTyping(&box, 4);
        box.setText(QStringLiteral("14000"));
        box.show();
        box.setFocus();
        // end(false) moves the cursor behind the last character without selecting, so the next key
        // would append and not replace.
        box.end(false);
        QTest::keyClicks(&box, QStringLiteral("5"));
        // Five characters already exceed the limit of 4: the key is refused, and text and cursor
        // stay where they were.
        QCOMPARE(box.text(), QStringLiteral("14000"));
        QCOMPARE(box.cursorPosition(), 5);
        // A character typed over a selected one keeps the length: taken.
        box.setSelection(0, 1);
        QTest::keyClicks(&box, QStringLiteral("9"));
        QCOMPARE(box.text(), QStringLiteral("94000"));
        // Shortened, it grows again only up to the limit.
        QTest::keyClick(&box, Qt::Key_Backspace);
        // Typing the 9 left the cursor behind it, so Backspace removes the 9 and leaves the cursor
        // at the start.
        QCOMPARE(box.text(), QStringLiteral("4000"));
        QTest::keyClicks(&box, QStringLiteral("7"));
        QCOMPARE(box.text(), QStringLiteral("4000"));
        // Delete takes the 4 and leaves "000". The 7 then goes in at the start and fills the box
        // to four characters, so the 8 is refused.
        QTest::keyClick(&box, Qt::Key_Delete);
        QTest::keyClicks(&box, QStringLiteral("78"));
        QCOMPARE(box.text(), QStringLiteral("7000"));
    }

    void limitTypingCanBeChangedAndLifted() {
        QLineEdit box;
        LimitTyping(&box, 2);
        // The second call replaces the first: three characters get in, not two.
        LimitTyping(&box, 3);
        box.show();
        box.setFocus();
        QTest::keyClicks(&box, QStringLiteral("12345"));
        QCOMPARE(box.text(), QStringLiteral("123"));
        // 0 lifts the limit. The cursor still stands behind "123", so the new keys are appended.
        LimitTyping(&box, 0);
        QTest::keyClicks(&box, QStringLiteral("45"));
        QCOMPARE(box.text(), QStringLiteral("12345"));
    }

    void reportErrorShowsTheNormalPointer_data() {
        QTest::addColumn<QList<int>>("pointers"); // the caller's, outermost first
        QTest::addColumn<bool>("quiet");
        QTest::newRow("under an hourglass") << QList<int>{Qt::WaitCursor} << false;
        QTest::newRow("under two pointers") << QList<int>{Qt::BusyCursor, Qt::WaitCursor} << false;
        QTest::newRow("no pointer of the caller's") << QList<int>{} << false;
        QTest::newRow("quiet") << QList<int>{Qt::WaitCursor} << true;
    }
    // The error report's box comes up with the normal pointer whatever
    // pointers its caller set for the whole program; they are back, in their
    // order, once it has gone.
    void reportErrorShowsTheNormalPointer() {
        QFETCH(QList<int>, pointers);
        QFETCH(bool, quiet);
        FakePrompter prompter;
        const ScopedPrompter scoped(prompter);
        QList<bool> pointerUnderBox;
        // Runs while the message is up and notes whether a program-wide pointer is still set at
        // that moment.
        prompter.whileShown = [&](const FakePrompter::Message&) {
            pointerUnderBox << (QApplication::overrideCursor() != nullptr);
        };
        // Qt keeps these pointers on a stack, so the last one in the list is the one showing when
        // ReportError is called.
        for (int shape : pointers)
            QApplication::setOverrideCursor(Qt::CursorShape(shape));

        const QString report = ReportError(QStringLiteral("while printing."), 0, quiet);

        QList<int> after;
        // Takes the stack down from the top. Prepending turns the order back to outermost first,
        // and each shape is read before its pointer is removed. The loop also leaves no pointer
        // behind for the next row.
        while (const QCursor* pointer = QApplication::overrideCursor()) {
            after.prepend(pointer->shape());
            QApplication::restoreOverrideCursor();
        }
        QCOMPARE(report, QStringLiteral("There was a problem while printing."));
        // A quiet report shows no box and so leaves the list empty; otherwise exactly one box came
        // up, without a pointer. The report text is the same in both cases.
        QCOMPARE(pointerUnderBox, quiet ? QList<bool>() : QList<bool>{false});
        QCOMPARE(after, pointers);
    }
};

QTEST_MAIN(WidgetHelpersTest)
#include "tst_widgethelpers.moc"
