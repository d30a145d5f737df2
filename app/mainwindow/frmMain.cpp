#include "app/mainwindow/frmMain.h"

#include "app/mainwindow/RemoveService.h"
#include "app/mainwindow/StatusForm.h"
#include "core/AppInfo.h"
#include "core/PreviousInstance.h"
#include "core/ProgramLog.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "core/ServiceCount.h"
#include "core/windows/TwipsScale.h"
#include "core/windows/frmSplash.h"
#include "platform/Prompter.h"
#include "platform/Wait.h"
#include "playout/windows/frmFileLocations.h"
#include "playout/windows/frmMultiConfig.h"
#include "service/frmService.h"
#include "sources/FieldRule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

void Log(const QString& text) {
    WriteLog(text, -1);
}

const QString ZntKey = QStringLiteral("Software\\Tolvane\\ZNT");

// An update run, a pre-cue or a travel-flag send is in progress.
bool ServiceSending(ServiceChildWindow& child) {
    return child.ServiceInfo().Updating || child.ServiceInfo().Sending();
}

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(frmSplash::BuiltInLogo()));
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    buildMenus();
    buildTray();

    CreatePlayoutDialogs = [](QWidget* owner) -> std::unique_ptr<PlayoutDialogs> {
        return std::make_unique<WindowPlayoutDialogs>(owner);
    };
    ShowFileLocations = [](QWidget* owner) {
        frmFileLocations dialog(owner);
        dialog.exec();
    };
    SystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    ShowRemoveService = [](frmMain& owner) {
        frmRemoveService dialog(owner);
        dialog.exec();
    };
    ReloadServiceSettings = [](ServiceChildWindow& window) {
        if (auto* service = qobject_cast<frmService*>(window.Window()))
            service->LoadSettings();
    };
    OpenHelpFile = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    ProgramFolder = QCoreApplication::applicationDirPath();
    connect(&PreviousInstance::instance(), &PreviousInstance::showRequested, this,
            &frmMain::restoreFromTray);
}

frmMain::~frmMain() {
    if (!m_unloaded)
        unloadStep();
    // The service windows go before the rest of the main window, which they
    // report to.
    for (QMdiSubWindow* sub : std::exchange(m_subWindows, {}))
        delete sub;
    Services.clear();
}

QString frmMain::QuitQuestion() {
    return QStringLiteral("Are you sure you want to quit from ZNT?\n\nIf Castrel is using ZNT as "
                          "it's 'On-Air Controller' then it will be automatically switch itself "
                          "'Off-Air'");
}

QString frmMain::NoHelpViewerMessage(const QString& helpFile) {
    return QStringLiteral(
               "The help file could not be opened: no program to show it was found.\n\n") +
           QDir::toNativeSeparators(helpFile);
}

QString frmMain::UpdatingQuestion() {
    return QStringLiteral("ZNT cannot be closed until it has finished updating it's outputs\n\n"
                          "Do you want it to close when it has finished?");
}

ServiceLayout frmMain::ServiceWindowLayout() const {
    ServiceLayout result;
    result.scale = TwipsScale::Of(*m_mdiArea);
    return result;
}

void frmMain::createServiceWindow(qint16 serviceNumber) {
    std::unique_ptr<ServiceChildWindow> child;
    if (CreateServiceWindow)
        child = CreateServiceWindow(*this, serviceNumber);
    QMdiSubWindow* sub = nullptr;
    if (child && child->Window()) {
        sub = m_mdiArea->addSubWindow(child->Window());
        sub->setGeometry(ServiceWindowLayout().serviceGeometry(serviceNumber));
    }
    // A service added while a close waits starts no send, as the others.
    if (child && bCloseOnFinished)
        child->ServiceInfo().RefuseNewSends();
    Services.push_back(std::move(child));
    m_subWindows.push_back(sub);
}

void frmMain::LoadServices() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (NumberServices < 1)
        NumberServices = 1;
    mnuRemoveService->setEnabled(NumberServices > 1);
    mnuAddService->setEnabled(NumberServices < kMaxServices);
    Log(QStringLiteral("Pre-create Services"));
    for (qint32 i = 1; i <= NumberServices; ++i) {
        if (i > qint32(Services.size())) {
            try {
                createServiceWindow(qint16(i));
            } catch (...) {
                // A window that cannot be made is left out; the others go on.
                if (qint32(Services.size()) < i) {
                    Services.push_back(nullptr);
                    m_subWindows.push_back(nullptr);
                }
            }
        }
    }
    Log(QStringLiteral("Services Created OK"));
    sizeToServices();
    Log(QStringLiteral("Set window size OK"));
    QApplication::restoreOverrideCursor();
}

void frmMain::AddService() {
    // A count above the most services is refused at the next start.
    if (NumberServices >= kMaxServices)
        return;
    Log(QStringLiteral("Incrementing NumberServices"));
    ++NumberServices;
    SaveRegistryLong(HKEY_LOCAL_MACHINE, ZntKey, QStringLiteral("NumberServices"), NumberServices,
                     0);
    Log(QStringLiteral("Loading New Service info"));
    LoadServices();
    const size_t index = size_t(NumberServices - 1);
    if (index >= Services.size() || !Services[index])
        return;
    Log(QStringLiteral("Displaying New Service"));
    if (QMdiSubWindow* sub = m_subWindows[index]) {
        sub->show();
        m_mdiArea->setActiveSubWindow(sub);
    }
    Log(QStringLiteral("Editing New Service"));
    Services[index]->EditProperties();
}

ServiceChildWindow* frmMain::ServiceWindow(qint32 serviceNumber) const {
    if (serviceNumber < 1 || size_t(serviceNumber) > Services.size())
        return nullptr;
    return Services[size_t(serviceNumber) - 1].get();
}

void frmMain::RemoveService(qint32 serviceNumber) {
    // Only an existing service can go; also in the middle of a send, which
    // then ends on what it owns.
    if (serviceNumber < 1 || serviceNumber > NumberServices)
        return;
    const QString key = ServiceRegistryKey(serviceNumber);
    if (serviceNumber < NumberServices) {
        // A service in the middle leaves its window, not enabled, so that
        // every other service keeps its number.
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, key);
        if (size_t(serviceNumber) <= Services.size() && Services[serviceNumber - 1] &&
            ReloadServiceSettings)
            ReloadServiceSettings(*Services[serviceNumber - 1]);
    } else {
        // The window stores its settings as it unloads; the key goes after.
        while (qint32(Services.size()) >= serviceNumber)
            unloadLastService();
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, key);
        --NumberServices;
        SaveRegistryLong(HKEY_LOCAL_MACHINE, ZntKey, QStringLiteral("NumberServices"),
                         NumberServices, 0);
    }
    LoadServices();
    // A removed service's sends count as ended: a close that waited for
    // them completes once the others' have.
    ServiceFinished();
}

void frmMain::unloadLastService() {
    std::unique_ptr<ServiceChildWindow> child = std::move(Services.back());
    QMdiSubWindow* sub = m_subWindows.back();
    Services.pop_back();
    m_subWindows.pop_back();
    if (child)
        child->Unload();
    delete sub;
}

QString frmMain::HelpFilePath() const {
    return QDir(ProgramFolder).filePath(QStringLiteral("ZNT.CHM"));
}

QString frmMain::UpdatesFilePath() const {
    return QDir(ProgramFolder).filePath(QStringLiteral("UPDATES.TXT"));
}

void frmMain::sizeToServices() {
    if (QLayout* own = QMainWindow::layout())
        own->activate();
    const QSize decorations = frameGeometry().size() - geometry().size();
    const QSize nonClient = decorations + (size() - m_mdiArea->viewport()->size());
    const QScreen* shown = screen();
    const QRect workArea = shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
    const ServiceLayout twips = ServiceWindowLayout();
    const QRect outer = twips.mainWindowGeometry(NumberServices, nonClient, workArea);
    Log(QStringLiteral("Pre-set window size OK"));

    // The user may change the height only.
    const int innerWidth = outer.width() - decorations.width();
    setMinimumWidth(innerWidth);
    setMaximumWidth(innerWidth);
    setMinimumHeight(std::min(twips.scale.Y(ServiceLayout::MinimumHeightTwips),
                              outer.height() - decorations.height()));
    setMaximumHeight(twips.scale.Y(ServiceLayout::MaximumHeightTwips));
    // The position includes the frame, so the title bar stays on the screen.
    move(outer.topLeft());
    resize(innerWidth, outer.height() - decorations.height());
}

bool frmMain::AnyServiceSending() const {
    for (const auto& child : Services) {
        if (child && ServiceSending(*child))
            return true;
    }
    return false;
}

void frmMain::ServiceFinished() {
    if (!bCloseOnFinished || m_closeQueued)
        return;
    // The send that called us is still on the stack: the close completes
    // from the event loop, once it has returned.
    m_closeQueued = true;
    QTimer::singleShot(0, this, &frmMain::completeWaitingClose);
}

void frmMain::completeWaitingClose() {
    m_closeQueued = false;
    // A send still in progress finishes the job when it ends; a close
    // request whose questions are up decides itself once they are answered.
    if (!bCloseOnFinished || m_closeQuestions > 0 || AnyServiceSending())
        return;
    // A dialog holds its caller on the stack: end it as Cancel first.
    if (EndOpenDialogs()) {
        ServiceFinished();
        return;
    }
    CloseByProgram();
}

bool frmMain::AskToQuit() {
    ++m_closeQuestions;
    const bool quit =
        Prompter::current().message(QuitQuestion(), PromptIcon::Question, PromptButtons::YesNo,
                                    AppInfo::Title, PromptAnswer::No) == PromptAnswer::Yes;
    --m_closeQuestions;
    // The last answer holds: No also withdraws a close that waits.
    if (!quit)
        withdrawWaitingClose();
    return quit;
}

void frmMain::CloseByProgram() {
    m_programClose = true;
    close();
    m_programClose = false;
}

void frmMain::CloseBySystem() {
    // Every send and transfer ends now, so that the close waits for none of
    // them beyond its next step.
    CancelAllWaits();
    // A dialog holds its caller on the stack until it ends: end it as Cancel
    // and close once the callers have returned to the event loop (a close
    // request asking its questions among them).
    if (EndOpenDialogs() || m_closeQuestions > 0) {
        QTimer::singleShot(0, this, &frmMain::CloseBySystem);
        return;
    }
    m_systemClose = true;
    close();
    m_systemClose = false;
}

bool frmMain::EndOpenDialogs() {
    bool ended = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        // Modal dialogs run their own event loop; the service settings
        // dialog is modeless but its service window waits for it.
        if (dialog->isModal() || dialog->inherits("frmServiceSettings")) {
            dialog->reject();
            ended = true;
        }
    }
    return ended;
}

bool frmMain::askToWaitForUpdates(bool ask) {
    // This request's answers replace those of an earlier one.
    const QList<QPointer<StatusForm>> earlier = std::exchange(m_waitWindows, {});
    bool anySending = false;
    bool wait = false;
    ++m_closeQuestions;
    // By index: the list may change while a question is up.
    for (size_t i = 0; i < Services.size(); ++i) {
        if (!Services[i] || !ServiceSending(*Services[i]))
            continue;
        anySending = true;
        if (ask &&
            Prompter::current().message(UpdatingQuestion(), PromptIcon::Question,
                                        PromptButtons::YesNo, AppInfo::Title) != PromptAnswer::Yes)
            continue;
        wait = true;
        waitForSends();
        showWaitWindow();
    }
    --m_closeQuestions;
    closeWaitWindows(earlier);
    if (!anySending)
        return false;
    if (!wait) {
        withdrawWaitingClose();
        return true;
    }
    // Sends that ended while the questions were up are over: close now.
    return AnyServiceSending();
}

void frmMain::waitForSends() {
    bCloseOnFinished = true;
    // The close waits for the sends in progress or waiting now; requests
    // that come afterwards are not started, so that it ends.
    for (const auto& child : Services) {
        if (child)
            child->ServiceInfo().RefuseNewSends();
    }
}

void frmMain::withdrawWaitingClose() {
    if (!bCloseOnFinished)
        return;
    bCloseOnFinished = false;
    closeWaitWindows(std::exchange(m_waitWindows, {}));
    for (const auto& child : Services) {
        if (child)
            child->AcceptNewSends();
    }
}

void frmMain::showWaitWindow() {
    auto* wait = new StatusForm(this);
    wait->setAttribute(Qt::WA_DeleteOnClose);
    wait->FirstLine->setText(QStringLiteral("Updates in progress.."));
    wait->SecondLine->setText(QStringLiteral("Waiting to exit"));
    wait->show();
    wait->CentreOver(*this);
    m_waitWindows.append(wait);
}

void frmMain::closeWaitWindows(const QList<QPointer<StatusForm>>& windows) {
    for (const QPointer<StatusForm>& wait : windows) {
        if (wait)
            wait->close();
    }
}

QList<StatusForm*> frmMain::waitWindows() const {
    QList<StatusForm*> open;
    for (const QPointer<StatusForm>& wait : m_waitWindows) {
        if (wait)
            open.append(wait.data());
    }
    return open;
}

void frmMain::closeEvent(QCloseEvent* event) {
    const bool byProgram = m_programClose || m_systemClose;
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (!byProgram && !AskToQuit()) {
        event->ignore();
        return;
    }
    if (askToWaitForUpdates(!m_systemClose)) {
        event->ignore();
        return;
    }
    // The program ends: whatever still waits on a peer (the support
    // upload among them) ends at once.
    bCloseOnFinished = false;
    CancelAllWaits();
    unloadServices();
    unloadStep();
    event->accept();
}

void frmMain::unloadServices() {
    for (size_t i = 0; i < Services.size(); ++i) {
        if (Services[i])
            Services[i]->Unload();
        delete m_subWindows[i];
        m_subWindows[i] = nullptr;
    }
    Services.clear();
    m_subWindows.clear();
}

void frmMain::unloadStep() {
    m_unloaded = true;
    closeWaitWindows(std::exchange(m_waitWindows, {}));
    delete m_splash.data();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* window = *it;
        if (window != this && window->isVisible() && !isAncestorOf(window) &&
            !window->inherits("QMenu"))
            window->close();
    }
    if (m_trayIcon)
        m_trayIcon->hide();
    ReleaseFieldRules();
    PreviousInstance::instance().release();
    emit unloaded();
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimised, the window lives on as the tray icon; without a tray it
    // stays minimised in the task bar, so it never runs out of sight.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && SystemTrayAvailable &&
        SystemTrayAvailable())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hide();
        });
}
