#pragma once

// Fakes and helpers shared by the service window tests: a private
// installation root with its own settings store and program log, a manual
// clock, a factory of journalling fake outputs, and fakes of the main window
// and of the configuration dialogs.

#include "ControlNumbers.h"
#include "FakeOutput.h"
#include "FakePrompter.h"
#include "ServiceTestSupport.h"
#include "core/OutputFactory.h"
#include "core/Registry.h"
#include "platform/Wait.h"
#include "service/MainWindowLink.h"
#include "service/OutputDialogs.h"
#include "service/ServiceWindowCore.h"
#include "steerlink/NetworkControlServer.h"

#include <QHostAddress>
#include <QQueue>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kit {

constexpr int kWaitMs = 10000;

inline QString ServiceKey(int serviceNumber) {
    return ServiceKeyOf(serviceNumber);
}

inline void SetText(int serviceNumber, const QString& name, const QString& value) {
    SaveRegistryString(HKEY_LOCAL_MACHINE, ServiceKey(serviceNumber), name, value, QString());
}

inline void SetNumber(int serviceNumber, const QString& name, qint32 value) {
    SaveRegistryLong(HKEY_LOCAL_MACHINE, ServiceKey(serviceNumber), name, value, -999999);
}

// The number of outputs of a kind that the service loads.
inline void SetOutputCount(int serviceNumber, qint32 kind, int count) {
    SaveRegistryString(HKEY_LOCAL_MACHINE,
                       ServiceKey(serviceNumber) + QLatin1Char('\\') + OutputTypeSubkey(kind),
                       QStringLiteral("NumberOutputs"), QString::number(count), QString());
}

// Serial output 1 of service `serviceNumber`, on COM `port`, the terminal at
// `device`, sending slowly (slices that must each drain).
inline void SeedSlowSerialOutput(int serviceNumber, int port, const QString& device) {
    SaveRegistryString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\SerialPorts"),
                       QStringLiteral("COM%1").arg(port), device, QString());
    SetOutputCount(serviceNumber, OutputTypeSerial, 1);
    const QString key =
        ServiceKey(serviceNumber) + QLatin1Char('\\') + OutputTypeSubkey(OutputTypeSerial);
    SaveRegistryLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("CommPort1"), port, 0);
    SaveRegistryString(HKEY_LOCAL_MACHINE, key, QStringLiteral("UseSlowSend1"), QStringLiteral("1"),
                       QString());
}

// Nobody reads the terminal of the window's serial output 1: what its port is
// given stays queued, so a slow send's first slice waits the drain limit.
inline bool StopReadingSerial(ServiceWindowCore& core) {
    auto* control = qobject_cast<SerialPortControl*>(core.Controls.Element(OutputTypeSerial, 1));
    if (!control || !control->PortOpen())
        return false;
    control->setOutBufferSize(8 * 1024 * 1024);
    return control->Output(QByteArray(256 * 1024, 'f'));
}

// A service test environment (private root, settings store, log, manual
// clock at its default time, factory of journalling fake outputs, a prompter
// that queues the test's answers).
class Environment : public ServiceTestEnvironment {
public:
    Environment() : ServiceTestEnvironment(ManualClock().now()) {}

    // The fake output of that name (the newest one when the name repeats).
    FakeOutput* Made(const QString& name) const {
        for (qsizetype i = made.size() - 1; i >= 0; --i) {
            if (made[i]->Name == name)
                return made[i];
        }
        return nullptr;
    }
    // Journal lines that equal `line`.
    int Count(const QString& line) const { return int(journal.count(line)); }
};

class FakeMainWindow : public MainWindowLink {
public:
    void ServiceFinished() override { ++finished; }
    bool ServicePropertiesChanged() const override { return changed; }
    void SetServicePropertiesChanged(bool value) override { changed = value; }
    void ShowServicePopup(QWidget*, const QPoint&) override { popups << "service"; }
    void ShowServiceMainPopup(QWidget*, const QPoint&) override { popups << "main"; }

    int finished = 0;
    bool changed = false;
    QStringList popups;
};

// The settings dialog of one use; `onShow` plays the user (it may write the
// settings and answer true for OK) and the dialog hides afterwards.
class FakeSettingsDialog : public ServiceSettingsDialog {
public:
    explicit FakeSettingsDialog(std::function<bool()> onShow, QStringList& shows)
        : m_onShow(std::move(onShow)), m_shows(shows) {}
    void ShowModeless(std::function<void()> finished) override {
        m_shows << "modeless";
        m_visible = true;
        if (m_onShow)
            m_changed = m_onShow();
        m_visible = false;
        if (finished)
            finished();
    }
    void ShowModal() override {
        m_shows << "modal";
        if (m_onShow)
            m_changed = m_onShow();
    }
    bool IsVisible() const override { return m_visible; }
    void Raise() override { m_shows << "raised"; }
    void Cancel() override {
        m_shows << "cancelled";
        m_visible = false;
        m_changed = false;
    }
    bool PropertiesChanged() const override { return m_changed; }

private:
    std::function<bool()> m_onShow;
    QStringList& m_shows;
    bool m_visible = false;
    bool m_changed = false;
};

class FakeDialogs : public ServiceDialogs {
public:
    using PropertiesAnswer = std::function<OutputPtr(qint32 kind, const OutputPtr& handedIn)>;

    QString ChooseOutputType() override {
        shown << "chooser";
        return chooser.isEmpty() ? QStringLiteral("0") : chooser.dequeue();
    }
    OutputPtr RunOutputProperties(qint32 kind, const OutputPtr& output) override {
        shown << QStringLiteral("properties %1").arg(kind);
        handedIn = output;
        return properties ? properties(kind, output) : nullptr;
    }
    std::unique_ptr<ServiceSettingsDialog> LoadServiceSettings(qint16 serviceNumber) override {
        shown << QStringLiteral("settings %1").arg(serviceNumber);
        return std::make_unique<FakeSettingsDialog>(settings, shown);
    }

    QQueue<QString> chooser;
    PropertiesAnswer properties;
    std::function<bool()> settings; // plays the user; true for OK
    OutputPtr handedIn;
    QStringList shown;
};

// Opens the window's service listening for its controller on a control
// number leased into `lease` (loading the window first when it is not
// loaded yet). The lease must outlive the window's listening. Another
// program may take a port between the lease's probe and the listen, so each
// free number is tried in turn. The number (the window listens on 6900 +
// it); 0 when none worked.
inline int ListenOnFreeControlPort(ServiceWindowCore& core, ControlNumbers& lease) {
    std::vector<ControlNumbers> refused; // held until the end: each is tried once
    for (ControlNumbers next(1); next.Count() == 1; next = ControlNumbers(1)) {
        const int k = next.At(0);
        SetNumber(core.ServiceNumber, QStringLiteral("InfoSourceType"), 0);
        SetNumber(core.ServiceNumber, QStringLiteral("CastrelTCPControlPort"), k);
        if (core.Loaded())
            core.LoadSettings();
        else
            core.Load();
        if (core.steerlinkServer().Status() == steerlink::ncsListening) {
            lease = std::move(next);
            return k;
        }
        refused.push_back(std::move(next));
    }
    return 0;
}

// A window core with its fakes, and the lease of the control number it
// listens on (released after the window is gone).
struct Window {
    explicit Window(Environment& env, qint16 number = 1) : Window(env.factory, number) {}
    Window(const OutputFactory& factory, qint16 number) : core(mainWindow, dialogs, factory) {
        core.ServiceNumber = number;
    }
    FakeMainWindow mainWindow;
    FakeDialogs dialogs;
    ControlNumbers controlNumber;
    ServiceWindowCore core;
};

inline int ListenOnFreeControlPort(Window& window) {
    return ListenOnFreeControlPort(window.core, window.controlNumber);
}

} // namespace kit
