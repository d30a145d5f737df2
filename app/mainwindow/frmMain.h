#pragma once

#include "app/mainwindow/ServiceChildWindow.h"
#include "app/mainwindow/ServiceLayout.h"
#include "service/MainWindowLink.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class PlayoutDialogs;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSystemTrayIcon;
class StatusForm;
class frmSplash;
struct ScreenFacts;

// The main window "Tolvane Zentrix": starts the program (Load), holds one
// service window per configured service in its MDI area, carries the menus
// and the tray icon, and closes the program without ever cutting an update
// run in half.
class frmMain : public QMainWindow, public MainWindowLink {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The program's start-up, in its fixed order. False when the program is
    // to end (a failed check, another copy running, a cancelled choice of
    // the playout INI, an audio wall that cannot be opened).
    bool Load(const QString& commandLine);

    // Creates the missing service windows and sizes the main window.
    void LoadServices();
    void CheckForCastrel(bool& ok) const { ok = true; }

    // MainWindowLink.
    void ServiceFinished() override;
    bool ServicePropertiesChanged() const override { return m_servicePropertiesChanged; }
    void SetServicePropertiesChanged(bool changed) override {
        m_servicePropertiesChanged = changed;
    }
    void ShowServicePopup(QWidget* serviceWindow, const QPoint& globalPos) override;
    void ShowServiceMainPopup(QWidget* serviceWindow, const QPoint& globalPos) override;

    // True while a close waits for running updates to finish.
    bool bCloseOnFinished = false;
    // The number of services; at least 1 once LoadServices has run.
    qint32 NumberServices = 0;
    // Service windows by service number from 1 (index 0 is service 1).
    std::vector<std::unique_ptr<ServiceChildWindow>> Services;

    // Closes the main window as the program itself does: without the quit
    // question, but still waiting for running updates.
    void CloseByProgram();
    // Closes the main window because the system asked the program to end:
    // no question is asked; open dialogs end as Cancel first; running
    // updates are waited for as if the user had answered Yes to "Do you
    // want it to close when it has finished?".
    void CloseBySystem();

    // Collaborators, set before Load. The service windows' maker has no
    // default: the program sets it (StandardServiceWindows), tests a stand-in.
    ServiceWindowFactory CreateServiceWindow;
    std::function<std::unique_ptr<PlayoutDialogs>(QWidget* owner)> CreatePlayoutDialogs;
    std::function<void(QWidget* owner)> ShowFileLocations;
    std::function<bool()> SystemTrayAvailable;
    // Tool windows made elsewhere; a command whose hook is unset does nothing.
    // OpenCartBrowser shows the shared cart browser with no starting cart,
    // modeless and without an owner. OpenManualEntry shows the manual-entry
    // window over the active service window (ManualEntryStartValues fills its
    // boxes), modeless and owned by owner. OpenSupportFileMaker shows the
    // support-file window, modeless and owned by owner.
    std::function<void()> OpenCartBrowser;
    std::function<void(QWidget* owner, ServiceChildWindow& active)> OpenManualEntry;
    std::function<void(QWidget* owner)> OpenSupportFileMaker;
    // Shows the remove-service dialog modally (by default frmRemoveService).
    std::function<void(frmMain& owner)> ShowRemoveService;
    // Reloads a service window's service from the settings (by default the
    // service window's LoadSettings).
    std::function<void(ServiceChildWindow& window)> ReloadServiceSettings;
    // Opens the help file with the desktop's viewer; false when no viewer
    // could open it.
    std::function<bool(const QString& path)> OpenHelpFile;

    // Adds a service and opens its settings; removes service n (numbers of
    // the other services never change), once its sends have ended.
    void AddService();
    void RemoveService(qint32 serviceNumber);
    // The help file and the update notes in the program folder.
    QString HelpFilePath() const;
    QString UpdatesFilePath() const;

    // The program folder, where the help file lies.
    QString ProgramFolder;

    // Menus (captions as the menu table gives them).
    QMenu* mnuFile = nullptr;
    QAction* mnuAddService = nullptr;
    QAction* mnuFileServiceProperties = nullptr;
    QAction* mnuRemoveService = nullptr;
    QAction* mnuCartBrowser = nullptr;
    QAction* mnuFilePageSetup = nullptr;
    QAction* mnuFilePrint = nullptr;
    QAction* mnuFileSend = nullptr;
    QAction* mnuFileExit = nullptr;
    QMenu* mnuManual = nullptr;
    QAction* mnuSetManually = nullptr;
    QMenu* mnuSettings = nullptr;
    QAction* mnuAutoSetup = nullptr;
    QAction* mnuCastrelFileLocations = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpSearch = nullptr;
    QAction* mnuHelpBar2 = nullptr;
    QAction* mnuSupportFile = nullptr;
    QAction* mnuUpdateInfo = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QMenu* mPopupSys = nullptr;
    QAction* mPopupRestore = nullptr;
    QAction* mnuSysTrayExit = nullptr;
    QMenu* mnuPopupService = nullptr;
    QAction* mnuPopupServiceEdit = nullptr;
    QAction* mnuPopupServiceDelete = nullptr;
    QMenu* mnuPopupServiceMain = nullptr;
    QAction* mnuPopupServiceMainProperties = nullptr;

    QMdiArea* mdiArea() const { return m_mdiArea; }
    // The service windows' places and the main window's size, in the
    // windows' font.
    ServiceLayout ServiceWindowLayout() const;
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    // The wait windows shown while a close waits (tests).
    QList<StatusForm*> waitWindows() const;

    static QString QuitQuestion();
    static QString NoHelpViewerMessage(const QString& helpFile);
    static QString UpdatingQuestion();

signals:
    // The splash window shows the text of a start-up step.
    void startUpStep(const QString& text);
    // The unload step has run: the program may end.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Start-up (StartUp.cpp).
    bool runChecks();
    void showSplash();
    void setSplashText(const QString& text);
    bool startPlayoutEnvironment();
    bool connectAudioWall();
    void hideHelpWhenMissing();
    void showMainWindow(bool minimised);
    void loadServiceWindows();
    ScreenFacts measureScreen() const;

    // Menus and tray (MainMenus.cpp).
    void buildMenus();
    void buildTray();
    void trayActivated(int reason);
    void restoreFromTray();
    void mnuFileExit_Click();
    void mnuHelpAbout_Click();
    void mnuCastrelFileLocations_Click();
    void mnuAutoSetup_Click();
    void mnuSetManually_Click();
    void mnuUpdateInfo_Click();
    void mnuFilePageSetup_Click();
    void openHelp();
    ServiceChildWindow* activeServiceWindow() const;

    // Services and closing (frmMain.cpp).
    void createServiceWindow(qint16 serviceNumber);
    ServiceChildWindow* ServiceWindow(qint32 serviceNumber) const;
    // True while a service is updating or sending (a travel flag, a pre-cue).
    bool AnyServiceSending() const;
    // The quit question; No withdraws a close that waits.
    bool AskToQuit();
    // Ends the open modal dialogs and service settings dialogs as Cancel;
    // true when one was open.
    bool EndOpenDialogs();
    void sizeToServices();
    // Asks, for each service that sends, whether to close once it has
    // finished; true when the program stays open: the close waits, or the
    // answers withdrew it.
    bool askToWaitForUpdates(bool ask);
    void waitForSends();
    void withdrawWaitingClose();
    void showWaitWindow();
    static void closeWaitWindows(const QList<QPointer<StatusForm>>& windows);
    void completeWaitingClose();
    void unloadServices();
    void unloadLastService();
    void unloadStep();

    QMdiArea* m_mdiArea = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QPointer<frmSplash> m_splash;
    QList<QPointer<StatusForm>> m_waitWindows;
    std::vector<QMdiSubWindow*> m_subWindows;
    bool m_servicePropertiesChanged = false;
    // The questions of a close request are up: a waiting close is decided
    // by their answers, not by a send that ends meanwhile.
    int m_closeQuestions = 0;
    // A waiting close's completion is queued on the event loop.
    bool m_closeQueued = false;
    bool m_programClose = false;
    bool m_systemClose = false;
    bool m_unloaded = false;
};
