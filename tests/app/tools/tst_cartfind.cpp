// The jump-to-cart and find-cart dialogs.
#include "../../playout/PlayoutFixture.h"
#include "app/tools/CartBrowser.h"
#include "app/tools/CartFind.h"

#include <QLineEdit>
#include <QPushButton>

// Turns typed text into a cart number and checks how the jump and find dialogs act on it, close
// and let go of their browser. A slot with a matching _data function runs once per row of that
// table. The dialog tests set up a PlayoutFixture first, link a browser through JumpRequestForm,
// send key presses or clicks, then compare the browser's selection, the recorded prompts and the
// link itself.
class TestCartFind : public QObject {
    Q_OBJECT

private slots:
    void jumpNumber_data();
    void jumpNumber();
    void jumpDialogJumpsAndCloses_data();
    void jumpDialogJumpsAndCloses();
    void jumpDialogCancels();
    void jumpWithoutABrowserJustCloses();
    void findDialogClosesOnEnterAndEscape_data();
    void findDialogClosesOnEnterAndEscape();
};

void TestCartFind::jumpNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cart"); // 0: "You must enter a number"
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("seven") << "7" << 7;
    QTest::newRow("digits then letters") << "12ab" << 12;
    QTest::newRow("decimal part") << "7.4" << 7;
    QTest::newRow("negative") << "-5" << 0;
    // Both .4 and .5 give 0 while 0.6 gives 1, so the fraction is rounded, not cut off, and this
    // half goes down.
    QTest::newRow(".4 is cart 0") << ".4" << 0;
    QTest::newRow(".5 is cart 0") << ".5" << 0;
    QTest::newRow("0.6 is cart 1") << "0.6" << 1;
}

void TestCartFind::jumpNumber() {
    QFETCH(QString, text);
    QFETCH(int, cart);
    QCOMPARE(JumpDialogCart(text), cart == 0 ? std::nullopt : std::optional<qint32>(cart));
}

void TestCartFind::jumpDialogJumpsAndCloses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("jumps");
    QTest::newRow("a number") << "12ab" << true;
    QTest::newRow("no number") << "abc" << false;
}

void TestCartFind::jumpDialogJumpsAndCloses() {
    QFETCH(QString, text);
    QFETCH(bool, jumps);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmCartBrowser browser;
    browser.Tag = QStringLiteral("0");
    browser.show();
    frmJumptoCart dialog;
    dialog.JumpRequestForm = &browser;
    dialog.show();
    dialog.txtCartNo->setText(text);
    QTest::keyClick(dialog.txtCartNo, Qt::Key_Return); // OK is the default button
    QCOMPARE(dialog.isVisible(), !jumps);
    // "12ab" selects cart 12; without a number the selection stays on cart 1, where the browser
    // started.
    QCOMPARE(browser.SelectedCart(), jumps ? 12 : 1);
    QCOMPARE(fixture.prompter.messages.size(), jumps ? 0 : 1);
    // A refused entry keeps the dialog open and linked, so the text can be corrected and tried
    // again.
    if (!jumps) {
        QCOMPARE(fixture.prompter.messages.first().text, QStringLiteral("You must enter a number"));
        QVERIFY(dialog.JumpRequestForm);
    } else {
        QVERIFY(!dialog.JumpRequestForm);
    }
}

void TestCartFind::jumpDialogCancels() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmCartBrowser browser;
    browser.Tag = QStringLiteral("0");
    browser.show();
    frmJumptoCart dialog;
    dialog.JumpRequestForm = &browser;
    dialog.show();
    // 40 is a valid number, so a selection still on 1 shows that Escape dropped it.
    dialog.txtCartNo->setText(QStringLiteral("40"));
    QTest::keyClick(dialog.txtCartNo, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.JumpRequestForm);
    QCOMPARE(browser.SelectedCart(), 1);
}

void TestCartFind::jumpWithoutABrowserJustCloses() {
    PlayoutFixture fixture;
    frmJumptoCart dialog;
    dialog.show();
    dialog.txtCartNo->setText(QStringLiteral("7"));
    // JumpRequestForm was not set, so a valid number has nowhere to go and no message appears.
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(fixture.prompter.messages.isEmpty());
}

void TestCartFind::findDialogClosesOnEnterAndEscape_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

void TestCartFind::findDialogClosesOnEnterAndEscape() {
    QFETCH(int, key);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmCartBrowser browser;
    // The dialog is deleted after closing; a QPointer then turns null instead of dangling.
    QPointer<frmFindCart> find = ShowFindCart(&browser, 9, false);
    QVERIFY(find && find->isVisible());
    QCOMPARE(find->CartStartNumber, 9);
    QCOMPARE(find->JumpRequestForm.data(), &browser);
    QCOMPARE(find->windowTitle(), QStringLiteral("Find Cart"));
    // The shared dialog serves the next request too.
    QCOMPARE(ShowFindCart(&browser, 10, false), find.data());
    QTest::keyClick(find->cmdClose, Qt::Key(key));
    QVERIFY(find.isNull() || !find->isVisible());
    if (find)
        QVERIFY(!find->JumpRequestForm);
    // Closing unloads it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No event loop runs here, so a deferred deletion stays queued until its event is sent by
    // hand.
    QVERIFY(find.isNull());
}

QTEST_MAIN(TestCartFind)
#include "tst_cartfind.moc"
