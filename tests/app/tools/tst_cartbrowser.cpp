// The cart browser: paging through the wall, the starting cart and the
// chosen cart passing through the tag, and the rows it shows.
#include "../../playout/PlayoutFixture.h"
#include "app/tools/CartBrowser.h"

#include "app/tools/TextViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace {

// The fixture's audio wall, set before the browser is made.
struct WallFixture : PlayoutFixture {
    WallFixture() { useFixtureWall(); }
};

// A browser of the fixture wall, shown with a starting tag.
struct ShownBrowser {
    // Both members are already built when this body runs. The tag has to be set before show(),
    // because showing the window is what reads the starting cart from it.
    explicit ShownBrowser(const QString& tag) {
        browser.Tag = tag;
        browser.show();
    }
    // Declaration order matters here: the fixture is built first, so the wall is set when the
    // browser's constructor runs, and the browser is destroyed before the fixture.
    WallFixture fixture;
    frmCartBrowser browser;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. The early tables check the paging and the helper functions without a
// window, and the later tests drive a shown browser through its keys, clicks and public fields.
class TestCartBrowser : public QObject {
    Q_OBJECT

private slots:
    void rowsPerPage_data();
    void rowsPerPage();
    void moves_data();
    void moves();
    void startingCart_data();
    void startingCart();
    void jumpDecision_data();
    void jumpDecision();
    void rowContent_data();
    void rowContent();
    void dragData();
    void tagContract_data();
    void tagContract();
    void startingTagPlacesThePage();
    void jumpTwiceChooses();
    void jumpBeyondTheWallHidesRows();
    void doubleHeightHidesRows();
    void doubleHeightBoxKeysAndMouse();
    void pageUpAfterJumpingNearTheEnd();
    void noAudioWallShowsNoRows();
    void notesOpenInTheTextViewer();
    void descriptionStripOnRequest();
    void opensOnScreenWithTheFocusAndUncutLabels();
};

// The expected counts follow (area - 30) / panel, rounded up: 3800 gives 3770 / 315 = 11.97, so 12
// rows, and 3811 gives 3781 / 315 = 12.003, so a thirteenth, partly visible row is added.
void TestCartBrowser::rowsPerPage_data() {
    QTest::addColumn<int>("noCarts");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("fit");
    QTest::newRow("11.97 rows") << 9999 << 0 << 3800 << 315 << 12 << 12;
    QTest::newRow("exactly 12") << 9999 << 0 << 3810 << 315 << 12 << 12;
    QTest::newRow("12.003 rows") << 9999 << 0 << 3811 << 315 << 13 << 13;
    QTest::newRow("double height") << 9999 << 0 << 3810 << 630 << 6 << 6;
    // Only 9999 - 9995 = 4 carts are left to show, while 12 rows still fit.
    QTest::newRow("near the end") << 9999 << 9995 << 3810 << 315 << 4 << 12;
    QTest::newRow("empty wall") << 0 << 0 << 3810 << 315 << 0 << 12;
    // 100 - 200 is negative, so the row count must stop at 0.
    QTest::newRow("beyond the wall") << 100 << 200 << 3810 << 315 << 0 << 12;
}

void TestCartBrowser::rowsPerPage() {
    QFETCH(int, noCarts);
    QFETCH(int, first);
    QFETCH(int, area);
    QFETCH(int, panel);
    QFETCH(int, rows);
    QFETCH(int, fit);
    CartBrowserPaging paging;
    paging.NoCarts = noCarts;
    paging.FirstCartOffset = first;
    // The return value and CartsOnPage are the rows really shown, cut short at the end of the
    // wall. RowsThatFit ignores the wall's end, since page moves need the full page size even when
    // they start from a short page.
    QCOMPARE(paging.LayOutRows(area, panel), rows);
    QCOMPARE(paging.CartsOnPage, rows);
    QCOMPARE(paging.RowsThatFit, fit);
}

// Moves on a wall of 100 carts with 10 rows a page (fewer shown on the
// last page).
void TestCartBrowser::moves_data() {
    // FirstCartOffset counts from 0 and SelectedIndex from 1, so the selected cart is their sum:
    // first 20 with selected 5 is cart 25. The refill column is true exactly where the first cart
    // changes, as a move within the page leaves the rows' contents as they are.
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("newFirst");
    QTest::addColumn<int>("newSelected");
    QTest::addColumn<bool>("refill");
    QTest::newRow("row back in page") << "rowBack" << 20 << 5 << 10 << 20 << 4 << false;
    // The selection is on the top row, so the page slides by one instead: cart 20 + 1 = 21 becomes
    // 19 + 1 = 20.
    QTest::newRow("row back scrolls") << "rowBack" << 20 << 1 << 10 << 19 << 1 << true;
    QTest::newRow("row back on cart 1") << "rowBack" << 0 << 1 << 10 << 0 << 1 << false;
    QTest::newRow("row forward in page") << "rowForward" << 20 << 5 << 10 << 20 << 6 << false;
    QTest::newRow("row forward scrolls") << "rowForward" << 20 << 10 << 10 << 21 << 10 << true;
    QTest::newRow("row forward on the last cart")
        << "rowForward" << 90 << 10 << 10 << 90 << 10 << false;
    QTest::newRow("page back keeps the row") << "pageBack" << 20 << 4 << 10 << 10 << 4 << true;
    // 5 - 10 would fall below 0, so the page stops at the start and the selection goes to cart 1
    // instead of keeping row 4.
    QTest::newRow("page back from the first page") << "pageBack" << 5 << 4 << 10 << 0 << 1 << true;
    QTest::newRow("page forward keeps the row")
        << "pageForward" << 20 << 4 << 10 << 30 << 4 << true;
    // 85 + 10 = 95 would leave only five carts, so the page stops at 100 - 10 = 90 and the
    // selection goes to the last cart, 90 + 10 = 100.
    QTest::newRow("page forward near the end")
        << "pageForward" << 85 << 2 << 10 << 90 << 10 << true;
    // 27 - 20 = 7 lies within the 10 rows shown, so only the selection moves.
    QTest::newRow("jump on the page") << "jump 27" << 20 << 1 << 10 << 20 << 7 << false;
    QTest::newRow("jump off the page") << "jump 55" << 20 << 1 << 10 << 54 << 1 << true;
    // A jump is not held to the wall's 100 carts: the page starts at offset 149, and no row has a
    // cart to show.
    QTest::newRow("jump beyond the wall") << "jump 150" << 20 << 1 << 10 << 149 << 1 << true;
    // The step is the 10 rows that fit, not the 2 shown: 98 - 10 = 88. Stepping by the rows shown
    // would give 96.
    QTest::newRow("page back from a short last page")
        << "pageBack" << 98 << 1 << 2 << 88 << 1 << true;
    // Page forward can lower the offset: the last full page starts at 90, so a short page at 98 is
    // pulled back to it, with cart 100 selected.
    QTest::newRow("page forward from a short last page")
        << "pageForward" << 98 << 1 << 2 << 90 << 10 << true;
    QTest::newRow("jump beyond a short last page")
        << "jump 100" << 98 << 1 << 2 << 98 << 2 << false;
    // There is no cart 0, so the jump changes nothing and asks for no refill.
    QTest::newRow("jump to 0") << "jump 0" << 20 << 3 << 10 << 20 << 3 << false;
}

void TestCartBrowser::moves() {
    QFETCH(QString, move);
    QFETCH(int, first);
    QFETCH(int, selected);
    QFETCH(int, shown);
    QFETCH(int, newFirst);
    QFETCH(int, newSelected);
    QFETCH(bool, refill);
    CartBrowserPaging paging;
    // The state is set by hand instead of through LayOutRows, so that a short page (2 shown, 10
    // fitting) can be set up directly.
    paging.NoCarts = 100;
    paging.RowsThatFit = 10;
    paging.CartsOnPage = shown;
    paging.FirstCartOffset = first;
    paging.SelectedIndex = selected;
    bool moved = false;
    // Any name not matched below is taken as a jump: mid(5) drops the five characters of "jump ",
    // so "jump 27" calls JumpToCart(27).
    if (move == QLatin1String("rowBack"))
        moved = paging.RowBack();
    else if (move == QLatin1String("rowForward"))
        moved = paging.RowForward();
    else if (move == QLatin1String("pageBack"))
        moved = paging.PageBack();
    else if (move == QLatin1String("pageForward"))
        moved = paging.PageForward();
    else
        moved = paging.JumpToCart(move.mid(5).toInt());
    QCOMPARE(paging.FirstCartOffset, newFirst);
    QCOMPARE(paging.SelectedIndex, newSelected);
    // The moves return whether the rows need filling again, not whether the selection changed:
    // "row back in page" moves the selection and still returns false.
    QCOMPARE(moved, refill);
}

void TestCartBrowser::startingCart_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("cart");
    QTest::addColumn<QString>("tagAfter");
    // A tag that names no cart gives 0 and is left as it was. Only a tag that yields a cart is
    // used up and emptied.
    QTest::newRow("zero") << "0" << 0 << "0";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("not a number") << "abc" << 0 << "abc";
    QTest::newRow("a cart") << "42" << 42 << "";
    QTest::newRow("above the wall") << "5000" << 1200 << "";
}

void TestCartBrowser::startingCart() {
    QFETCH(QString, tag);
    QFETCH(int, cart);
    QFETCH(QString, tagAfter);
    // The call changes the tag it is given, so it must come before the check on the tag. QFETCH
    // made a local copy, so the table row itself is untouched.
    QCOMPARE(TakeStartingCart(tag, 1200), cart);
    QCOMPARE(tag, tagAfter);
}

void TestCartBrowser::jumpDecision_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("enabled");
    // Two separate answers are tested: whether Enter chooses the cart or only jumps to it, which
    // depends on the selected cart, and whether the jump button is enabled, which depends on the
    // wall's 1200 carts.
    QTest::newRow("the selected cart") << "12" << 12 << true << true;
    QTest::newRow("another cart") << "13" << 12 << false << true;
    QTest::newRow("empty") << "" << 12 << false << false;
    QTest::newRow("zero") << "0" << 12 << false << false;
    // The jump goes to the cart as rounded, half to even.
    QTest::newRow(".4 is cart 0") << ".4" << 12 << false << false;
    // 0.5 lies midway between 0 and 1 and goes to the even 0, which is no cart.
    QTest::newRow(".5 is cart 0") << ".5" << 12 << false << false;
    QTest::newRow("0.6 is cart 1") << "0.6" << 12 << false << true;
    // The tie goes down to the even 1200, which is still on the wall. Rounding halves up would
    // give 1201 and disable the button.
    QTest::newRow("1200.5 is cart 1200") << "1200.5" << 1 << false << true;
    QTest::newRow("last cart") << "1200" << 1 << false << true;
    QTest::newRow("above the wall") << "1201" << 1 << false << false;
}

void TestCartBrowser::jumpDecision() {
    QFETCH(QString, box);
    QFETCH(int, selected);
    QFETCH(bool, choose);
    QFETCH(bool, enabled);
    QCOMPARE(DecideJump(box, selected) == JumpAction::Choose, choose);
    QCOMPARE(JumpEnabled(box, 1200), enabled);
}

void TestCartBrowser::rowContent_data() {
    QTest::addColumn<int>("cart");
    QTest::addColumn<bool>("doubleView");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("lines");
    // The single view joins the title lines with a space and leaves out the empty one. The double
    // view of the same cart keeps the empty middle line, so its three lines hold their places.
    QTest::newRow("single view") << 1 << false << true << "1" << QStringList{"Hello World"};
    QTest::newRow("double view") << 1 << true << true << "1" << QStringList{"Hello", "", "World"};
    QTest::newRow("double view, three lines")
        << 2 << true << true << "2" << QStringList{"No End Set", "Artist Two", ""};
    // A cart without audio still has a visible, numbered row, but with an empty tag and one empty
    // line. Only numbers outside 1 to 1200 hide the row.
    QTest::newRow("no audio: no tag") << 4 << false << true << "" << QStringList{""};
    QTest::newRow("cart 0 hidden") << 0 << false << false << "" << QStringList{};
    QTest::newRow("beyond the wall hidden") << 1201 << false << false << "" << QStringList{};
}

void TestCartBrowser::rowContent() {
    QFETCH(int, cart);
    QFETCH(bool, doubleView);
    QFETCH(bool, visible);
    QFETCH(QString, tag);
    QFETCH(QStringList, lines);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    // NoCarts is the global wall size, so it must be read after useFixtureWall() has set it.
    const CartRowView row = CartRowFor(cart, NoCarts, doubleView);
    QCOMPARE(row.Visible, visible);
    QCOMPARE(row.Tag, tag);
    QCOMPARE(row.Lines, lines);
    QCOMPARE(row.Number, visible ? QString::number(cart) : QString());
}

void TestCartBrowser::dragData() {
    // The caller owns the returned QMimeData, so the unique_ptr frees it.
    std::unique_ptr<QMimeData> data(MakeControlDragData(QStringLiteral("pnlCart"), "17"));
    QString name, tag;
    QVERIFY(ReadControlDragData(data.get(), name, tag));
    QCOMPARE(name, QStringLiteral("pnlCart"));
    QCOMPARE(tag, QStringLiteral("17"));
    // Plain text that merely looks like a name and a tag must be refused. The two strings still
    // hold "pnlCart" and "17" from the first read, so the last check proves that a failed read
    // clears them.
    QMimeData other;
    other.setText(QStringLiteral("pnlCart\n17"));
    QVERIFY(!ReadControlDragData(&other, name, tag));
    QVERIFY(name.isEmpty() && tag.isEmpty());
}

void TestCartBrowser::tagContract_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("told"); // -1: UpdateRequestForm not called
    QTest::newRow("choose a row") << "row"
                                  << "3" << 3;
    QTest::newRow("click a panel") << "panel"
                                   << "2" << 2;
    // Index 3 is the fourth row, cart 4, as the page starts at cart 1. In the fixture wall that
    // cart has no audio, yet its number can still be chosen.
    QTest::newRow("click a number") << "number"
                                    << "4" << 4;
    QTest::newRow("cancel") << "cancel"
                            << "0" << 0;
    QTest::newRow("escape") << "escape"
                            << "0" << 0;
    QTest::newRow("close box") << "close"
                               << "" << -1;
    // The starting tag "0" leaves cart 1 selected and in the number box, so the first Enter
    // already chooses it.
    QTest::newRow("enter on the selected cart") << "enter"
                                                << "1" << 1;
}

void TestCartBrowser::tagContract() {
    QFETCH(QString, how);
    QFETCH(QString, tag);
    QFETCH(int, told);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmCartBrowser browser;
    browser.Tag = QStringLiteral("0");
    // -1 stands for "not called", because 0 is a real answer: it is what cancel and escape report.
    int heard = -1;
    browser.UpdateRequestForm = [&heard](qint32 cart) { heard = cart; };
    browser.show();
    QVERIFY(browser.isVisible());
    if (how == QLatin1String("row"))
        browser.ChooseRow(3);
    else if (how == QLatin1String("panel"))
        QTest::mouseClick(browser.pnlCart[1], Qt::LeftButton);
    else if (how == QLatin1String("number"))
        QTest::mouseClick(browser.cmdCartNumber[3], Qt::LeftButton);
    else if (how == QLatin1String("cancel"))
        browser.cmdCancel->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(browser.txtCartNumber, Qt::Key_Escape);
    else if (how == QLatin1String("close"))
        QVERIFY(!browser.close());
    else
        QTest::keyClick(browser.txtCartNumber, Qt::Key_Return);
    // Every way out hides the window, the close box included: close() returns false because the
    // close itself is refused, and the browser object stays usable.
    QVERIFY(!browser.isVisible());
    // The close box leaves the starting tag "0" as the opener put it; the
    // page was already read, so the tag is unchanged.
    QCOMPARE(browser.Tag, how == QLatin1String("close") ? QStringLiteral("0") : tag);
    QCOMPARE(heard, told);
    // The callback is dropped once it has been called, so an opener must set it again for each
    // request. After the close box it was not called and may still be set.
    QVERIFY(!browser.UpdateRequestForm || told == -1);
}

void TestCartBrowser::startingTagPlacesThePage() {
    // 5000 is held to the last cart, 1200, so the page starts at offset 1199 and its first row
    // shows 1200. The tag is emptied once it has been read.
    ShownBrowser shown(QStringLiteral("5000"));
    frmCartBrowser& browser = shown.browser;
    QCOMPARE(browser.SelectedCart(), 1200);
    QCOMPARE(browser.Paging().FirstCartOffset, 1199);
    QCOMPARE(browser.Tag, QString());
    QCOMPARE(browser.txtCartNumber->text(), QStringLiteral("1200"));
    QCOMPARE(browser.cmdCartNumber[0]->text(), QStringLiteral("1200"));
    // Hidden and shown again without a start: the page stays.
    browser.hide();
    // The tag "0" names no starting cart, so showing the window again keeps cart 1200 instead of
    // going back to cart 1.
    browser.Tag = QStringLiteral("0");
    browser.close();
    browser.show();
    QCOMPARE(browser.SelectedCart(), 1200);
}

void TestCartBrowser::jumpTwiceChooses() {
    ShownBrowser shown(QStringLiteral("0"));
    frmCartBrowser& browser = shown.browser;
    browser.txtCartNumber->setText(QStringLiteral("500"));
    QVERIFY(browser.cmdJumpCart->isEnabled());
    // The first Enter finds 500 in the box and cart 1 selected, so it only jumps. The second finds
    // box and selection equal, so it chooses the cart and hides the window.
    QTest::keyClick(browser.txtCartNumber, Qt::Key_Return);
    QVERIFY(browser.isVisible());
    QCOMPARE(browser.SelectedCart(), 500);
    QCOMPARE(browser.cmdCartNumber[0]->text(), QStringLiteral("500"));
    QTest::keyClick(browser.txtCartNumber, Qt::Key_Return);
    QVERIFY(!browser.isVisible());
    QCOMPARE(browser.Tag, QStringLiteral("500"));
}

void TestCartBrowser::jumpBeyondTheWallHidesRows() {
    ShownBrowser shown(QStringLiteral("0"));
    frmCartBrowser& browser = shown.browser;
    // The box keeps digits only and as many as the wall's numbers have.
    browser.txtCartNumber->clear();
    // The x is refused, and so is the final 9, because 1200 has four digits: "x13009" leaves 1300.
    QTest::keyClicks(browser.txtCartNumber, QStringLiteral("x13009"));
    QCOMPARE(browser.txtCartNumber->text(), QStringLiteral("1300"));
    QVERIFY(!browser.cmdJumpCart->isEnabled());
    // J does the same as Enter and is not typed into the box. It works while the jump button is
    // disabled, so the page moves to offset 1299, where 1200 - 1299 leaves no rows to show.
    QTest::keyClick(browser.txtCartNumber, Qt::Key_J);
    QCOMPARE(browser.SelectedCart(), 1300);
    for (QLabel* panel : browser.pnlCart)
        QVERIFY(!panel->isVisible());
    QTest::keyClick(browser.txtCartNumber, Qt::Key_J);
    QVERIFY(!browser.isVisible());
    QCOMPARE(browser.Tag, QStringLiteral("1300"));
}

void TestCartBrowser::doubleHeightHidesRows() {
    ShownBrowser shown(QStringLiteral("0"));
    frmCartBrowser& browser = shown.browser;
    const int single = browser.Paging().CartsOnPage;
    // With only one row, doubling the height could not lower the count, and the comparison below
    // would fail for the wrong reason.
    QVERIFY(single > 2);
    browser.chkDouble->setChecked(true);
    QCOMPARE(browser.PanelHeight, 630);
    const int doubled = browser.Paging().CartsOnPage;
    QVERIFY(doubled < single);
    QVERIFY(browser.pnlCart.size() >= single); // rows are kept, not destroyed
    // Rows past the new count must be hidden, not just left unfilled, or they would go on showing
    // their old carts.
    for (int i = 0; i < browser.pnlCart.size(); ++i)
        QCOMPARE(browser.pnlCart[i]->isVisible(), i < doubled);
    QCOMPARE(browser.pnlCart[0]->text(), QStringLiteral("Hello\n\nWorld"));
}

void TestCartBrowser::doubleHeightBoxKeysAndMouse() {
    ShownBrowser shown(QStringLiteral("0"));
    frmCartBrowser& browser = shown.browser;
    const int single = browser.Paging().CartsOnPage;
    // Greyed: rows of three heights.
    browser.chkDouble->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(browser.PanelHeight, 945);
    QVERIFY(browser.Paging().CartsOnPage < single);
    // A key on the box runs the layout for the box's value.
    browser.chkDouble->setCheckState(Qt::Unchecked);
    // The height is set to a wrong value by hand, without touching the box, so only a layout run
    // by the key press can bring it back to 315.
    browser.PanelHeight = 630;
    QTest::keyClick(browser.chkDouble, Qt::Key_A);
    QCOMPARE(browser.PanelHeight, 315);
    QCOMPARE(browser.Paging().CartsOnPage, single);
    // Releasing the mouse on it gives the cart-number box the focus.
    browser.chkDouble->setFocus();
    QTest::mouseClick(browser.chkDouble, Qt::LeftButton);
    // The window's own focusWidget() is asked, not QApplication's, so the check holds even when
    // the window is not active.
    QCOMPARE(browser.focusWidget(), browser.txtCartNumber);
    // Setting the greyed state earlier made the box tristate in Qt, so a click on the unchecked
    // box can lead to greyed instead of checked. The test therefore asks only that it is no longer
    // unchecked.
    QVERIFY(browser.chkDouble->checkState() != Qt::Unchecked);
}

// A jump to the next-to-last cart shows a short page; Page Up from there
// moves back a whole page of the rows that fit, and Page Down returns to
// the last full page.
void TestCartBrowser::pageUpAfterJumpingNearTheEnd() {
    ShownBrowser shown(QStringLiteral("0"));
    frmCartBrowser& browser = shown.browser;
    browser.activateWindow();
    // QApplication::focusWidget() is null until the window is active, so the wait has to come
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&browser));
    // Keys go where a real key press goes: to the focused box.
    QWidget* focused = QApplication::focusWidget();
    QCOMPARE(focused, browser.txtCartNumber);
    const int fit = browser.Paging().RowsThatFit;
    // If only two rows fitted, the page at cart 1199 would already be the last full page, and the
    // test would not cover a short one.
    QVERIFY(fit > 2);
    browser.txtCartNumber->setText(QStringLiteral("1199"));
    QTest::keyClick(focused, Qt::Key_Return);
    QCOMPARE(browser.cmdCartNumber[0]->text(), QStringLiteral("1199"));
    QCOMPARE(browser.Paging().CartsOnPage, 2);

    // With 12 rows fitting, the offsets run 1198, 1186, 1174. Moving by the two rows shown would
    // give 1196 instead.
    QTest::keyClick(focused, Qt::Key_PageUp);
    QCOMPARE(browser.Paging().FirstCartOffset, 1198 - fit);
    QCOMPARE(browser.cmdCartNumber[0]->text(), QString::number(1199 - fit));
    QCOMPARE(browser.Paging().CartsOnPage, fit);
    QTest::keyClick(focused, Qt::Key_PageUp);
    QCOMPARE(browser.Paging().FirstCartOffset, 1198 - 2 * fit);

    // With 12 rows fitting, the first Page Down goes from 1174 to 1186. The second would reach
    // 1198 but stops at 1200 - 12 = 1188 and selects the last cart.
    QTest::keyClick(focused, Qt::Key_PageDown);
    QTest::keyClick(focused, Qt::Key_PageDown);
    QCOMPARE(browser.Paging().FirstCartOffset, 1200 - fit);
    QCOMPARE(browser.SelectedCart(), 1200);
    QCOMPARE(browser.Paging().CartsOnPage, fit);
}

void TestCartBrowser::noAudioWallShowsNoRows() {
    PlayoutFixture fixture; // no data location: no part folder set
    QCOMPARE(CartsToBrowse(), 0);
    frmCartBrowser browser;
    browser.Tag = QStringLiteral("5");
    browser.show();
    QCOMPARE(browser.Paging().CartsOnPage, 0);
    // Moves on an empty wall must leave it empty and not bring up a row for a cart that does not
    // exist.
    QTest::keyClick(browser.txtCartNumber, Qt::Key_PageDown);
    QTest::keyClick(browser.txtCartNumber, Qt::Key_Down);
    QCOMPARE(browser.Paging().CartsOnPage, 0);
    for (QLabel* panel : browser.pnlCart)
        QVERIFY(!panel->isVisible());
    browser.txtCartNumber->setText(QStringLiteral("5"));
    QVERIFY(!browser.cmdJumpCart->isEnabled());
    // T finds no notes on an empty wall.
    const int before = int(QApplication::topLevelWidgets().size());
    QTest::keyClick(browser.txtCartNumber, Qt::Key_T);
    QCOMPARE(int(QApplication::topLevelWidgets().size()), before);

    fixture.useFixtureWall();
    QCOMPARE(CartsToBrowse(), 1200);
    // A count no audio wall has (a damaged Audwall.ini) lists nothing.
    for (const qint32 count : {2000000000, 1000000, 0, -5}) {
        // CartsToBrowse works from the global count at each call, so writing NoCarts takes effect
        // at once, without loading the wall again.
        NoCarts = count;
        QCOMPARE(CartsToBrowse(), 0);
    }
}

void TestCartBrowser::notesOpenInTheTextViewer() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmCartBrowser browser;
    browser.Tag = QStringLiteral("3"); // cart 3 has a rich-text notes file
    browser.show();
    QCOMPARE(browser.SelectedCart(), 3);
    // Only visible viewers are counted, so one that is closed but not yet deleted does not upset
    // the counts.
    const auto viewers = [] {
        QList<frmPrintPreview*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* viewer = qobject_cast<frmPrintPreview*>(w); viewer && viewer->isVisible())
                found.append(viewer);
        return found;
    };
    QTest::keyClick(browser.txtCartNumber, Qt::Key_T);
    QCOMPARE(viewers().size(), 1);
    // QPointer turns null when the viewer is deleted, which lets the test watch for that. A plain
    // pointer would dangle.
    QPointer<frmPrintPreview> viewer = viewers().first();
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Cart Information"));
    QVERIFY(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!viewer->isModal());
    QCOMPARE(viewer->rtfFile->toPlainText().trimmed(), QStringLiteral("Notes for cart three."));
    // The file name carries the cart number padded to five digits, so cart 3 gives 00003.
    QVERIFY(viewer->DisplayedFile().endsWith(QStringLiteral("CST00003.RTF"), Qt::CaseInsensitive));
    QVERIFY(viewer->saveButton && viewer->refreshButton && viewer->printButton);
    viewer->cmdOK->click();
    // The deletion needs the event loop to run, so the check is repeated for a while instead of
    // made once.
    QTRY_VERIFY(viewer.isNull()); // a modeless viewer deletes itself

    // Cart 1 has no notes file: nothing opens.
    browser.JumpToCart(1);
    QTest::keyClick(browser.txtCartNumber, Qt::Key_T);
    QVERIFY(viewers().isEmpty());
}

void TestCartBrowser::descriptionStripOnRequest() {
    ShownBrowser shown(QStringLiteral("0"));
    frmCartBrowser& browser = shown.browser;
    QVERIFY(!browser.pnlDescription->isVisible());
    const int rows = browser.Paging().CartsOnPage;
    // Setting the field alone changes nothing on screen; the strip appears with the next layout.
    browser.ShowDescription = true;
    browser.LayOut();
    QVERIFY(browser.pnlDescription->isVisible());
    QVERIFY(browser.lblDescription->text().isEmpty());
    // mapTo turns the box's position into window coordinates, as the box may sit inside another
    // widget. The strip must end above it.
    QVERIFY(browser.pnlDescription->geometry().bottom() <
            browser.txtCartNumber->mapTo(&browser, QPoint(0, 0)).y());
    // The strip takes height from the rows, but as the row count is rounded up, the loss may be
    // too small to cost a whole row. Equal counts are therefore allowed.
    QVERIFY(browser.Paging().CartsOnPage <= rows);
    // Every resize lays the window out again.
    browser.ShowDescription = false;
    browser.resize(browser.width() + 10, browser.height() + 10);
    QTRY_VERIFY(!browser.pnlDescription->isVisible());
}

// Opened as the main window's Ctrl+F1 opens it: on the screen, with the
// keyboard in the cart-number box, and the jump strip's caption whole.
void TestCartBrowser::opensOnScreenWithTheFocusAndUncutLabels() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    frmCartBrowser* browser = ShowCartBrowser();
    QVERIFY(browser);
    QVERIFY(QTest::qWaitForWindowActive(browser));
    QCOMPARE(QApplication::focusWidget(), browser->txtCartNumber);
    const QRect free = browser->screen()->availableGeometry();
    // frameGeometry includes the title bar and borders, so a window whose frame hangs off the
    // screen fails too. The message gives its position and size.
    QVERIFY2(free.contains(browser->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(browser->frameGeometry().x())
                            .arg(browser->frameGeometry().y())
                            .arg(browser->frameGeometry().width())
                            .arg(browser->frameGeometry().height())));
    auto* label = browser->findChild<QLabel*>(QStringLiteral("lblJumpToCart"));
    QVERIFY(label);
    // The size hint is the width the caption needs, so a narrower label would cut it off.
    QVERIFY(label->width() >= label->sizeHint().width());
    for (QPushButton* button : {browser->cmdJumpCart, browser->cmdFindCart, browser->cmdCancel})
        QVERIFY(button->width() >= button->fontMetrics().horizontalAdvance(button->text()));
    // close() only hides the browser, so the test has to delete it as well.
    browser->close();
    delete browser;
}

// QTEST_MAIN supplies main() with a QApplication. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCartBrowser)
#include "tst_cartbrowser.moc"
