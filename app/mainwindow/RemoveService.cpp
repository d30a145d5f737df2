/*
 * Lists the services by name and, after a confirmation, passes the chosen number to
 * frmMain::RemoveService. The position in the list is the only link between a name and its
 * service, so the list must stay complete and in number order; sorting or filtering it would
 * remove the wrong service.
 */
#include "app/mainwindow/RemoveService.h"

#include "app/mainwindow/frmMain.h"
#include "core/AppInfo.h"
#include "core/Registry.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString ServiceRegistryKey(qint32 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber);
}

QStringList RemovableServiceNames(qint32 numberServices) {
    QStringList names;
    // Each number adds one entry, with the fallback name if need be, so index 1 is service 2 even
    // when service 1 has no stored name. A count of 0 gives an empty list.
    for (qint32 i = 1; i <= numberServices; ++i)
        names.append(GetRegistryString(HKEY_LOCAL_MACHINE, ServiceRegistryKey(i),
                                       QStringLiteral("ServiceName"),
                                       QStringLiteral("Service ") + QString::number(i)));
    return names;
}

QString RemoveServiceQuestion(const QString& serviceName) {
    return QStringLiteral("Are you sure you want to remove the Service \"") + serviceName +
           QStringLiteral("\"?");
}

frmRemoveService::frmRemoveService(frmMain& mainWindow) : QDialog(&mainWindow), m_main(mainWindow) {
    setObjectName(QStringLiteral("frmRemoveService"));
    setWindowTitle(QStringLiteral("Remove Service"));
    lblRemoveServiceDesc = new QLabel(QStringLiteral("Which Service to you want to remove?"), this);
    comboServices = new QComboBox(this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRemoveServiceDesc);
    layout->addWidget(comboServices);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmRemoveService::cmdOK_Click);
    // Esc rejects the dialog as Cancel does.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills comboServices and may disable cmdOK, so both must exist.
    loadServices();
}

void frmRemoveService::loadServices() {
    comboServices->clear();
    comboServices->addItems(RemovableServiceNames(m_main.NumberServices));
    if (comboServices->count() > 0)
        comboServices->setCurrentIndex(0);
    else
        cmdOK->setEnabled(false);
}

void frmRemoveService::cmdOK_Click() {
    // The index is -1 when nothing is selected, which would become service number 0 below.
    if (comboServices->currentIndex() < 0)
        return;
    const qint32 serviceNumber = comboServices->currentIndex() + 1;
    const QString name = comboServices->currentText();
    // Any answer but Yes returns without accept(), so the dialog stays open for another choice.
    if (Prompter::current().message(RemoveServiceQuestion(name), PromptIcon::Question,
                                    PromptButtons::YesNo, AppInfo::Title,
                                    PromptAnswer::No) != PromptAnswer::Yes)
        return;
    m_main.RemoveService(serviceNumber);
    accept();
}
