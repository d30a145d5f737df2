#pragma once

#include "playout/CartRecord.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;

// The paging of the cart browser: which carts a page shows and which one is
// selected. Cart numbers run from 1 to noCarts; row i shows cart
// FirstCartOffset + i.
struct CartBrowserPaging {
    qint32 NoCarts = 0;
    qint32 FirstCartOffset = 0;
    qint32 SelectedIndex = 1;
    // Rows shown on this page: the rows that fit, fewer near the end of the
    // wall.
    qint32 CartsOnPage = 0;
    // Rows that fit in the cart area, whatever the position: the length of
    // a page move, so that paging back from a short last page moves a whole
    // page.
    qint32 RowsThatFit = 0;

    qint32 SelectedCart() const { return FirstCartOffset + SelectedIndex; }

    // Rows for a cart area of areaHeight twips with rows of panelHeight
    // twips (a partly visible last row counts): sets RowsThatFit, and
    // CartsOnPage to that limited to the carts left from FirstCartOffset on.
    // Returns CartsOnPage.
    qint32 LayOutRows(qint32 areaHeight, qint32 panelHeight);

    // Each returns true when the page moved (a refill is needed).
    bool RowBack();
    bool RowForward();
    bool PageBack();
    bool PageForward();
    // Makes cart n the selected cart; n not above 0 does nothing. Not
    // limited to NoCarts: rows beyond it come out hidden.
    bool JumpToCart(qint32 n);
};

// The number of carts the browser lists: NoCarts while the audio wall has a
// part folder set, 0 without an audio wall (no data location).
qint32 CartsToBrowse();

// The starting cart of a browser's tag (handled at its first activation):
// 0 when the tag reads as no number above 0 (tag unchanged); else the
// number limited to noCarts, and the tag is set to the empty text.
qint32 TakeStartingCart(QString& tag, qint32 noCarts);

// What the Jump action does with the number typed in the box.
enum class JumpAction { Choose, Jump };
JumpAction DecideJump(const QString& boxText, qint32 selectedCart);
// The Jump button is enabled only for 0 < v <= noCarts.
bool JumpEnabled(const QString& boxText, qint32 noCarts);

// One row of a page as shown.
struct CartRowView {
    bool Visible = false;
    QString Number;    // the number button's caption
    QString Tag;       // the cart number when it has playable audio, else empty
    QStringList Lines; // panel title lines: one in the single view, three in the double
    qint32 BackColor = 0;
    qint32 ForeColor = 0;
};
// Row content of cart c (read with GetCartInfo; an unreadable cart shows
// as the blank record).
CartRowView CartRowFor(qint32 c, qint32 noCarts, bool doubleView);

// Drag data of a window control: its name and its tag.
QMimeData* MakeControlDragData(const QString& controlName, const QString& tag);
bool ReadControlDragData(const QMimeData* data, QString& controlName, QString& tag);

class frmFindCart;

// The cart browser: the carts of the audio wall, a page of rows at a time.
// The cart number passes in and out through Tag: the opener sets the
// starting cart, the browser sets the chosen cart (or "0" for Cancel) and
// hides itself.
class frmCartBrowser : public QWidget {
    Q_OBJECT
public:
    explicit frmCartBrowser(QWidget* parent = nullptr);
    ~frmCartBrowser() override;

    QString Tag;
    bool AllowDragging = false;
    qint32 LeftPosition = 0; // twips
    qint32 TopPosition = 30;
    qint32 PanelHeight = 315;
    bool ShowChildFormsModally = false;
    bool PlayOnDblClick = false;
    // Shows the description strip above the browser area (at the next
    // layout).
    bool ShowDescription = false;
    // Told of every returned cart number.
    std::function<void(qint32)> UpdateRequestForm;

    const CartBrowserPaging& Paging() const { return m_paging; }
    qint32 SelectedCart() const { return m_paging.SelectedCart(); }

    void JumpToCart(qint32 crtNo);
    void ReturnCartNumber(qint32 cartNumber);
    // The Jump button's action (also J and Enter).
    void Jump();
    void RowBack();
    void RowForward();
    void PageBack();
    void PageForward();
    // Chooses the cart of row (1-based).
    void ChooseRow(int row);
    // Shows the notes of the selected cart; the find window.
    void ShowNotes();
    void ShowFind(bool modal);
    void SetDoubleHeight(int checkState);
    // The window layout: the description strip, the rows, the page.
    void LayOut();

    QFrame* pnlDescription = nullptr;
    QLabel* lblDescription = nullptr;
    // Row widgets (index 0 is row 1); rows are created when needed and kept.
    QVector<QPushButton*> cmdCartNumber;
    QVector<QLabel*> pnlCart;
    QLineEdit* txtCartNumber = nullptr;
    QPushButton* cmdJumpCart = nullptr;
    QPushButton* cmdFindCart = nullptr;
    QPushButton* cmdBigScroll[2] = {};
    QPushButton* cmdSmallScroll[2] = {};
    QCheckBox* chkDouble = nullptr;
    QPushButton* cmdCancel = nullptr;

signals:
    void hidden();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layOutRows();
    void ensureRow(int row);
    void showCarts();
    void showSelection();
    void focusBox();
    void activated();
    // Moves the window so that its frame, title bar included, lies on the
    // screen's free area.
    void keepOnScreen();
    int rowOf(QObject* widget) const;
    // The browser's keys; true when the key is consumed.
    bool handleKey(QKeyEvent* event);
    bool handleTypedCharacter(const QString& typed);

    CartBrowserPaging m_paging;
    qint32 m_highlightedIndex = -1;
    bool m_activated = false;
    // The first activation after placing checks the frame once more: the
    // window manager's title bar is known only by then.
    bool m_checkFrame = false;
    QPoint m_dragStart{-1, -1};
    bool m_mouseIsDown = false;
    QWidget* m_cartArea = nullptr;
    QWidget* m_jumpStrip = nullptr;
    QSet<QWidget*> m_keyWatched;
};

// Shows the main window's one shared cart browser (browse only).
frmCartBrowser* ShowCartBrowser();
