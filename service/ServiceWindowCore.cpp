#include "service/ServiceWindowCore.h"

#include "core/ProgramLog.h"
#include "core/Registry.h"
#include "service/GridColumns.h"
#include "service/MainWindowLink.h"
#include "service/OutputDialogs.h"
#include "service/OutputsGrid.h"
#include "steerlink/ControlFactory.h"
#include "steerlink/NetworkControlClient.h"
#include "steerlink/NetworkControlServer.h"

#include <QPointer>

// The window's lifecycle: load, the service opening and closing, enabling
// and disabling, the settings dialog, unload.

namespace {

template <typename Control> std::unique_ptr<Control> CreateSteerlinkControl(const char* className) {
    std::unique_ptr<QObject> created = steerlink::createControl(QString::fromLatin1(className));
    auto* control = qobject_cast<Control*>(created.get());
    if (!control)
        return std::make_unique<Control>();
    created.release();
    return std::unique_ptr<Control>(control);
}

QString ServiceKey(qint16 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber);
}

const QString kNoController = QStringLiteral("No controller connected");

} // namespace

ServiceWindowCore::ServiceWindowCore(MainWindowLink& mainWindow, ServiceDialogs& dialogs,
                                     const OutputFactory& factory, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_dialogs(dialogs), m_factory(factory),
      m_service(std::make_unique<clsZNTService>(factory)),
      m_steerlinkServer(
          CreateSteerlinkControl<steerlink::NetworkControlServer>(steerlink::kServerClassName)),
      m_steerlinkBounceClient(
          CreateSteerlinkControl<steerlink::NetworkControlClient>(steerlink::kClientClassName)) {
    tmrCheckInfoFile.setInterval(1000);
    tmrUpdateOutputsDisplay.setInterval(1000);
    tmrUpdateOutputs.setInterval(kPushTimerDesignMs);
    connect(&tmrCheckInfoFile, &QTimer::timeout, this, &ServiceWindowCore::tmrCheckInfoFile_Timer);
    connect(&tmrUpdateOutputsDisplay, &QTimer::timeout, this,
            &ServiceWindowCore::tmrUpdateOutputsDisplay_Timer);
    connect(&tmrUpdateOutputs, &QTimer::timeout, this, &ServiceWindowCore::tmrUpdateOutputs_Timer);

    clsZNTService* service = m_service.get();
    connect(service, &clsZNTService::ServiceOpened, this,
            &ServiceWindowCore::ServiceInfo_ServiceOpened);
    connect(service, &clsZNTService::ServiceClosed, this,
            &ServiceWindowCore::ServiceInfo_ServiceClosed);
    connect(service, &clsZNTService::UpdateFinished, this,
            &ServiceWindowCore::ServiceInfo_UpdateFinished);
    // A push is done once every output due has been handed its part: an
    // output that waits on its peer holds no push behind it, and the push
    // timer goes on (a later push joins the part still waiting there).
    connect(service, &clsZNTService::RunsHandedOut, this,
            &ServiceWindowCore::ServiceInfo_RunsHandedOut);
    // The end of any send counts as an update finished: a close that waits
    // for the updates waits for travel-flag and pre-cue sends as well.
    connect(service, &clsZNTService::SendsEnded, this,
            &ServiceWindowCore::ServiceInfo_UpdateFinished);
    connect(service, &clsZNTService::OutputUpdateStarting, this,
            [this](qint32 t, qint16 n) { ColourOutputRow(t, n, 0xFFFF); });
    connect(service, &clsZNTService::OutputUpdateUpdating, this,
            [this](qint32 t, qint16 n) { ColourOutputRow(t, n, 0xFFFF); });
    connect(service, &clsZNTService::OutputUpdateUpdated, this,
            [this](qint32 t, qint16 n) { ColourOutputRow(t, n, 0xFF00); });
    connect(service, &clsZNTService::OutputUpdateFinished, this,
            [this](qint32 t, qint16 n) { ColourOutputRow(t, n, GridData::kNormalBackground); });

    connect(&Controls, &ControlArrays::SerialCommEvent, this, &ServiceWindowCore::RelaySerialEvent);
    connect(&Controls, &ControlArrays::DabClientEvent, this, &ServiceWindowCore::RelayDabEvent);
    ConnectControllerLink();
}

ServiceWindowCore::~ServiceWindowCore() {
    if (m_loaded && !bUnloaded)
        Unload();
    // The service's last signals must not reach a half-destroyed window.
    m_service->disconnect(this);
    m_modelessSettings.reset();
}

void ServiceWindowCore::Load() {
    WriteLog(QStringLiteral("Loading Service Window ") + QString::number(ServiceNumber), -1);
    StatusBar1.SetText(QStringLiteral("steerlink"), kNoController);
    SetUpOutputsGridColumns(grdOutputs);
    SetUpItemsGridColumns(grdItemInfo);
    m_loaded = true;
    WriteLog(QStringLiteral("Positioned and Set default text formats"), -1);
    LoadSettings();
    WriteLog(QStringLiteral("Service ") + QString::number(ServiceNumber) +
                 QStringLiteral(" load complete"),
             -1);
}

void ServiceWindowCore::Unload() {
    if (bUnloaded)
        return;
    bUnloaded = true;
    m_steerlinkServer->EndListen();
    m_steerlinkServer->TerminateConnections();
    Controls.CloseAll();
    // A settings dialog still open for this service ends as Cancel: its
    // service is going, and nothing may write it back afterwards.
    if (m_settingsDialog)
        m_settingsDialog->Cancel();
    SaveSettings();
    m_service->SetServiceNumber(0);
    AnnounceControlPortsChanged();
}

bool ServiceWindowCore::LoadSettings() {
    if (ServiceNumber == 0)
        return false;
    // Reloaded under an open settings dialog (its service was removed): the
    // dialog ends as Cancel, so that it writes nothing back.
    if (m_settingsDialog)
        m_settingsDialog->Cancel();
    // Every output stops: a run colouring a row is cut there.
    OutputsGrid::EndRunColours(grdOutputs);
    m_service->SetServiceNumber(0);
    if (commLED.PortOpen()) {
        commLED.setPortOpen(false);
        WriteLog(QStringLiteral("Closed ComPorts OK"), -1);
    }
    const QString name = GetRegistryString(HKEY_LOCAL_MACHINE, ServiceKey(ServiceNumber),
                                           QStringLiteral("ServiceName"), QString());
    const bool enabled = !name.isEmpty();
    ShowEnabled(enabled);
    if (enabled) {
        m_service->SetServiceNumber(ServiceNumber);
        m_serviceNameCaption = QLatin1Char(' ') + m_service->ServiceName;
        emit displayChanged();
    }
    AnnounceControlPortsChanged();
    return enabled;
}

void ServiceWindowCore::ShowEnabled(bool enabled) {
    m_enabled = enabled;
    m_noticeShown = !enabled;
    StatusBar1.SetVisible(enabled);
    m_serviceNameCaption.clear();
    emit displayChanged();
}

bool ServiceWindowCore::SaveSettings() {
    StoreService();
    return true;
}

void ServiceWindowCore::StoreService() {
    m_service->StoreServiceInformation();
}

void ServiceWindowCore::EditProperties() {
    if (ServiceNumber <= 0)
        return;
    // One settings dialog per service: a second request raises the open one.
    if (m_settingsDialog) {
        m_settingsDialog->Raise();
        return;
    }
    m_editingProperties = true;
    m_mainWindow.SetServicePropertiesChanged(false);
    m_modelessSettings.reset(); // the dialog of the last edit, hidden since
    m_modelessSettings = m_dialogs.LoadServiceSettings(ServiceNumber);
    tmrUpdateOutputs.stop();
    tmrUpdateOutputsDisplay.stop();
    m_settingsDialog = m_modelessSettings.get();
    if (!m_settingsDialog) {
        SettingsDialogClosed();
        return;
    }
    // Nothing waits for the dialog: sends, controller messages and the other
    // windows go on while it is open, and the user's answer ends the edit.
    const QPointer<ServiceWindowCore> self(this);
    m_settingsDialog->ShowModeless([self] {
        if (self && self->m_settingsDialog)
            self->SettingsDialogClosed();
    });
}

void ServiceWindowCore::SettingsDialogClosed() {
    const bool changed = m_settingsDialog && m_settingsDialog->PropertiesChanged();
    // Called as the dialog ends: the ended dialog is unloaded by the next
    // EditProperties or with the window, never inside its handler.
    m_settingsDialog = nullptr;
    if (bUnloaded)
        return;
    // Information that arrived while the dialog was open has not been pushed:
    // the reload counts everything as sent, so it is pushed afterwards.
    const bool unsent = m_information.Pending();
    if (changed) {
        emit busyCursor(true);
        LoadSettings();
    }
    m_editingProperties = false;
    tmrUpdateOutputsDisplay.start();
    tmrUpdateOutputs.start();
    m_mainWindow.SetServicePropertiesChanged(false);
    if (changed) {
        emit busyCursor(false);
        if (unsent && m_enabled)
            UpdateOutputs(true);
    }
}

void ServiceWindowCore::pnlServiceNumber_Click() {
    if (!m_noticeShown)
        return;
    if (m_settingsDialog) {
        m_settingsDialog->Raise();
        return;
    }
    emit busyCursor(true);
    std::unique_ptr<ServiceSettingsDialog> dialog = m_dialogs.LoadServiceSettings(ServiceNumber);
    emit busyCursor(false);
    const QPointer<ServiceWindowCore> self(this);
    if (dialog) {
        m_settingsDialog = dialog.get();
        dialog->ShowModal();
        if (self)
            m_settingsDialog = nullptr;
    }
    dialog.reset();
    if (self && !bUnloaded)
        LoadSettings();
}

void ServiceWindowCore::ServiceInfo_ServiceOpened() {
    if (m_service->UseBounce) {
        ConnecttoZNTBounce();
        StatusBar1.SetPanelVisible(QStringLiteral("bouncecontrol"), true);
    } else {
        m_bounceLink = BounceLink::None;
        m_steerlinkBounceClient->CloseNetConnection();
        StatusBar1.SetPanelVisible(QStringLiteral("bouncecontrol"), false);
    }
    StartOutputs();
    UpdateOutputList();
    UpdateItemsList();
    grdItemInfo.SetTopRow(m_currentItemRow);
    grdItemInfo.SelectWholeRow(m_currentItemRow);

    const qint32 source = m_service->InfoSourceType;
    // A reload that keeps the now-playing file and its kind (a settings OK)
    // leaves an unchanged file unread; another file, kind or source reads it
    // afresh.
    if (m_service->InfoSourceFileName != m_lastInfoFileName || source != m_lastInfoFileType)
        m_lastInfoFileTime = QDateTime();
    if (source == 0) {
        if (const int port = ControllerPort(source, m_service->CastrelTCPControlPort))
            m_steerlinkServer->Listen(port);
    } else if (source == 11 || source == 12 || source == 51) {
        tmrCheckInfoFile.start();
    }
    m_information.MarkQuiet();
    tmrUpdateOutputs.start();
    tmrUpdateOutputsDisplay.start();
}

void ServiceWindowCore::ServiceInfo_ServiceClosed() {
    m_bounceLink = BounceLink::None;
    ++m_bounceChecks; // a look-up still running connects nothing
    m_steerlinkServer->EndListen();
    m_steerlinkServer->TerminateConnections();
    m_steerlinkBounceClient->CloseNetConnection();
    tmrUpdateOutputsDisplay.stop();
    tmrUpdateOutputs.stop();
    tmrCheckInfoFile.stop();
}

void ServiceWindowCore::ServiceInfo_UpdateFinished() {
    m_mainWindow.ServiceFinished();
}

void ServiceWindowCore::ServiceInfo_RunsHandedOut() {
    if (!m_pushAsked || bUnloaded)
        return;
    m_pushAsked = false;
    if (const std::optional<quint64> taken = std::exchange(m_pushTaken, std::nullopt)) {
        m_information.Consume(*taken);
        StatusBar1.SetText(QStringLiteral("information"), QString());
        UpdateItemsList();
    }
    if (!m_editingProperties)
        tmrUpdateOutputs.start();
}

void ServiceWindowCore::StartOutputs() {
    for (const qint32 kind : {OutputTypeFile, OutputTypeDAB, OutputTypeWeb, OutputTypeEncoder,
                              OutputTypeHTTP, OutputTypeSerial}) {
        for (int i = 1; i <= m_service->OutputCount(kind); ++i) {
            if (const OutputPtr output = m_service->Output(kind, i))
                output->StartOutput(ControlFor(kind, i, true));
        }
    }
}

QObject* ServiceWindowCore::ControlFor(qint32 outputType, int outputNumber, bool create) {
    if (outputType == OutputTypeFile || outputType == OutputTypeWeb)
        return &rtfProcessor;
    return create ? Controls.Ensure(outputType, outputNumber)
                  : Controls.Element(outputType, outputNumber);
}

void ServiceWindowCore::SetColumnProperties(GridData& GridControl, int ColumnNumber,
                                            const QString& Caption, int ColumnWidth,
                                            qint32 ColumnAlignment) {
    SetGridColumn(GridControl, ColumnNumber, Caption, ColumnWidth, ColumnAlignment);
}
