#include "service/frmService.h"

#include "core/ProgramLog.h"
#include "service/GridColumns.h"
#include "service/GridView.h"
#include "service/MainWindowLink.h"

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

constexpr int kTwips = GridView::kTwipsPerPixel;

} // namespace

frmService::frmService(MainWindowLink& mainWindow, ServiceDialogs& dialogs,
                       const OutputFactory& factory, QWidget* parent)
    : QWidget(parent), m_mainWindow(mainWindow), m_core(mainWindow, dialogs, factory) {
    BuildControls();
    LayOutControls();
    m_core.IsMinimised = [this] { return IsMinimisedNow(); };
    connect(&m_core, &ServiceWindowCore::displayChanged, this, &frmService::ShowState);
    connect(&m_core.StatusBar1, &StatusPanels::changed, this, &frmService::ShowStatusBar);
    connect(&m_core, &ServiceWindowCore::busyCursor, this, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    ShowStatusBar();
}

frmService::~frmService() {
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
    pnlServiceNumber->setMinimumSize(32, 24);
    pnlServiceDisabled = new QLabel(this);
    pnlServiceDisabled->setAlignment(Qt::AlignCenter);
    pnlServiceDisabled->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlServiceDisabled->setAutoFillBackground(true);
    pnlServiceDisabled->hide();
    grdItemInfo = new GridView(m_core.grdItemInfo, this);
    grdOutputs = new GridView(m_core.grdOutputs, this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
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
    pnlServiceNumber->installEventFilter(this);
    cmdAddOutput->installEventFilter(this);
}

void frmService::LayOutControls() {
    auto* top = new QHBoxLayout;
    top->addWidget(pnlServiceNumber);
    top->addWidget(lblServiceNameDesc);
    top->addWidget(lblServiceName, 1);
    top->addWidget(cmdSettings);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddOutput);
    buttons->addStretch(1);
    buttons->addWidget(cmdForceUpdate);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(top);
    layout->addWidget(lblItemInformationDesc);
    layout->addWidget(grdItemInfo, 3);
    layout->addWidget(lblOutputsDesc);
    layout->addWidget(grdOutputs, 2);
    layout->addLayout(buttons);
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
    m_unloading = true;
    if (m_core.Loaded())
        m_core.Unload();
}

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
        PlaceDisabledNotice();
        pnlServiceDisabled->show();
        pnlServiceDisabled->raise();
    } else {
        pnlServiceDisabled->hide();
    }
}

void frmService::PlaceDisabledNotice() {
    const int gap = 60 / kTwips;
    const QRect number = pnlServiceNumber->geometry();
    const int left = number.right() + 1 + gap;
    pnlServiceDisabled->setGeometry(left, number.top(), width() - left - gap,
                                    height() - 120 / kTwips);
}

void frmService::ShowStatusBar() {
    const StatusPanels& panels = m_core.StatusBar1;
    StatusBar1->setVisible(panels.Visible());
    for (qsizetype i = 0; i < StatusPanels::Keys.size(); ++i) {
        m_panels[i]->setText(panels.Text(StatusPanels::Keys[i]));
        m_panels[i]->setVisible(panels.PanelVisible(StatusPanels::Keys[i]));
    }
}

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
    if (IsMinimisedNow() || width() * kTwips <= 1000 || height() * kTwips <= 2000)
        return;
    FitLastColumn(m_core.grdOutputs, grdOutputs->viewport()->width() * kTwips);
    FitLastColumn(m_core.grdItemInfo, grdItemInfo->viewport()->width() * kTwips);
}

void frmService::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        m_mainWindow.ShowServiceMainPopup(this, event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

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
