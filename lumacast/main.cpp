/*
 * Runs one server window under a Qt event loop that ends when the window emits unloaded. The
 * prompter is made current before the settings check and withdrawn on each way out, because it is
 * a local object and Prompter would otherwise keep a pointer to it. When Load fails, the window is
 * closed without entering the event loop.
 */
#include "core/AppInfo.h"
#include "core/Registry.h"
#include "lumacast/LumacastServices.h"
#include "lumacast/frmServer.h"
#include "platform/IniFile.h"
#include "platform/TolvaneHome.h"
#include "platform/windows/QtPrompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppInfo::Title = QStringLiteral("Lumacast");
    AppInfo::FileName = QStringLiteral("lumacast");
    QApplication::setApplicationName(AppInfo::FileName);
    // Quitting hangs on the unloaded signal instead, so the last visible window going away does
    // not end the loop by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    TolvaneHome::ensure();

    QtPrompter prompter(AppInfo::Title);
    Prompter::setCurrent(&prompter);
    if (!CheckSettingsStore(true)) {
        Prompter::setCurrent(nullptr);
        return 1;
    }

    frmServer window;
    // Cancel gives nullopt, which stays distinct from OK with an empty password.
    window.lumacast().setPasswordAsker([](const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(nullptr, AppInfo::Title, prompt,
                                                   QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    });
    QObject::connect(&window, &frmServer::unloaded, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    IniFile services(LumacastServices::defaultPath());
    if (!window.Load(services, prompter)) {
        // The position values are written as the window closes.
        window.close();
        Prompter::setCurrent(nullptr);
        return 0;
    }
    window.show();
    const int result = QApplication::exec();
    Prompter::setCurrent(nullptr);
    return result;
}
