#include "app/mainwindow/ServiceWindows.h"

#include "platform/serial/SerialPortControl.h"
#include "service/OutputDialogs.h"
#include "service/frmService.h"

#include <QPointer>

#include <memory>

namespace {

// One frmService as the main window keeps it. The MDI area owns the widget;
// this only points at it.
class FrmServiceChild final : public ServiceChildWindow {
public:
    explicit FrmServiceChild(frmService* window) : m_window(window) {}
    ~FrmServiceChild() override {
        // A window never placed in the MDI area is still ours.
        if (m_window && !m_window->parent())
            delete m_window.data();
    }

    QWidget* Window() override { return m_window; }
    clsZNTService& ServiceInfo() override { return m_window->ServiceInfo(); }
    void Unload() override {
        if (m_window)
            m_window->Unload();
    }
    void AcceptNewSends() override {
        if (m_window)
            m_window->AcceptNewSends();
    }
    void EditProperties() override {
        if (m_window)
            m_window->EditProperties();
    }
    void EditOutput() override {
        if (m_window)
            m_window->EditOutput();
    }
    void DeleteOutput() override {
        if (m_window)
            m_window->DeleteOutput();
    }

private:
    QPointer<frmService> m_window;
};

} // namespace

ServiceWindowFactory StandardServiceWindows(ServiceDialogs& dialogs) {
    // A serial device may serve outputs of several services, one after the
    // other: the line a cut text left open there is the program's to end.
    auto serialLines = std::make_shared<SerialLineRecord>();
    return [&dialogs, serialLines](MainWindowLink& mainWindow,
                                   qint16 serviceNumber) -> std::unique_ptr<ServiceChildWindow> {
        auto* window = new frmService(mainWindow, dialogs);
        window->Core().Controls.ShareSerialLines(serialLines);
        window->SetServiceNumber(serviceNumber);
        window->Load();
        return std::make_unique<FrmServiceChild>(window);
    };
}
