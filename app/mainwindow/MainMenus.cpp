// The main window's menu bar, its tray icon with the tray menu, and the two
// popup menus that the service windows show.
#include "app/mainwindow/frmMain.h"

#include "app/tools/TextViewer.h"
#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/windows/frmSplash.h"
#include "platform/Prompter.h"
#include "playout/CartStore.h"
#include "playout/CastrelEnvironment.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace {

// The entry exists and can be connected or given a shortcut like a shown one; only its visibility
// is off.
QAction* HiddenAction(QMenu* menu, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setVisible(false);
    return action;
}

// Keeps the divider next to hidden entries out of sight as well.
QAction* HiddenSeparator(QMenu* menu) {
    QAction* separator = menu->addSeparator();
    separator->setVisible(false);
    return separator;
}

} // namespace

// Builds the menu bar, the tray menu and the two service popups and connects their entries.
// Service commands ask activeServiceWindow() at the moment they are triggered instead of keeping a
// window, so they follow the activation and do nothing when no service is active. Commands that
// open separate tools go through hooks such as OpenCartBrowser, which main sets after
// construction; each is tested first, so an unset hook makes its entry do nothing.
void frmMain::buildMenus() {
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuAddService = mnuFile->addAction(QStringLiteral("&Add Service"));
    mnuFileServiceProperties = mnuFile->addAction(QStringLiteral("Service &Properties"));
    mnuRemoveService = mnuFile->addAction(QStringLiteral("&Remove Service"));
    mnuFile->addSeparator();
    mnuCartBrowser = mnuFile->addAction(QStringLiteral("Cart &Browser"));
    mnuCartBrowser->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    mnuFile->addSeparator();
    mnuFilePageSetup = HiddenAction(mnuFile, QStringLiteral("Print Set&up..."));
    mnuFilePrint = HiddenAction(mnuFile, QStringLiteral("&Print..."));
    mnuFilePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    HiddenSeparator(mnuFile);
    mnuFileSend = HiddenAction(mnuFile, QStringLiteral("Sen&d..."));
    HiddenSeparator(mnuFile);
    mnuFileExit = mnuFile->addAction(QStringLiteral("E&xit"));
    connect(mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);
    connect(mnuAddService, &QAction::triggered, this, &frmMain::AddService);
    connect(mnuRemoveService, &QAction::triggered, this, [this] {
        if (ShowRemoveService)
            ShowRemoveService(*this);
    });
    connect(mnuCartBrowser, &QAction::triggered, this, [this] {
        if (OpenCartBrowser)
            OpenCartBrowser();
    });
    connect(mnuFilePageSetup, &QAction::triggered, this, &frmMain::mnuFilePageSetup_Click);
    // "Print..." asks the active window for its print; no window offers one.
    connect(mnuFileServiceProperties, &QAction::triggered, this, [this] {
        if (ServiceChildWindow* child = activeServiceWindow())
            child->EditProperties();
    });
    // Settled each time the menu opens, because the active service can change or disappear between
    // two openings.
    connect(mnuFile, &QMenu::aboutToShow, this, [this] {
        mnuFileServiceProperties->setEnabled(activeServiceWindow() != nullptr);
        mnuFilePrint->setEnabled(false);
    });

    mnuManual = menuBar()->addMenu(QStringLiteral("&Manual"));
    mnuSetManually = mnuManual->addAction(QStringLiteral("Set an Item's Information &Manually"));
    connect(mnuManual, &QMenu::aboutToShow, this,
            [this] { mnuSetManually->setEnabled(activeServiceWindow() != nullptr); });
    connect(mnuSetManually, &QAction::triggered, this, &frmMain::mnuSetManually_Click);

    mnuSettings = menuBar()->addMenu(QStringLiteral("&Settings"));
    mnuAutoSetup =
        HiddenAction(mnuSettings, QStringLiteral("&Automatically set-up Castrel on this computer"));
    HiddenSeparator(mnuSettings);
    mnuCastrelFileLocations = mnuSettings->addAction(QStringLiteral("&Castrel File Locations"));
    connect(mnuCastrelFileLocations, &QAction::triggered, this,
            &frmMain::mnuCastrelFileLocations_Click);
    connect(mnuAutoSetup, &QAction::triggered, this, &frmMain::mnuAutoSetup_Click);

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelpContents = mnuHelp->addAction(QStringLiteral("&Contents"));
    mnuHelpSearch = HiddenAction(mnuHelp, QStringLiteral("&Search For Help On..."));
    mnuHelpBar2 = mnuHelp->addSeparator();
    mnuSupportFile = mnuHelp->addAction(QStringLiteral("Create &Tolvane Support File"));
    mnuHelp->addSeparator();
    mnuUpdateInfo = mnuHelp->addAction(QStringLiteral("&Update Information"));
    mnuHelp->addSeparator();
    mnuHelpAbout = mnuHelp->addAction(QStringLiteral("&About ZNT.."));
    connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
    connect(mnuHelpContents, &QAction::triggered, this, &frmMain::openHelp);
    connect(mnuHelpSearch, &QAction::triggered, this, &frmMain::openHelp);
    connect(mnuSupportFile, &QAction::triggered, this, [this] {
        if (OpenSupportFileMaker)
            OpenSupportFileMaker(this);
    });
    connect(mnuUpdateInfo, &QAction::triggered, this, &frmMain::mnuUpdateInfo_Click);

    // This menu is not handed to the tray icon as its context menu. trayActivated pops it up
    // instead, so it appears only while the window lives in the tray.
    mPopupSys = new QMenu(QStringLiteral("&SysTray"), this);
    mPopupRestore = mPopupSys->addAction(QStringLiteral("&Restore"));
    mPopupSys->addSeparator();
    mnuSysTrayExit = mPopupSys->addAction(QStringLiteral("E&xit"));
    connect(mPopupRestore, &QAction::triggered, this, &frmMain::restoreFromTray);
    connect(mnuSysTrayExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);

    mnuPopupService = new QMenu(QStringLiteral("mnuPopupService"), this);
    mnuPopupServiceEdit = mnuPopupService->addAction(QStringLiteral("&Edit"));
    mnuPopupService->setDefaultAction(mnuPopupServiceEdit);
    mnuPopupService->addSeparator();
    mnuPopupServiceDelete = mnuPopupService->addAction(QStringLiteral("&Delete"));
    // Acts on whichever service window is active when the entry is chosen, not on the one that
    // asked for the popup.
    connect(mnuPopupServiceEdit, &QAction::triggered, this, [this] {
        if (ServiceChildWindow* child = activeServiceWindow())
            child->EditOutput();
    });
    connect(mnuPopupServiceDelete, &QAction::triggered, this, [this] {
        if (ServiceChildWindow* child = activeServiceWindow())
            child->DeleteOutput();
    });

    mnuPopupServiceMain = new QMenu(QStringLiteral("mnuPopupServiceMain"), this);
    mnuPopupServiceMainProperties = mnuPopupServiceMain->addAction(QStringLiteral("&Properties"));
    mnuPopupServiceMain->setDefaultAction(mnuPopupServiceMainProperties);
    connect(mnuPopupServiceMainProperties, &QAction::triggered, this, [this] {
        if (ServiceChildWindow* child = activeServiceWindow())
            child->EditProperties();
    });
}

// Only creates the icon. showMainWindow shows it later, and only when a system tray is available.
void frmMain::buildTray() {
    m_trayIcon = new QSystemTrayIcon(windowIcon(), this);
    m_trayIcon->setToolTip(QStringLiteral("Tolvane Zentrix"));
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { trayActivated(int(reason)); });
}

// Answers only while the window is both hidden and minimised. Qt counts a window minimised to the
// taskbar as visible, so in that state the icon does nothing.
void frmMain::trayActivated(int reason) {
    // Only a window that lives in the tray answers its icon.
    if (isVisible() || !isMinimized())
        return;
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    // Where the platform reports a double click as Trigger followed by DoubleClick, the first
    // restores the window and the second finds it visible and returns above.
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        restoreFromTray();
        break;
    case QSystemTrayIcon::Context:
        mPopupSys->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void frmMain::restoreFromTray() {
    // Clears the minimised flag alone, so a window that was maximised before comes back maximised.
    // This has to precede show(), which would otherwise bring it up still minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Serves both the File menu and the tray menu, so either way out asks the same question first.
void frmMain::mnuFileExit_Click() {
    if (AskToQuit())
        CloseByProgram();
}

// Uses the splash window as the About box: the OK button is made visible, the Dialog flag gives it
// a dialog's frame, and exec() holds here until it is closed. The window is local and is gone when
// this returns.
void frmMain::mnuHelpAbout_Click() {
    frmSplash about;
    about.cmdOK->setVisible(true);
    about.setWindowFlags(Qt::Dialog);
    about.setWindowTitle(QStringLiteral("About ZNT"));
    about.exec();
}

void frmMain::mnuCastrelFileLocations_Click() {
    if (ShowFileLocations)
        ShowFileLocations(this);
    // Runs after the dialog so that changed locations take effect, and also when no dialog hook is
    // set. The result is not used here, while connectAudioWall at start-up decides by it.
    ConnectAudioWall(0, false);
}

void frmMain::mnuAutoSetup_Click() {
    if (!CastrelDataLocation.isEmpty())
        return;
    Prompter::current().message(
        QStringLiteral("You must setup your Castrel File Locations before you can use this tool"),
        PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
    // Goes through the menu command rather than the dialog hook, so the audio wall is connected
    // again afterwards too.
    mnuCastrelFileLocations_Click();
}

// Needs an active service as well as the hook, which main sets to ShowManualEntryFor. The entry
// window keeps sending to the service that is active now, even if another one is activated later.
void frmMain::mnuSetManually_Click() {
    ServiceChildWindow* child = activeServiceWindow();
    if (child && OpenManualEntry)
        OpenManualEntry(this, *child);
}

void frmMain::mnuUpdateInfo_Click() {
    const QString path = UpdatesFilePath();
    // A reported length of zero or less opens nothing, so the viewer is not shown for an empty
    // file.
    if (GetFileLength(path) <= 0)
        return;
    frmPrintPreview viewer(this);
    viewer.DisplayFile(path, QStringLiteral("Update Information"), 1, false);
}

void frmMain::mnuFilePageSetup_Click() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.exec();
}

// The message appears only when a hook is set and returns false. With no hook the command ends
// silently.
void frmMain::openHelp() {
    const QString path = HelpFilePath();
    if (OpenHelpFile && !OpenHelpFile(path))
        Prompter::current().message(NoHelpViewerMessage(path), PromptIcon::Exclamation,
                                    PromptButtons::Ok, AppInfo::Title);
}

// Finds the service by position: m_subWindows[i] and Services[i] belong together, so code that
// adds or removes a service must change both lists in step. If the active sub-window is at index
// 2, the result is Services[2]. The result is null when no sub-window is active or the active one
// is not in the list, and callers have to test for that.
ServiceChildWindow* frmMain::activeServiceWindow() const {
    const QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    if (!active)
        return nullptr;
    for (size_t i = 0; i < m_subWindows.size(); ++i) {
        if (m_subWindows[i] == active)
            return Services[i].get();
    }
    return nullptr;
}

// The window argument is not used. The entries act on the active service window, so the window
// that asks for the popup must be the active one.
void frmMain::ShowServicePopup(QWidget* /*serviceWindow*/, const QPoint& globalPos) {
    mnuPopupService->popup(globalPos);
}

// Follows the same rule as ShowServicePopup.
void frmMain::ShowServiceMainPopup(QWidget* /*serviceWindow*/, const QPoint& globalPos) {
    mnuPopupServiceMain->popup(globalPos);
}
