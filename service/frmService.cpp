/*
 * Builds and lays out the service window's widgets and ties them to m_core, which holds the state
 * and does the work. Clicks go out as calls on m_core or m_mainWindow; changes come back as
 * signals, on which ShowState and ShowStatusBar read the core afresh and redraw. Load shows the
 * service number, so that has to be set beforehand. Until Unload has begun, a close request only
 * minimises the window; m_unloading tells the two cases apart.
 */
#include "service/frmService.h"

#include "core/ProgramLog.h"
#include "core/windows/TwipsScale.h"
#include "service/GridColumns.h"
#include "service/GridView.h"
#include "service/MainWindowLink.h"
#include "steerlink/NetworkControlServer.h"
#include "steerlink/windows/ServerStatusStrip.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The number panel is as wide as a short button.
constexpr int kNumberPanelTwips = 480;
// The window is too small for the resize rule up to these inner sizes.
constexpr int kSmallestWidthTwips = 1000;
// At 1440 twips to the inch and 96 pixels to the inch, 1000 twips is about 67 pixels and 2000
// about 133.
constexpr int kSmallestHeightTwips = 2000;

// A grid's title with its button at the right.
QHBoxLayout* GridTitleRow(QLabel* title, QWidget* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(button);
    return row;
}

} // namespace

frmService::frmService(MainWindowLink& mainWindow, ServiceDialogs& dialogs,
                       const OutputFactory& factory, QWidget* parent)
    : QWidget(parent), m_mainWindow(mainWindow), m_core(mainWindow, dialogs, factory) {
    BuildControls();
    LayOutControls();
    // Lets m_core learn the minimised state, which may belong to the frame around this widget.
    m_core.IsMinimised = [this] { return IsMinimisedNow(); };
    connect(&m_core, &ServiceWindowCore::displayChanged, this, &frmService::ShowState);
    connect(&m_core.StatusBar1, &StatusPanels::changed, this, &frmService::ShowStatusBar);
    // Qt keeps override cursors on a stack, so each busy true needs its own false; a missing one
    // would leave the wait cursor on for the whole application.
    connect(&m_core, &ServiceWindowCore::busyCursor, this, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // StatusPanels signals changes only, so its starting texts and visibilities are fetched once
    // here.
    ShowStatusBar();
}

frmService::~frmService() {
    // Runs while m_core and the child widgets still exist; they are destroyed after this body.
    // After an earlier Unload it does nothing.
    Unload();
}

void frmService::BuildControls() {
    cmdAddOutput = new QPushButton(QStringLiteral("Add Output"), this);
    cmdSettings = new QToolButton(this);
    cmdSettings->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    cmdSettings->setToolTip(QStringLiteral("Settings"));
    cmdForceUpdate = new QPushButton(QStringLiteral("Force an Information Update now"), this);
    lblServiceNameDesc = new QLabel(QStringLiteral("Service Name:"), this);
    lblServiceName = new QLabel(this);
    lblItemInformationDesc = new QLabel(QStringLiteral("Item Info:"), this);
    lblOutputsDesc = new QLabel(QStringLiteral("Outputs:"), this);
    pnlServiceNumber = new QLabel(this);
    pnlServiceNumber->setAlignment(Qt::AlignCenter);
    const TwipsScale scale = TwipsScale::Of(*this);
    // 480 twips is a third of an inch, 32 pixels at 96 to the inch.
    pnlServiceNumber->setMinimumSize(scale.X(kNumberPanelTwips), 0);
    pnlServiceDisabled = new QLabel(this);
    pnlServiceDisabled->setAlignment(Qt::AlignCenter);
    pnlServiceDisabled->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The notice lies over other widgets, so it has to paint its own background or they would show
    // through.
    pnlServiceDisabled->setAutoFillBackground(true);
    pnlServiceDisabled->hide();
    grdItemInfo = new GridView(m_core.grdItemInfo, this);
    grdOutputs = new GridView(m_core.grdOutputs, this);
    steerlinkServerStrip = new steerlink::ServerStatusStrip(
        m_core.steerlinkServer(), this, steerlink::ServerStatusStrip::Rows::One);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // Labels are appended in the order of Keys; StatusPanel and ShowStatusBar use a key's position
    // there as the index into m_panels.
    for (const QString& key : StatusPanels::Keys) {
        auto* panel = new QLabel(this);
        panel->setObjectName(key);
        StatusBar1->addWidget(panel, key == QStringLiteral("information") ? 1 : 0);
        m_panels.append(panel);
    }
    imgList = new QObject(this);
    imgList->setObjectName(QStringLiteral("imgList"));
    HWndGrab1 = new QObject(this);
    HWndGrab1->setObjectName(QStringLiteral("HWndGrab1"));

    connect(cmdAddOutput, &QPushButton::clicked, this, [this] { m_core.cmdAddOutput_Click(); });
    connect(cmdSettings, &QToolButton::clicked, this, [this] { m_core.EditProperties(); });
    connect(cmdForceUpdate, &QPushButton::clicked, this, [this] { m_core.cmdForceUpdate_Click(); });
    connect(grdOutputs, &GridView::gridDoubleClicked, this, [this] { m_core.EditOutput(); });
    connect(grdOutputs, &GridView::enterPressed, this, [this] { m_core.EditOutput(); });
    connect(grdOutputs, &GridView::rightButtonPressed, this,
            [this](const QPoint& at) { m_mainWindow.ShowServicePopup(this, at); });
    connect(grdOutputs, &GridView::viewportResized, this, &frmService::FitColumns);
    connect(grdItemInfo, &GridView::viewportResized, this, &frmService::FitColumns);
    // A QLabel has no clicked signal and a QPushButton's clicked does not report the right button,
    // so eventFilter watches the presses on these two.
    pnlServiceNumber->installEventFilter(this);
    cmdAddOutput->installEventFilter(this);
}

// A compact layout, so that the window's design size shows a few rows of
// both grids: the service's name and the server strip along the top, the
// two grids side by side under their titles and buttons, the status bar.
void frmService::LayOutControls() {
    auto* top = new QHBoxLayout;
    top->addWidget(pnlServiceNumber);
    top->addWidget(lblServiceNameDesc);
    top->addWidget(lblServiceName, 1);
    top->addWidget(cmdSettings);
    top->addSpacing(TwipsScale::Of(*this).X(120));
    top->addWidget(steerlinkServerStrip);

    auto* grids = new QGridLayout;
    grids->setHorizontalSpacing(4);
    grids->setVerticalSpacing(1);
    grids->addLayout(GridTitleRow(lblItemInformationDesc, cmdForceUpdate), 0, 0);
    grids->addLayout(GridTitleRow(lblOutputsDesc, cmdAddOutput), 0, 1);
    grids->addWidget(grdItemInfo, 1, 0);
    grids->addWidget(grdOutputs, 1, 1);
    grids->setColumnStretch(0, 1);
    grids->setColumnStretch(1, 1);
    // Spare height goes to the grids, so the title row above them stays as low as its contents
    // allow.
    grids->setRowStretch(1, 1);

    // pnlServiceDisabled is added to no layout: it floats above the other widgets, and
    // PlaceDisabledNotice sets its geometry.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addLayout(grids, 1);
    layout->addWidget(StatusBar1);
}

void frmService::Load() {
    pnlServiceNumber->setText(QString::number(m_core.ServiceNumber));
    setWindowTitle(QStringLiteral("Service ") + QString::number(m_core.ServiceNumber));
    m_core.Load();
}

void frmService::Unload() {
    if (m_unloading)
        return;
    // Set before the core unloads, so that a close arriving from then on is accepted instead of
    // minimising, and a repeated call returns above.
    m_unloading = true;
    // A window destroyed without ever being loaded skips the core's unload.
    if (m_core.Loaded())
        m_core.Unload();
}

// Gives null for an unknown key, so callers have to check.
QLabel* frmService::StatusPanel(const QString& key) const {
    const qsizetype i = StatusPanels::Keys.indexOf(key);
    return i >= 0 ? m_panels[i] : nullptr;
}

void frmService::ShowState() {
    const bool enabled = m_core.Enabled();
    cmdAddOutput->setEnabled(enabled);
    cmdForceUpdate->setEnabled(enabled);
    cmdSettings->setEnabled(enabled);
    cmdSettings->setVisible(enabled);
    lblServiceName->setText(m_core.ServiceNameCaption());
    // The number panel looks raised while the service runs, sunken while not.
    pnlServiceNumber->setFrameStyle(QFrame::Panel | (enabled ? QFrame::Raised : QFrame::Sunken));
    if (m_core.DisabledNoticeShown()) {
        pnlServiceDisabled->setText(QStringLiteral("This Service has not been enabled\n"
                                                   "(To enable it, click the number to the left)"));
        // Placed before it is shown, since the window may have been resized while the notice was
        // off; resizeEvent moves it only while it is on.
        PlaceDisabledNotice();
        pnlServiceDisabled->show();
        // Lifted above its sibling widgets, which would otherwise be able to cover it.
        pnlServiceDisabled->raise();
    } else {
        pnlServiceDisabled->hide();
    }
}

void frmService::PlaceDisabledNotice() {
    const TwipsScale scale = TwipsScale::Of(*this);
    const int gap = scale.X(60);
    const QRect number = pnlServiceNumber->geometry();
    // QRect::right() is the last column inside the rectangle, hence the + 1. With the number panel
    // ending at 41 and a gap of 4, left is 46, and a window 600 wide gives a notice 550 wide, with
    // the same gap at its right.
    const int left = number.right() + 1 + gap;
    pnlServiceDisabled->setGeometry(left, number.top(), width() - left - gap,
                                    height() - scale.Y(120));
}

void frmService::ShowStatusBar() {
    const StatusPanels& panels = m_core.StatusBar1;
    StatusBar1->setVisible(panels.Visible());
    for (qsizetype i = 0; i < StatusPanels::Keys.size(); ++i) {
        m_panels[i]->setText(panels.Text(StatusPanels::Keys[i]));
        m_panels[i]->setVisible(panels.PanelVisible(StatusPanels::Keys[i]));
    }
}

// Inside an MDI area the sub-window, not this widget, carries the minimised state; without one,
// this widget is its own frame. The const_cast lets the const IsMinimisedNow share this with
// closeEvent, which changes the window.
QWidget* frmService::FrameWindow() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return const_cast<frmService*>(this);
}

bool frmService::IsMinimisedNow() const {
    return FrameWindow()->isMinimized();
}

void frmService::closeEvent(QCloseEvent* event) {
    if (m_unloading) {
        event->accept();
        return;
    }
    // The user's close only minimises: the service keeps running.
    event->ignore();
    FrameWindow()->showMinimized();
}

void frmService::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_core.DisabledNoticeShown())
        PlaceDisabledNotice();
    FitColumns();
}

void frmService::FitColumns() {
    // The grids report their own resizes too: only then are their viewports
    // laid out, and only a laid-out viewport tells the free width.
    const TwipsScale scale = TwipsScale::Of(*this);
    // When minimised, or at or below either limit, the columns keep the widths they have.
    if (IsMinimisedNow() || scale.TwipsX(width()) <= kSmallestWidthTwips ||
        scale.TwipsY(height()) <= kSmallestHeightTwips)
        return;
    FitInformationColumn(m_core.grdOutputs, grdOutputs->GridWidthTwips());
    FitInformationColumn(m_core.grdItemInfo, grdItemInfo->GridWidthTwips());
}

void frmService::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        m_mainWindow.ShowServiceMainPopup(this, event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

// Returning true ends the event's delivery: a right press never reaches the Add Output button,
// while a left press falls through and becomes an ordinary click. The number panel acts on the
// press itself, not on the release.
bool frmService::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == cmdAddOutput && mouse->button() == Qt::RightButton) {
            m_mainWindow.ShowServiceMainPopup(this, mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == pnlServiceNumber && mouse->button() == Qt::LeftButton) {
            m_core.pnlServiceNumber_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
