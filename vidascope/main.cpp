// vidascope: a test window for the media player, with a URL history and a
// log of the stream's script commands. Its command line is a URL to open.
#include "core/AppInfo.h"
#include "core/Registry.h"
#include "platform/windows/QtPrompter.h"
#include "vidascope/TesterTexts.h"
#include "vidascope/VidascopeIdentity.h"
#include "vidascope/frmTester.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    SetVidascopeIdentity();
    QtPrompter prompter(AppInfo::Title);
    ScopedPrompter prompterGuard(prompter);
    if (!CheckSettingsStore(true))
        return 1;

    frmTester tester;
    tester.Load(TesterTexts::CommandLineUrl(QCoreApplication::arguments()));
    tester.show();
    return app.exec();
}
