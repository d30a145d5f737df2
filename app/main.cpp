// ZNT: the now-playing publisher's main program.
#include "app/OutputKindRegistration.h"
#include "app/TerminationRequest.h"
#include "app/ZntIdentity.h"
#include "app/mainwindow/ManualEntryForService.h"
#include "app/mainwindow/ServiceChildWindow.h"
#include "app/mainwindow/ServiceWindows.h"
#include "app/mainwindow/frmMain.h"
#include "app/tools/CartBrowser.h"
#include "app/tools/SupportFile.h"
#include "core/AppInfo.h"
#include "dialogs/StandardDialogs.h"
#include "platform/Wait.h"
#include "platform/windows/QtPrompter.h"

#include <QApplication>
#include <QStringList>

namespace {

// How long the end of the program lets suspended sends finish; each ends at
// its next step once the waits are cancelled.
constexpr int kFinishWaitsMs = 3000;

// The command line as one text, the program's name left out.
QString CommandLineText(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    SetZntIdentity();
    QtPrompter prompter(AppInfo::Title);
    ScopedPrompter prompterGuard(prompter);
    // The program ends when its main window has unloaded, not when its last
    // window closes: minimised to the tray it has no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    // The dialogs outlive the main window and with it every service window.
    StandardServiceDialogs serviceDialogs;
    RegisterOutputKinds();
    frmMain main;
    serviceDialogs.SetMainWindow(&main, &main);
    main.CreateServiceWindow = StandardServiceWindows(serviceDialogs);
    main.OpenCartBrowser = [] { ShowCartBrowser(); };
    main.OpenManualEntry = ShowManualEntryFor;
    main.OpenSupportFileMaker = [](QWidget* owner) { ShowSupportFileMaker(owner); };
    // SIGTERM closes the program the orderly way, settings stored.
    TerminationRequest termination;
    QObject::connect(&termination, &TerminationRequest::requested, &main, &frmMain::CloseBySystem);
    QObject::connect(&main, &frmMain::unloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!main.Load(CommandLineText(QCoreApplication::arguments())))
        return 0;
    const int status = app.exec();
    // Sends that were still suspended when the loop ended finish now, each
    // at its next step, so that nothing of them outlives the program.
    FinishWaits(kFinishWaitsMs);
    return status;
}
