// The zip progress window.
#include "app/tools/ZipProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// Each test builds its own frmZipStatus, so no progress value or cancel flag passes from one test
// to the next.
class TestZipProgress : public QObject {
    Q_OBJECT

private slots:
    void startsClearAndTopmost();
    void progressIsClamped_data();
    void progressIsClamped();
    void cancelRaisesOptionAndStaysOpen();
    void closingClearsCancel();
};

void TestZipProgress::startsClearAndTopmost() {
    frmZipStatus window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Zipping - "));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!window.CancelOption);
    QCOMPARE(window.lblMajor->text(), QStringLiteral("Overall Progress"));
    QCOMPARE(window.cmdCancel->text(), QStringLiteral("Cancel"));
    for (QProgressBar* bar : {window.prgMinor, window.prgMajor}) {
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
    }
}

void TestZipProgress::progressIsClamped_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("shown");
    QTest::newRow("inside") << 42 << 42;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("hundred") << 100 << 100;
    QTest::newRow("above") << 150 << 100;
    QTest::newRow("below") << -5 << 0;
    // -32768 is the lowest value a qint16 holds, so it survives the cast in the test unchanged and
    // must still be shown as 0.
    QTest::newRow("lowest 16-bit") << -32768 << 0;
}

void TestZipProgress::progressIsClamped() {
    QFETCH(int, given);
    QFETCH(int, shown);
    frmZipStatus window;
    window.setMinorProgress(static_cast<qint16>(given));
    QCOMPARE(window.prgMinor->value(), shown);
    QCOMPARE(int(window.minorProgress()), shown);
    // The minor bar was set just before, so with 42 given it shows 42 while the major bar must
    // still stand at 0: the two setters don't touch each other's bar.
    QCOMPARE(window.prgMajor->value(), 0);
    window.setMajorProgress(static_cast<qint16>(given));
    QCOMPARE(window.prgMajor->value(), shown);
    QCOMPARE(int(window.majorProgress()), shown);
}

// Cancel raises the flag and nothing more; the window stays visible after the click.
void TestZipProgress::cancelRaisesOptionAndStaysOpen() {
    frmZipStatus window;
    window.show();
    window.cmdCancel->click();
    QVERIFY(window.CancelOption);
    QVERIFY(window.isVisible());
}

// Closing resets CancelOption, even right after a click on Cancel. Code that wants to know about a
// cancel must therefore read the flag before it closes the window.
void TestZipProgress::closingClearsCancel() {
    frmZipStatus window;
    window.show();
    window.cmdCancel->click();
    QVERIFY(window.close());
    QVERIFY(!window.CancelOption);
}

QTEST_MAIN(TestZipProgress)
#include "tst_zipprogress.moc"
