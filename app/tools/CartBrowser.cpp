/*
 * Shows the audio wall as a scrolling list of carts, one of which can be chosen, reported or
 * dragged. CartBrowserPaging works out which carts are on the page and which row is selected; its
 * row steps and jumps return true when the rows must be filled again, and the window then calls
 * showCarts, otherwise showSelection. Positions and row heights are held in twips and turned into
 * pixels when widgets are placed. Mouse and key events arrive mainly through eventFilter. A choice
 * ends in ReturnCartNumber, which hides the window and answers the pending request, or in
 * NotifyCartChosen, which leaves it open.
 */
#include "app/tools/CartBrowser.h"
#include "core/windows/WidgetHelpers.h"

#include "app/tools/CartFind.h"
#include "app/tools/KeyCodes.h"
#include "app/tools/TextViewer.h"
#include "core/LeadingNumber.h"
#include "core/windows/SystemColour.h"
#include "playout/CartStore.h"
#include "playout/PlayoutPath.h"
#include "playout/PlayoutText.h"
#include "sources/ItemSourceHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDrag>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int TwipsPerPixel = 15;
constexpr int MinimumSizeTwips = 3630;
constexpr int MaximumSizeTwips = 15000;
constexpr auto ControlDragFormat = "application/x-znt-control";

int ToPixels(double twips) {
    return int(std::lround(twips / TwipsPerPixel));
}

// The value the browser asks the cart preview about for the Space key.
constexpr qint16 CartPreviewKeyValue = 15;

} // namespace

// Works in twips and rounds up, so a row cut off at the bottom still counts: an area of 4500 with
// panels of 315 gives 4470 / 315 = 14.19, so 15 rows. An area of 30 or less gives no rows.
qint32 CartBrowserPaging::LayOutRows(qint32 areaHeight, qint32 panelHeight) {
    if (panelHeight <= 0)
        panelHeight = 315;
    const double q = double(areaHeight - 30) / panelHeight;
    qint32 rows = q > 0 ? qint32(std::floor(q)) : 0;
    if (q > rows)
        ++rows;
    // The page steps use this count, while CartsOnPage shrinks near the end of the wall: with 100
    // carts, offset 94 and 15 fitting rows, CartsOnPage becomes 6 and RowsThatFit stays 15.
    RowsThatFit = rows;
    if (rows + FirstCartOffset > NoCarts)
        rows = NoCarts - FirstCartOffset;
    CartsOnPage = qMax(0, rows);
    return CartsOnPage;
}

// Returns true when the page itself moved and its carts must be read again. From row 1 the
// selection stays on that row and the offset drops by one, until it reaches 0.
bool CartBrowserPaging::RowBack() {
    --SelectedIndex;
    if (SelectedIndex > 0)
        return false;
    SelectedIndex = 1;
    if (FirstCartOffset <= 0)
        return false;
    --FirstCartOffset;
    return true;
}

// The selection moves down to the last row of the page; from there it stays on that row and the
// offset grows by one. The first check stops it at the last cart.
bool CartBrowserPaging::RowForward() {
    if (SelectedCart() >= NoCarts)
        return false;
    ++SelectedIndex;
    if (SelectedIndex <= CartsOnPage)
        return false;
    SelectedIndex = CartsOnPage;
    if (FirstCartOffset + CartsOnPage >= NoCarts)
        return false;
    ++FirstCartOffset;
    return true;
}

// Steps by what fits, not by CartsOnPage, so that leaving a shortened last page goes back a full
// page. Offset 10 with 15 rows would give -5, so the list starts at cart 1 with row 1 selected;
// otherwise the selected row number is kept.
bool CartBrowserPaging::PageBack() {
    FirstCartOffset -= RowsThatFit;
    if (FirstCartOffset < 0) {
        FirstCartOffset = 0;
        SelectedIndex = 1;
    }
    return true;
}

// Past the end the page is pulled back to stay full, with the last cart selected. With 100 carts,
// 15 rows and offset 80, the new offset 95 reaches too far, so it becomes 85 and the row 15, which
// is cart 100.
bool CartBrowserPaging::PageForward() {
    FirstCartOffset += RowsThatFit;
    if (FirstCartOffset + RowsThatFit > NoCarts) {
        FirstCartOffset = qMax(0, NoCarts - RowsThatFit);
        // An empty wall keeps row 1 selected.
        SelectedIndex = qMax(1, NoCarts - FirstCartOffset);
    }
    return true;
}

// A cart already on the page changes just the selected row and returns false. Another cart becomes
// the first row: cart 40 gives offset 39 and row 1. Zero or a negative number changes nothing.
bool CartBrowserPaging::JumpToCart(qint32 n) {
    if (n <= 0)
        return false;
    if (n > FirstCartOffset && n <= FirstCartOffset + CartsOnPage) {
        SelectedIndex = n - FirstCartOffset;
        return false;
    }
    FirstCartOffset = n - 1;
    SelectedIndex = 1;
    return true;
}

qint32 CartsToBrowse() {
    // A count no audio wall has leaves the wall unconnected: nothing to list.
    if (!CartCountUsable())
        return 0;
    // The search covers the parts up to the one that holds the last cart. One part with a
    // directory is enough to list the whole wall; with none the browser stays empty.
    const int lastPart = qBound(1, GetCartPart(NoCarts), CartPartCount);
    for (int p = 1; p <= lastPart; ++p) {
        if (!TrimBlanks(CartPart[p].Directory).isEmpty())
            return NoCarts;
    }
    return 0;
}

// Clears the tag once its number is taken, so that a starting cart serves one opening. "250" on a
// wall of 100 carts gives 100. A tag without a positive number, such as "0", is left as it is and
// gives 0.
qint32 TakeStartingCart(QString& tag, qint32 noCarts) {
    double v = LeadingNumber(tag);
    if (v <= 0)
        return 0;
    if (v > noCarts)
        v = noCarts;
    tag = QString();
    return RoundToLong(v);
}

// The same command moves and chooses. With cart 12 selected, "40" means jump; once 40 is the
// selected cart, the same text means choose.
JumpAction DecideJump(const QString& boxText, qint32 selectedCart) {
    const float v = float(LeadingNumber(boxText));
    return v == float(selectedCart) ? JumpAction::Choose : JumpAction::Jump;
}

bool JumpEnabled(const QString& boxText, qint32 noCarts) {
    // The cart the jump goes to: ".4" would be cart 0.
    const double v = LeadingWholeNumber(boxText);
    return v > 0 && v <= noCarts;
}

CartRowView CartRowFor(qint32 c, qint32 noCarts, bool doubleView) {
    CartRowView row;
    if (c <= 0 || c > noCarts) {
        row.BackColor = BlankCartInfo.BackColor;
        row.ForeColor = BlankCartInfo.ForeColor;
        return row;
    }
    CartInfo info;
    GetCartInfo(info, c); // an unreadable cart comes back as the blank record
    row.Visible = true;
    row.Number = QString::number(c);
    // A cart without a duration gets an empty tag, and eventFilter starts no drag from a row whose
    // tag holds no positive number.
    row.Tag = info.Duration > 0 ? row.Number : QString();
    row.BackColor = info.BackColor;
    row.ForeColor = info.ForeColor;
    if (doubleView) {
        row.Lines = {info.Title1.trimmed(), info.Title2.trimmed(), info.Title3.trimmed()};
    } else {
        QString title;
        row.Lines = {GetCartTitle(info, true, title).trimmed()};
    }
    return row;
}

// Name and tag travel as one UTF-8 text joined by a line break. ReadControlDragData splits at the
// first break, so the name must not contain one, while the tag may. The caller owns the result
// until it hands it to a QDrag.
QMimeData* MakeControlDragData(const QString& controlName, const QString& tag) {
    auto* data = new QMimeData;
    data->setData(QLatin1String(ControlDragFormat),
                  (controlName + QLatin1Char('\n') + tag).toUtf8());
    return data;
}

bool ReadControlDragData(const QMimeData* data, QString& controlName, QString& tag) {
    // Both results are emptied before the format is checked, so foreign data returns false without
    // leaving values from an earlier read.
    controlName.clear();
    tag.clear();
    if (!data || !data->hasFormat(QLatin1String(ControlDragFormat)))
        return false;
    const QString text = QString::fromUtf8(data->data(QLatin1String(ControlDragFormat)));
    controlName = text.section(QLatin1Char('\n'), 0, 0);
    tag = text.section(QLatin1Char('\n'), 1);
    return true;
}

// The window.

frmCartBrowser::frmCartBrowser(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmCartBrowser"));
    setWindowTitle(QStringLiteral("Cart Browser"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    m_paging.NoCarts = CartsToBrowse();

    pnlDescription = new QFrame;
    pnlDescription->setObjectName(QStringLiteral("pnlDescription"));
    pnlDescription->setFrameStyle(QFrame::Panel | QFrame::Raised);
    lblDescription = new QLabel(pnlDescription);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    auto* descriptionLayout = new QHBoxLayout(pnlDescription);
    descriptionLayout->setContentsMargins(4, 2, 4, 2);
    descriptionLayout->addWidget(lblDescription);
    pnlDescription->setVisible(false);

    m_jumpStrip = new QWidget;
    auto* jumpLayout = new QHBoxLayout(m_jumpStrip);
    jumpLayout->setContentsMargins(2, 2, 2, 2);
    auto* lblJumpToCart = new QLabel(QStringLiteral("Jump to &Cart:"));
    lblJumpToCart->setObjectName(QStringLiteral("lblJumpToCart"));
    txtCartNumber = new QLineEdit;
    // Room for the five digits of the largest walls.
    txtCartNumber->setMinimumWidth(
        txtCartNumber->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 12);
    // Letter commands that handleKey does not consume go on to this box; the digits-only validator
    // keeps them out of the text.
    txtCartNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), txtCartNumber));
    lblJumpToCart->setBuddy(txtCartNumber);
    cmdJumpCart = new QPushButton(QStringLiteral("&Jump"));
    cmdFindCart = new QPushButton(QStringLiteral("&Find"));
    jumpLayout->addWidget(lblJumpToCart);
    jumpLayout->addWidget(txtCartNumber, 1);
    jumpLayout->addWidget(cmdJumpCart);
    jumpLayout->addWidget(cmdFindCart);

    auto* scrolls = new QVBoxLayout;
    const char* scrollTexts[2][2] = {{"\u25B2\u25B2", "\u25BC\u25BC"}, {"\u25B2", "\u25BC"}};
    for (int i = 0; i < 2; ++i) {
        cmdBigScroll[i] = new QPushButton(QString::fromUtf8(scrollTexts[0][i]));
        cmdSmallScroll[i] = new QPushButton(QString::fromUtf8(scrollTexts[1][i]));
        // Without a focus policy of their own, the scroll buttons leave the keyboard where it was
        // when they are clicked.
        cmdBigScroll[i]->setFocusPolicy(Qt::NoFocus);
        cmdSmallScroll[i]->setFocusPolicy(Qt::NoFocus);
    }
    scrolls->addWidget(cmdBigScroll[0]);
    scrolls->addWidget(cmdSmallScroll[0]);
    scrolls->addStretch();
    scrolls->addWidget(cmdSmallScroll[1]);
    scrolls->addWidget(cmdBigScroll[1]);

    m_cartArea = new QWidget;
    m_cartArea->setObjectName(QStringLiteral("pnlCartLabels"));
    m_cartArea->installEventFilter(this);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_cartArea, 1);
    middle->addLayout(scrolls);

    chkDouble = new QCheckBox;
    chkDouble->setTristate(true);
    chkDouble->setToolTip(QStringLiteral("When checked, this doubles the height of each cart, "
                                         "giving more display space for the cart descriptions."));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkDouble);
    bottom->addWidget(cmdCancel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(pnlDescription);
    layout->addWidget(m_jumpStrip);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(cmdJumpCart, &QPushButton::clicked, this, &frmCartBrowser::Jump);
    connect(cmdFindCart, &QPushButton::clicked, this, [this] {
        if (SelectedCart() <= m_paging.NoCarts)
            ShowFind(ShowChildFormsModally);
    });
    connect(cmdBigScroll[0], &QPushButton::clicked, this, &frmCartBrowser::PageBack);
    connect(cmdBigScroll[1], &QPushButton::clicked, this, &frmCartBrowser::PageForward);
    connect(cmdSmallScroll[0], &QPushButton::clicked, this, &frmCartBrowser::RowBack);
    connect(cmdSmallScroll[1], &QPushButton::clicked, this, &frmCartBrowser::RowForward);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { ReturnCartNumber(0); });
    connect(chkDouble, &QCheckBox::stateChanged, this, &frmCartBrowser::SetDoubleHeight);
    connect(txtCartNumber, &QLineEdit::textChanged, this, [this](const QString& text) {
        cmdJumpCart->setEnabled(JumpEnabled(text, m_paging.NoCarts));
    });
    // Qt sends a key press to the focused control first. The filter lets handleKey see it before
    // the control does, and m_keyWatched tells keyPressEvent which controls were served that way,
    // so that a key they pass on does not act twice.
    for (QWidget* w : {static_cast<QWidget*>(txtCartNumber), static_cast<QWidget*>(cmdJumpCart),
                       static_cast<QWidget*>(cmdFindCart), static_cast<QWidget*>(chkDouble),
                       static_cast<QWidget*>(cmdCancel)}) {
        w->installEventFilter(this);
        m_keyWatched.insert(w);
    }
    cmdJumpCart->setEnabled(false);
    // The window opens with the cart-number box focused.
    setFocusProxy(txtCartNumber);

    // The size limits, never so narrow that the jump strip's captions are cut.
    const QSize fits = layout->minimumSize();
    setMinimumSize(qMax(ToPixels(MinimumSizeTwips), fits.width()),
                   qMax(ToPixels(MinimumSizeTwips), fits.height()));
    setMaximumSize(ToPixels(MaximumSizeTwips), ToPixels(MaximumSizeTwips));
    resize(qMax(ToPixels(3660), minimumWidth()), ToPixels(6000));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // QRect::right() is the last pixel inside the area, hence the + 1. On a screen 1920 pixels
    // wide, a 244 pixel window gives 1676 * 15 - 30 = 25110 twips, which leaves 2 pixels free at
    // the right edge.
    LeftPosition = (free.right() + 1 - width()) * TwipsPerPixel - 30;
    showCarts();
}

frmCartBrowser::~frmCartBrowser() {
    UpdateRequestForm = nullptr;
}

// Rows are added but not removed; layOutRows hides the spare ones. Button and panel are appended
// together, so one index means the same row in both lists, which rowOf and showCarts rely on.
void frmCartBrowser::ensureRow(int row) {
    while (pnlCart.size() < row) {
        auto* number = new QPushButton(m_cartArea);
        number->setObjectName(QStringLiteral("cmdCartNumber"));
        number->setFocusPolicy(Qt::NoFocus);
        number->installEventFilter(this);
        // Read before the append, so the first button gets 1, in step with SelectedIndex, which
        // counts from 1.
        const int index = int(cmdCartNumber.size()) + 1;
        connect(number, &QPushButton::clicked, this, [this, index] { ChooseRow(index); });
        auto* panel = new QLabel(m_cartArea);
        panel->setObjectName(QStringLiteral("pnlCart"));
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setAutoFillBackground(true);
        panel->installEventFilter(this);
        cmdCartNumber.append(number);
        pnlCart.append(panel);
    }
}

void frmCartBrowser::LayOut() {
    pnlDescription->setVisible(ShowDescription);
    // Showing or hiding the description changes the height left for the carts. The layout is
    // applied at once because showCarts counts the rows from the cart area's current height.
    if (QLayout* windowLayout = layout())
        windowLayout->activate();
    showCarts();
}

void frmCartBrowser::layOutRows() {
    m_paging.NoCarts = CartsToBrowse();
    // The box takes as many digits as the wall's numbers have.
    txtCartNumber->setMaxLength(qMax(1, int(QString::number(m_paging.NoCarts).size())));
    m_paging.LayOutRows(m_cartArea->height() * TwipsPerPixel, PanelHeight);
    const int rowHeight = ToPixels(PanelHeight);
    const int numberWidth = ToPixels(735);
    ensureRow(m_paging.CartsOnPage);
    // Goes over all rows made so far, not just those of the page, so that rows left from a taller
    // page are hidden.
    for (int i = 0; i < pnlCart.size(); ++i) {
        const bool used = i < m_paging.CartsOnPage;
        const int top = i * rowHeight + 1;
        cmdCartNumber[i]->setGeometry(1, top, numberWidth, rowHeight);
        const int left = numberWidth + 2;
        pnlCart[i]->setGeometry(left, top, qMax(1, m_cartArea->width() - 2 - left), rowHeight);
        cmdCartNumber[i]->setVisible(used);
        pnlCart[i]->setVisible(used);
    }
}

void frmCartBrowser::showCarts() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The loop below clears the highlight of the rows it fills. Without this reset, showSelection
    // would take an unchanged selected row as already highlighted and leave it plain.
    m_highlightedIndex = -1;
    const bool doubleView = chkDouble->checkState() != Qt::Unchecked;
    // The rows shown are limited near the end of the wall; every page gets
    // as many as fit again.
    layOutRows();
    for (int i = 1; i <= m_paging.CartsOnPage; ++i) {
        const CartRowView row =
            CartRowFor(i + m_paging.FirstCartOffset, m_paging.NoCarts, doubleView);
        QPushButton* number = cmdCartNumber[i - 1];
        QLabel* panel = pnlCart[i - 1];
        number->setStyleSheet(QString());
        number->setText(row.Number);
        number->setProperty("Tag", row.Tag);
        panel->setProperty("Tag", row.Tag);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, ColourFromValue(quint32(row.BackColor)));
        palette.setColor(QPalette::WindowText, ColourFromValue(quint32(row.ForeColor)));
        panel->setPalette(palette);
        const int width = panel->width() - ToPixels(120);
        QStringList lines;
        for (const QString& line : row.Lines)
            lines.append(TruncateToWidth(panel->fontMetrics(), line, width));
        panel->setText(lines.join(QLatin1Char('\n')));
        number->setVisible(row.Visible);
        panel->setVisible(row.Visible);
    }
    showSelection();
    QApplication::restoreOverrideCursor();
}

void frmCartBrowser::showSelection() {
    const int selected = m_paging.SelectedIndex;
    if (selected != m_highlightedIndex) {
        if (m_highlightedIndex >= 1 && m_highlightedIndex <= cmdCartNumber.size())
            cmdCartNumber[m_highlightedIndex - 1]->setStyleSheet(QString());
        if (selected >= 1 && selected <= cmdCartNumber.size())
            cmdCartNumber[selected - 1]->setStyleSheet(
                QStringLiteral("background-color: rgb(0, 0, 192); color: white;"));
        m_highlightedIndex = selected;
    }
    // A changed number also runs the textChanged handler, which enables or disables Jump. It also
    // makes an unedited box equal to the selected cart, which DecideJump reads as a choice.
    txtCartNumber->setText(QString::number(SelectedCart()));
    focusBox();
}

// A redraw can run while the window is hidden or in the background; the focus is then left alone.
void frmCartBrowser::focusBox() {
    if (isActiveWindow() && isVisible() && txtCartNumber->isEnabled())
        txtCartNumber->setFocus();
}

void frmCartBrowser::JumpToCart(qint32 crtNo) {
    if (m_paging.JumpToCart(crtNo))
        showCarts();
    else if (crtNo > 0)
        showSelection();
}

// Cancel and Escape pass 0, which stands for no choice. The position is set back to the right edge
// of the screen the window is on now, so a place the user dragged it to is not kept for the next
// opening.
void frmCartBrowser::ReturnCartNumber(qint32 cartNumber) {
    if (const QScreen* shown = screen())
        LeftPosition = (shown->availableGeometry().right() + 1 - width()) * TwipsPerPixel - 30;
    Tag = QString::number(cartNumber);
    hide();
    m_activated = false;
    // The callback is taken out before it runs, so one request gets one answer and the callback
    // can set a new one. The window is already hidden and m_activated cleared, so opening it again
    // from there starts afresh.
    if (auto notify = std::exchange(UpdateRequestForm, nullptr))
        notify(cartNumber);
}

// Typing 40 and jumping moves to cart 40 and leaves 40 in the box; jumping again finds the two
// equal and returns 40. The text is selected after a move so that the next digits typed replace
// it.
void frmCartBrowser::Jump() {
    const QString text = txtCartNumber->text();
    const qint32 v = RoundToLong(LeadingNumber(text));
    if (DecideJump(text, SelectedCart()) == JumpAction::Choose) {
        ReturnCartNumber(v);
        return;
    }
    JumpToCart(v);
    txtCartNumber->selectAll();
    focusBox();
}

void frmCartBrowser::RowBack() {
    if (m_paging.RowBack())
        showCarts();
    else
        showSelection();
}

void frmCartBrowser::RowForward() {
    if (SelectedCart() >= m_paging.NoCarts)
        return;
    if (m_paging.RowForward())
        showCarts();
    else
        showSelection();
}

void frmCartBrowser::PageBack() {
    m_paging.PageBack();
    showCarts();
}

void frmCartBrowser::PageForward() {
    m_paging.PageForward();
    showCarts();
}

void frmCartBrowser::ChooseRow(int row) {
    m_paging.SelectedIndex = row;
    qint32 c = SelectedCart();
    if (PlayOnDblClick) {
        NotifyCartChosen(c); // the window stays open
        return;
    }
    ReturnCartNumber(c);
}

void frmCartBrowser::ShowNotes() {
    // An empty wall still has row 1 selected, so the number must be checked against the wall
    // before a file is looked up.
    const qint32 c = SelectedCart();
    if (c < 1 || c > m_paging.NoCarts)
        return;
    bool found = false;
    const QString file = GetCartNotesFileName(c, found);
    if (!found)
        return;
    auto* viewer = new frmPrintPreview;
    viewer->DisplayFile(PlayoutLocalPath(file), QStringLiteral("Cart Information"),
                        ShowChildFormsModally ? 1 : 0, true);
    // A modeless viewer deletes itself when closed; a modal one has been
    // closed by now, and one that showed nothing was never opened.
    if (!viewer->isVisible())
        delete viewer;
}

void frmCartBrowser::ShowFind(bool modal) {
    ShowFindCart(this, SelectedCart(), modal);
}

// The three states give three row heights: unchecked 315 twips (21 pixels), checked 630 (42) and
// partially checked 945 (63). LayOut then counts the rows anew.
void frmCartBrowser::SetDoubleHeight(int checkState) {
    const int value = checkState == Qt::Checked ? 1 : (checkState == Qt::PartiallyChecked ? 2 : 0);
    PanelHeight = (value + 1) * 315;
    LayOut();
}

// Runs on Show and on WindowActivate. The first run of an opening places the window and takes the
// starting cart from Tag; m_activated keeps later activations from moving the window or the list
// again.
void frmCartBrowser::activated() {
    focusBox();
    // An activation that arrives after the window was hidden again must not
    // take the returned number for a starting cart.
    if (!isVisible())
        return;
    if (m_activated) {
        if (std::exchange(m_checkFrame, false))
            keepOnScreen();
        return;
    }
    move(ToPixels(LeftPosition), ToPixels(TopPosition));
    keepOnScreen();
    // The frame's size may not be final when the window is first shown, so the next activation
    // checks the position once more.
    m_checkFrame = true;
    const qint32 start = TakeStartingCart(Tag, m_paging.NoCarts);
    m_activated = true;
    // The result is not needed here, because LayOut fills the rows in either case.
    if (start > 0)
        m_paging.JumpToCart(start);
    LayOut();
}

void frmCartBrowser::keepOnScreen() {
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QRect free = shown->availableGeometry();
    const QRect frame = frameGeometry();
    // The frame is pushed back from the right edge first and from the left edge last, so a window
    // wider than the screen keeps its left side visible. The line below does the same for the
    // title bar at the top.
    const int x = qMax(free.left(), qMin(frame.left(), free.right() + 1 - frame.width()));
    const int y = qMax(free.top(), qMin(frame.top(), free.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        move(x, y);
}

bool frmCartBrowser::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        activated();
    return QWidget::event(event);
}

int frmCartBrowser::rowOf(QObject* widget) const {
    for (int i = 0; i < pnlCart.size(); ++i)
        if (pnlCart[i] == widget || cmdCartNumber[i] == widget)
            return i + 1;
    return 0;
}

// Returning true keeps the event from the watched widget. Number buttons choose through their
// clicked signal, so the mouse branches that choose a row are for panels, which as labels have no
// such signal.
bool frmCartBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_cartArea && event->type() == QEvent::Resize) {
        showCarts();
        return false;
    }
    if (event->type() == QEvent::KeyPress && watched != m_cartArea) {
        // handleKey may hide the window, as Escape does; the check box's action below is skipped
        // then.
        const bool consumed = handleKey(static_cast<QKeyEvent*>(event));
        // Any key on the double-height box runs its action as a click does.
        if (watched == chkDouble && isVisible())
            SetDoubleHeight(chkDouble->checkState());
        return consumed;
    }
    // A click on the check box hands the keyboard back to the number box; returning false still
    // lets the box change its state.
    if (watched == chkDouble && event->type() == QEvent::MouseButtonRelease) {
        txtCartNumber->setFocus();
        return false;
    }
    const int row = rowOf(watched);
    if (row == 0)
        return QWidget::eventFilter(watched, event);
    const bool isPanel = watched == pnlCart[row - 1];
    const bool isMouse =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
        event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
    if (!isMouse)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_paging.SelectedIndex = row;
        showSelection();
        if (isPanel) {
            m_dragStart = mouse->position().toPoint();
            m_mouseIsDown = mouse->button() == Qt::LeftButton &&
                            LeadingNumber(pnlCart[row - 1]->property("Tag").toString()) > 0;
        }
        break;
    case QEvent::MouseMove:
        // A drag needs a left press on a cart with a tag and more than 5 pixels of movement along
        // one axis, so a slightly unsteady click still chooses the cart.
        if (isPanel && mouse->buttons() != Qt::NoButton && m_mouseIsDown && AllowDragging &&
            m_dragStart.x() >= 0 &&
            (qAbs(mouse->position().x() - m_dragStart.x()) > 5 ||
             qAbs(mouse->position().y() - m_dragStart.y()) > 5)) {
            // Cleared before exec, which runs its own event loop until the drag ends, so that
            // further movement does not start a second drag.
            m_mouseIsDown = false;
            auto* drag = new QDrag(pnlCart[row - 1]);
            drag->setMimeData(MakeControlDragData(QStringLiteral("pnlCart"),
                                                  pnlCart[row - 1]->property("Tag").toString()));
            drag->exec(Qt::CopyAction);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (isPanel) {
            // A negative x marks that no press is pending; the MouseMove test above checks for it.
            m_dragStart = QPoint(-1, -1);
            if (mouse->button() == Qt::LeftButton) {
                m_mouseIsDown = false;
                ChooseRow(row);
                return true;
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (isPanel) {
            ChooseRow(row);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmCartBrowser::keyPressEvent(QKeyEvent* event) {
    // Keys that a watched control passed on were handled on their way in.
    if (!m_keyWatched.contains(focusWidget()) && handleKey(event))
        return;
    QWidget::keyPressEvent(event);
}

// Returns true when the key is used up. On false the focused control gets it too, which is how
// digits reach the number box.
bool frmCartBrowser::handleKey(QKeyEvent* event) {
    const qint32 shift = ShiftBitsOf(event->modifiers());
    const int key = event->key();
    if (key == Qt::Key_Q && (shift & 2)) {
        if (shift & 1)
            HandleCtrlShiftKey();
        else
            HandleCtrlKey(1);
        return true;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        qint32 keyCode = KeyCodeOf(key);
        // The selected cart is passed along just when bit 4 of shift is set; otherwise the cart
        // argument is 0.
        FilterKeyCode(keyCode, shift, (shift & 4) ? SelectedCart() : 0);
        return true;
    }
    switch (key) {
    case Qt::Key_Up:
        RowBack();
        return true;
    case Qt::Key_Down:
        RowForward();
        return true;
    case Qt::Key_PageUp:
        PageBack();
        return false;
    case Qt::Key_PageDown:
        PageForward();
        return false;
    // The key is not consumed: a space matches no letter command, so false is returned and the
    // focused control still receives it.
    case Qt::Key_Space: {
        qint16 value = CartPreviewKeyValue;
        if (IsCartPreviewKeyEnabled(value)) {
            qint32 c = SelectedCart();
            StartCartPreview(c, 0);
        }
        break;
    }
    case Qt::Key_J:
        Jump();
        return true;
    case Qt::Key_Escape:
        ReturnCartNumber(0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The Jump button is the window's default button.
        if (cmdJumpCart->isEnabled())
            Jump();
        return true;
    default:
        break;
    }
    return handleTypedCharacter(event->text().toUpper());
}

// The caller passes upper case, so both cases of a letter work. N opens the find window with the
// opposite modality to F. The result is false even when a command ran, so the character travels
// on.
bool frmCartBrowser::handleTypedCharacter(const QString& typed) {
    const qint32 c = SelectedCart();
    if (typed == QLatin1String("L")) {
        frmPrintPreview viewer; // never shown
        PreparePrintPreview(c, &viewer);
    } else if (typed == QLatin1String("T")) {
        ShowNotes();
    } else if (typed == QLatin1String("F") && c <= m_paging.NoCarts) {
        ShowFind(ShowChildFormsModally);
    } else if (typed == QLatin1String("N") && c <= m_paging.NoCarts) {
        ShowFind(!ShowChildFormsModally);
    } else if (typed == QLatin1String("B") && c > 0) {
        ShowFind(ShowChildFormsModally);
    }
    return false;
}

void frmCartBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every layout follows ShowDescription; the cart area's new size then
    // lays out the rows.
    pnlDescription->setVisible(ShowDescription);
}

void frmCartBrowser::closeEvent(QCloseEvent* event) {
    // The close box only hides the window; the tag stays as it is.
    m_activated = false;
    // Ignoring the event keeps Qt from closing the window, which is hidden instead. Unlike
    // ReturnCartNumber, this path neither calls nor clears UpdateRequestForm.
    event->ignore();
    hide();
}

void frmCartBrowser::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Both a returned number and the close box go through hide(), so this signal follows either;
    // for a returned number it comes before the callback.
    emit hidden();
}

frmCartBrowser* ShowCartBrowser() {
    static QPointer<frmCartBrowser> shared;
    // The QPointer turns null when the window is deleted, so the next call makes a new one. The
    // window has no parent to delete it, which is why it is tied to aboutToQuit.
    if (!shared) {
        shared = new frmCartBrowser;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, shared.data(),
                         &QObject::deleteLater);
    }
    // Must be set before show(), whose Show event makes activated() read the tag. "0" means no
    // starting cart, so the list stays where it was.
    shared->Tag = QStringLiteral("0");
    shared->show();
    shared->raise();
    // Opened from the main window's menu or its Ctrl+F1, the browser takes
    // the keyboard.
    shared->activateWindow();
    return shared;
}
