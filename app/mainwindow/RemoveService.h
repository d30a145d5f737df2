#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class frmMain;

// The settings key of one service.
QString ServiceRegistryKey(qint32 serviceNumber);
// The names the remove dialog lists: entry k is service k + 1, its stored
// name or "Service <k + 1>" when it has none.
QStringList RemovableServiceNames(qint32 numberServices);
// The question asked before a service is removed.
QString RemoveServiceQuestion(const QString& serviceName);

// Lets the user choose one service and remove it (frmMain::RemoveService).
class frmRemoveService : public QDialog {
    Q_OBJECT
public:
    explicit frmRemoveService(frmMain& mainWindow);

    QLabel* lblRemoveServiceDesc = nullptr;
    QComboBox* comboServices = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void loadServices();
    void cmdOK_Click();

    frmMain& m_main;
};
