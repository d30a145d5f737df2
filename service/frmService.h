#pragma once

#include "core/ServiceWindow.h"
#include "service/ServiceWindowCore.h"

#include <QWidget>

class GridView;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace steerlink {
class ServerStatusStrip;
}

// The service window: the MDI child that runs one service. Everything it
// does lives in its ServiceWindowCore; the widgets show the core's state and
// pass the user's clicks to it.
//
// The main window creates it, sets ServiceNumber, calls Load and places it
// in a QMdiSubWindow. A close by the user only minimises it; Unload (also
// run on destruction) closes it for good.
class frmService : public QWidget, public ServiceWindow {
    Q_OBJECT

public:
    frmService(MainWindowLink& mainWindow, ServiceDialogs& dialogs,
               const OutputFactory& factory = OutputFactory::instance(), QWidget* parent = nullptr);
    ~frmService() override;

    ServiceWindowCore& Core() { return m_core; }

    // The window's public members.
    qint16 ServiceNumber() const { return m_core.ServiceNumber; }
    void SetServiceNumber(qint16 number) { m_core.ServiceNumber = number; }
    bool bUnloaded() const { return m_core.bUnloaded; }
    clsZNTService& ServiceInfo() override { return m_core.ServiceInfo(); }
    RichTextBox& rtfCartInfo() override { return m_core.rtfCartInfo(); }
    bool LoadSettings() { return m_core.LoadSettings(); }
    bool SaveSettings() { return m_core.SaveSettings(); }
    void ConnecttoZNTBounce() { m_core.ConnecttoZNTBounce(); }
    void SetZNTInformation(const QString& strMessage) { m_core.SetZNTInformation(strMessage); }
    bool SetCurrentItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) override {
        return m_core.SetCurrentItem(clsItem, bUpdateOutputs);
    }
    bool SetNextItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) override {
        return m_core.SetNextItem(clsItem, bUpdateOutputs);
    }
    bool SetPreviousItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) {
        return m_core.SetPreviousItem(clsItem, bUpdateOutputs);
    }
    bool SetComingSoonItem(const clsZNTItemInfo* clsItem, bool bUpdateOutputs) override {
        return m_core.SetComingSoonItem(clsItem, bUpdateOutputs);
    }
    void UpdateFTPProgress(qint16 OutputNumber, double progress) {
        m_core.UpdateFTPProgress(OutputNumber, progress);
    }
    void UpdateOutputs(bool ForceUpdate) { m_core.UpdateOutputs(ForceUpdate); }
    void AcceptNewSends() { m_core.AcceptNewSends(); }
    void cmdAddOutput_Click() { m_core.cmdAddOutput_Click(); }
    QString GetHelpMessage() const { return m_core.GetHelpMessage(); }
    void SetColumnProperties(GridData& GridControl, int ColumnNumber, const QString& Caption,
                             int ColumnWidth, qint32 ColumnAlignment) {
        m_core.SetColumnProperties(GridControl, ColumnNumber, Caption, ColumnWidth,
                                   ColumnAlignment);
    }
    void UpdateOutputList() { m_core.UpdateOutputList(); }
    void EditOutput() { m_core.EditOutput(); }
    void DeleteOutput() { m_core.DeleteOutput(); }
    void EditProperties() { m_core.EditProperties(); }
    void UpdateItemsList() { m_core.UpdateItemsList(); }
    void UpdateGridItemStatus(qint32 OutputType, qint16 OutputNumber, bool ForceColour,
                              qint32 lngColour) {
        m_core.UpdateGridItemStatus(OutputType, OutputNumber, ForceColour, lngColour);
    }

    // The window's load and unload.
    void Load();
    void Unload();

    // Controls.
    QPushButton* cmdAddOutput = nullptr;
    QToolButton* cmdSettings = nullptr;
    QPushButton* cmdForceUpdate = nullptr;
    QLabel* lblServiceNameDesc = nullptr;
    QLabel* lblServiceName = nullptr;
    QLabel* lblItemInformationDesc = nullptr;
    QLabel* lblOutputsDesc = nullptr;
    QLabel* pnlServiceNumber = nullptr;
    QLabel* pnlServiceDisabled = nullptr;
    GridView* grdItemInfo = nullptr;
    GridView* grdOutputs = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    // The network-control server's strip: its state, Listen/Deafen and Boot.
    steerlink::ServerStatusStrip* steerlinkServerStrip = nullptr;
    // Placed on the window for the main window's use; no code here uses them.
    QObject* imgList = nullptr;
    QObject* HWndGrab1 = nullptr;

    // The status bar's panel label of a key ("steerlink", "bouncecontrol",
    // "travel", "information").
    QLabel* StatusPanel(const QString& key) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LayOutControls();
    void ShowState();
    void ShowStatusBar();
    void PlaceDisabledNotice();
    // The resize rule: the Information column of each grid takes the width
    // the grid's other columns leave.
    void FitColumns();
    QWidget* FrameWindow() const;
    bool IsMinimisedNow() const;

    MainWindowLink& m_mainWindow;
    ServiceWindowCore m_core;
    QList<QLabel*> m_panels;
    bool m_unloading = false;
};
