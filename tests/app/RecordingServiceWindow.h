#pragma once

#include "AppFixture.h"
#include "core/Registry.h"

// A stand-in service window that records the main window's calls on it in
// the fixture's event list ("edit properties <n>", "unload <n>") and, like a
// real window, stores its service's name as it unloads.
class RecordingServiceWindow final : public ServiceChildWindow {
public:
    RecordingServiceWindow(MainWindowLink& link, qint16 number, QStringList& events)
        : m_inner(link, number, events), m_number(number), m_events(events) {}

    QWidget* Window() override { return m_inner.Window(); }
    clsZNTService& ServiceInfo() override { return m_inner.ServiceInfo(); }
    void Unload() override {
        // Written before the unload is recorded. A caller that deletes the service's key first and
        // unloads afterwards finds ServiceName back in the registry.
        SaveRegistryString(
            HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT\\Service%1").arg(m_number),
            QStringLiteral("ServiceName"), QStringLiteral("Stored on unload"), QString());
        m_inner.Unload();
    }
    void AcceptNewSends() override { m_inner.AcceptNewSends(); }
    void EditProperties() override {
        m_events.append(QStringLiteral("edit properties %1").arg(m_number));
    }
    void EditOutput() override { m_events.append(QStringLiteral("edit output %1").arg(m_number)); }
    void DeleteOutput() override {
        m_events.append(QStringLiteral("delete output %1").arg(m_number));
    }

private:
    StandInServiceWindow m_inner;
    qint16 m_number;
    QStringList& m_events;
};

// A started main window with `services` recording service windows.
struct RecordingMain {
    AppFixture app;
    frmMain* main = nullptr;
    explicit RecordingMain(int services, const QString& commandLine = QString()) {
        app.setNumberServices(services);
        main = &app.makeMain();
        // Replaces the factory makeMain installed, so app.windows stays empty; it must be set
        // before Load for start-up to use it.
        main->CreateServiceWindow = [this](MainWindowLink& link, qint16 number) {
            return std::make_unique<RecordingServiceWindow>(link, number, app.events);
        };
        main->ReloadServiceSettings = [this](ServiceChildWindow& window) {
            // Turns the window back into its service number: a match at index 1 logs "reload 2".
            for (size_t i = 0; i < main->Services.size(); ++i) {
                if (main->Services[i].get() == &window)
                    app.events.append(QStringLiteral("reload %1").arg(i + 1));
            }
        };
        ok = main->Load(commandLine);
        app.events.clear();
    }
    bool ok = false;
    static QString key(int service) {
        return QStringLiteral("Software\\Tolvane\\ZNT\\Service%1").arg(service);
    }
    static qint32 storedNumberServices() {
        return GetRegistryLong(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT"),
                               QStringLiteral("NumberServices"), 0);
    }
};
