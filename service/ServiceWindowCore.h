#pragma once

#include "core/OutputFactory.h"
#include "core/OwnControlPorts.h"
#include "core/Service.h"
#include "core/ServiceWindow.h"
#include "platform/serial/SerialPortControl.h"
#include "service/ControlArrays.h"
#include "service/GridData.h"
#include "service/InformationStamp.h"
#include "service/OutputMemberCalls.h"
#include "service/StatusPanels.h"
#include "sources/RichTextBuffer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class MainWindowLink;
class ServiceDialogs;
class ServiceSettingsDialog;

namespace steerlink {
class NetworkControlClient;
class NetworkControlServer;
} // namespace steerlink

// Everything a service window does, without its widgets: it owns the service
// object and every control the service needs (timers, the network-control
// server and bounce client, the transport control arrays, the rich-text
// boxes, the two grids' contents and the status bar's texts), keeps the item
// slots, decides when the outputs are pushed, handles the controller's
// messages and manages the outputs. frmService shows it.
//
// Its members carry the window's member names. Members that the widgets
// offer (clicks, load, unload) are called by frmService; tests call them
// directly.
class ServiceWindowCore : public QObject, public ServiceWindow {
    Q_OBJECT

public:
    static constexpr int kControlPortBase = ::kControlPortBase;
    static constexpr int kPushTimerDesignMs = 3000;
    static constexpr int kPushTimerMs = 1000;
    static constexpr double kQuietSeconds = 1.5;

    ServiceWindowCore(MainWindowLink& mainWindow, ServiceDialogs& dialogs,
                      const OutputFactory& factory = OutputFactory::instance(),
                      QObject* parent = nullptr);
    ~ServiceWindowCore() override;

    // The service number this window runs; set before Load.
    qint16 ServiceNumber = 0;
    // Set when the window unloads; a push in progress then stops as soon
    // as the service returns.
    bool bUnloaded = false;

    clsZNTService& ServiceInfo() override { return *m_service; }
    RichTextBox& rtfCartInfo() override { return m_rtfCartInfo; }

    // Lifecycle (ServiceWindowCore.cpp).
    void Load();
    void Unload();
    bool LoadSettings();
    bool SaveSettings();
    void EditProperties();
    void pnlServiceNumber_Click();
    bool Enabled() const { return m_enabled; }
    // The notice "This Service has not been enabled" covers the window.
    bool DisabledNoticeShown() const { return m_noticeShown; }
    bool Loaded() const { return m_loaded; }
    bool EditingProperties() const { return m_editingProperties; }
    QString ServiceNameCaption() const { return m_serviceNameCaption; }

    // Slot setters (SlotSetters.cpp).
    bool SetCurrentItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) override;
    bool SetNextItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) override;
    bool SetPreviousItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs);
    bool SetComingSoonItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) override;

    // Pushes and timers (UpdateFlow.cpp, InfoFilePoll.cpp).
    void UpdateOutputs(bool ForceUpdate);
    // The service starts new sends again (a close that refused them was
    // withdrawn); a push refused meanwhile is made by the push timer.
    void AcceptNewSends();
    void cmdForceUpdate_Click();
    void tmrUpdateOutputs_Timer();
    void tmrUpdateOutputsDisplay_Timer();
    void tmrCheckInfoFile_Timer();
    const InformationStamp& Information() const { return m_information; }

    // Controller messages and the bounce link (ControllerCommands.cpp,
    // ControllerLink.cpp).
    void SetZNTInformation(const QString& strMessage);
    // Connects the bounce link, unless it leads to a control port of this
    // program on this machine (every message would come back for ever): that
    // one is not connected, and its panel and the log say why. A computer
    // named (not an address) is looked up first, on the event loop.
    void ConnecttoZNTBounce();
    QString GetHelpMessage() const;

    // Grids (ItemsGrid.cpp, OutputsGrid.cpp through OutputsView.cpp).
    void SetColumnProperties(GridData& GridControl, int ColumnNumber, const QString& Caption,
                             int ColumnWidth, qint32 ColumnAlignment);
    void UpdateItemsList();
    void UpdateOutputList();
    void UpdateGridItemStatus(qint32 OutputType, qint16 OutputNumber, bool ForceColour,
                              qint32 lngColour);
    void UpdateFTPProgress(qint16 OutputNumber, double progress);
    int CurrentItemRow() const { return m_currentItemRow; }

    // Outputs (OutputEditing.cpp).
    void cmdAddOutput_Click();
    void EditOutput();
    void DeleteOutput();

    // Controls.
    QTimer tmrCheckInfoFile;
    QTimer tmrUpdateOutputsDisplay;
    QTimer tmrUpdateOutputs;
    GridData grdItemInfo{5};
    GridData grdOutputs{5};
    StatusPanels StatusBar1;
    ControlArrays Controls;
    RichTextBuffer rtfProcessor;
    SerialPortControl commLED;
    steerlink::NetworkControlServer& steerlinkServer() { return *m_steerlinkServer; }
    steerlink::NetworkControlClient& steerlinkBounceClient() { return *m_steerlinkBounceClient; }

    // Whether the window is minimised (the widgets answer; false without).
    std::function<bool()> IsMinimised;
    // The kind-specific output members the control relays call.
    OutputMemberCalls MemberCalls = OutputMemberCalls::Standard();

signals:
    // The enabled state or the service name caption changed.
    void displayChanged();
    // Show the hourglass (true) or the normal pointer (false).
    void busyCursor(bool busy);

private:
    // Lifecycle.
    void ServiceInfo_ServiceOpened();
    void ServiceInfo_ServiceClosed();
    void ServiceInfo_UpdateFinished();
    void ShowEnabled(bool enabled);
    void StartOutputs();
    void StoreService();
    // The settings dialog opened by EditProperties has ended: the service
    // is reloaded when its OK wrote the settings.
    void SettingsDialogClosed();
    QObject* ControlFor(qint32 outputType, int outputNumber, bool create);
    bool Minimised() const { return IsMinimised && IsMinimised(); }

    // Slot setters.
    bool IsSameAsSlot(const clsZNTItemInfo* slot, const clsZNTItemInfo& item) const;
    // True when an item of this name raises the travel flag.
    bool RaisesTravelFlag(const QString& itemName) const;
    // Raises the flag with the texts formed before the item was stored, or
    // marks it for lowering.
    void ApplyTravelFlagRule(const QString& itemName, clsZNTService::TravelTexts travelTexts);
    void AfterStore(bool bUpdateOutputs);
    // Empties next slots first to 50 that do not hold a blank item; true
    // when a slot changed.
    bool EmptyNextSlotsFrom(int first);

    // Pushes.
    void ClearTravelFlagWhenDue();
    // The service's sends have ended: what the push asked for has gone out.
    void ServiceInfo_RunsHandedOut();

    // Controller link.
    void ConnectControllerLink();
    void HandleControllerMessage(const QString& message);
    void HandleItemCommand(const QString& command, const QString& parameters);
    void HandleCurrentItemsList(const QString& parameters);
    void HandlePresenter(const QString& parameters);
    void HandleShow(const QString& parameters);
    void ClearSlots(bool next);
    // Checks the bounce link against this program's control ports and acts
    // on the answer; false while a look-up of the computer's name decides.
    bool CheckBounce();
    void ApplyBounceCheck(int port, bool leadsHere);
    // This program's control ports may have changed.
    void CheckBounceAgain();
    void BounceReconnectDue(bool& hold);
    void ConnectBounceClient();
    void RefuseOwnBounce(int port);

    // Outputs grid events and control relays.
    void ColourOutputRow(qint32 outputType, qint16 outputNumber, qint32 colour);
    void RelaySerialEvent(int index);
    void RelayDabEvent(int index, int eventNumber);
    void RestartFrom(qint32 outputType, int firstNumber, int oldCount);

    MainWindowLink& m_mainWindow;
    ServiceDialogs& m_dialogs;
    const OutputFactory& m_factory;
    std::unique_ptr<clsZNTService> m_service;
    std::unique_ptr<steerlink::NetworkControlServer> m_steerlinkServer;
    std::unique_ptr<steerlink::NetworkControlClient> m_steerlinkBounceClient;
    RichTextBuffer m_rtfCartInfo;
    // Where the bounce link stands: none (no service open, or no link),
    // checked before its first connect, connected (the client keeps it up),
    // or refused as a link to this program.
    enum class BounceLink { None, Checking, Live, Refused };
    BounceLink m_bounceLink = BounceLink::None;
    // Counts the bounce link's checks: a look-up's answer for an earlier one
    // (the service closed or the link was checked again meanwhile) is
    // dropped.
    quint64 m_bounceChecks = 0;

    bool m_loaded = false;
    bool m_enabled = false;
    bool m_noticeShown = false;
    bool m_editingProperties = false;
    // The settings dialog open for this service (owned by m_modelessSettings
    // when EditProperties opened it, else by the caller that shows it
    // modally); m_modelessSettings keeps the last one after it hid.
    ServiceSettingsDialog* m_settingsDialog = nullptr;
    std::unique_ptr<ServiceSettingsDialog> m_modelessSettings;
    QString m_serviceNameCaption;
    int m_currentItemRow = 0;
    // A push is on its way out; with the stamp a full push took.
    bool m_pushAsked = false;
    std::optional<quint64> m_pushTaken;

    InformationStamp m_information;
    std::optional<qint64> m_lastDisplayRefreshMs;
    std::optional<qint64> m_travelRaisedMs;
    // The now-playing file read last: its modification time then, and the
    // name and source kind it was read under.
    QDateTime m_lastInfoFileTime;
    QString m_lastInfoFileName;
    qint32 m_lastInfoFileType = 0;
};
