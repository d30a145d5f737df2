/*
 * Tests the dialog in which the user picks a kind of output, and the step after it that runs the
 * properties dialog for that kind. The chooser reports its answer as text in Tag: the kind's code
 * after OK, Enter or a double-click, and "0" when it is left in another way. The last test does
 * not use the chooser; it registers a dialog for a made-up kind and calls RunOutputProperties
 * directly.
 */
#include "dialogs/OutputKindChooser.h"
#include "dialogs/StandardDialogs.h"
#include "tests/support/FakeOutput.h"
#include "tests/support/FakePrompter.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

class TestOutputKindChooser : public QObject {
    Q_OBJECT

private slots:
    void listsTheSixKindsWebFirst();
    void okGivesTheKindCode_data();
    void okGivesTheKindCode();
    void nothingChosenGivesZero_data();
    void nothingChosenGivesZero();
    void propertiesRunTheRegisteredDialog();
    void everyEntryShowsWhole();
};

void TestOutputKindChooser::everyEntryShowsWhole() {
    frmAddOutputType chooser;
    chooser.show();
    // Item rectangles and scroll bar visibility are only meaningful once the window has been laid
    // out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QListWidget* list = chooser.listOutputType();
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QVERIFY(!list->verticalScrollBar()->isVisible());
    for (int row = 0; row < list->count(); ++row) {
        const QRect entry = list->visualItemRect(list->item(row));
        QVERIFY2(list->viewport()->rect().contains(entry), qPrintable(list->item(row)->text()));
        // A rectangle inside the viewport does not prove that the text fits, as a list can shorten
        // long text with an ellipsis, so the text width is measured too.
        QVERIFY(list->fontMetrics().horizontalAdvance(list->item(row)->text()) <= entry.width());
    }
}

void TestOutputKindChooser::listsTheSixKindsWebFirst() {
    frmAddOutputType chooser;
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Add Output"));
    QListWidget* list = chooser.listOutputType();
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(
        list->item(0)->text(),
        QStringLiteral("Internet (Web/WAP) - Displays information on a Web/WAP Site using FTP"));
    QCOMPARE(list->item(5)->text(),
             QStringLiteral("Serial - Send the information out of a Serial (COM) Port"));
}

void TestOutputKindChooser::okGivesTheKindCode_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("tag");
    // Indexed by list row. The codes do not follow the row order: row 0 gives "15" and row 3 gives
    // "1".
    const char* const codes[] = {"15", "2", "3", "1", "14", "5"};
    for (int row = 0; row < 6; ++row)
        QTest::addRow("row %d, OK button", row) << row << "button" << codes[row];
    QTest::newRow("Enter on the first entry") << 0 << "enter"
                                              << "15";
    QTest::newRow("double-click on DAB") << 3 << "double-click"
                                         << "1";
}

void TestOutputKindChooser::okGivesTheKindCode() {
    QFETCH(int, row);
    QFETCH(QString, how);
    QFETCH(QString, tag);
    frmAddOutputType chooser;
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QListWidget* list = chooser.listOutputType();
    list->setCurrentRow(row);
    if (how == "button") {
        // Takes the first button found as OK, and the Cancel case below takes the last, so the
        // order in which the dialog creates its buttons matters here.
        chooser.findChildren<QPushButton*>().constFirst()->click();
    } else if (how == "enter") {
        QTest::keyClick(&chooser, Qt::Key_Return);
    } else {
        QListWidgetItem* item = list->item(row);
        // Emits the list's signal directly, so this covers the dialog's reaction to a double-click
        // and not the mouse handling.
        emit list->itemDoubleClicked(item);
    }
    QCOMPARE(chooser.Tag(), tag);
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QVERIFY(!chooser.isVisible());
}

void TestOutputKindChooser::nothingChosenGivesZero_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

void TestOutputKindChooser::nothingChosenGivesZero() {
    QFETCH(QString, how);
    frmAddOutputType chooser;
    // A row is selected first, so that "0" shows the selection being dropped and not merely
    // missing.
    chooser.listOutputType()->setCurrentRow(4);
    // exec() blocks, so the closing action is queued beforehand and runs once the dialog's own
    // event loop has started.
    QTimer::singleShot(0, &chooser, [&] {
        if (how == "cancel")
            chooser.findChildren<QPushButton*>().constLast()->click();
        else if (how == "escape")
            QTest::keyClick(&chooser, Qt::Key_Escape);
        else
            chooser.close();
    });
    QCOMPARE(chooser.exec(), int(QDialog::Rejected));
    QCOMPARE(chooser.Tag(), QStringLiteral("0"));
    QVERIFY(!chooser.isVisible());
}

// The service window's properties command reaches the dialog registered
// for the kind; a kind without one says so and gives no output.
void TestOutputKindChooser::propertiesRunTheRegisteredDialog() {
    FakePrompter prompter;
    ScopedPrompter guard(prompter);
    QStringList journal;
    const OutputPtr handedIn = std::make_shared<FakeOutput>("old", &journal, 77);
    const OutputPtr made = std::make_shared<FakeOutput>("new", &journal, 77);
    OutputPtr seen;
    // The callback refers to locals of this test, so kind 77 must not be run after the function
    // has returned.
    RegisterOutputPropertiesDialog(77, [&](const OutputPtr& output) {
        seen = output;
        return made;
    });
    StandardServiceDialogs dialogs;
    QCOMPARE(dialogs.RunOutputProperties(77, handedIn), made);
    QCOMPARE(seen, handedIn);
    QVERIFY(prompter.messages.isEmpty());
    // Kind 78 has no registered dialog: the result is null, not the output handed in, and exactly
    // one message appears.
    QCOMPARE(dialogs.RunOutputProperties(78, handedIn), OutputPtr());
    QCOMPARE(prompter.messages.size(), 1);
}

QTEST_MAIN(TestOutputKindChooser)
#include "tst_outputkindchooser.moc"
