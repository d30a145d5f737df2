#include "dialogs/WebOutputDialog.h"

#include "core/LeadingNumber.h"
#include "dialogs/OutputDialogParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

WebOutputFields WebOutputFields::FromOutput(const clsZNTWebOutput* output) {
    WebOutputFields fields;
    if (!output)
        return fields;
    fields.serverName = output->FTPServerName;
    fields.serverPort = QString::number(output->FTPServerPort);
    fields.userName = output->FTPUsername;
    fields.password = output->FTPPassword;
    fields.useProxy = output->FTPUseProxy != 0;
    fields.proxyName = output->FTPProxyName;
    fields.proxyPort = QString::number(output->FTPProxyPort);
    for (qint32 n = 1; n <= output->UpdateFileCount(); ++n)
        fields.files.push_back(output->UpdateFile(n));
    fields.copyAdditionalFiles = output->CopyAdditionalFiles != 0;
    fields.alwaysCopyFiles = output->AlwaysCopyFiles != 0;
    return fields;
}

std::optional<QString> CheckWebOutputFields(const WebOutputFields& fields) {
    if (fields.files.empty())
        return QStringLiteral("You have not added any files.");
    if (fields.serverName.isEmpty() || !(LeadingNumber(fields.serverPort) > 0) ||
        fields.userName.isEmpty())
        return QStringLiteral("You must enter a valid FTP Server, Username and Password");
    if (fields.useProxy && (fields.proxyName.isEmpty() || !(LeadingNumber(fields.proxyPort) > 0)))
        return QStringLiteral("You must give the details of the Proxy server to use");
    return std::nullopt;
}

std::shared_ptr<clsZNTWebOutput> BuildWebOutput(const WebOutputFields& fields) {
    auto output = std::make_shared<clsZNTWebOutput>();
    for (const FileParametersPtr& file : fields.files)
        output->AddUpdateFile(file);
    output->FTPServerName = fields.serverName;
    output->FTPServerPort = BoxLong(fields.serverPort);
    output->FTPUsername = fields.userName;
    output->FTPPassword = fields.password;
    output->FTPUseProxy = fields.useProxy ? 1 : 0;
    output->FTPProxyName = fields.proxyName;
    output->FTPProxyPort = BoxLong(fields.proxyPort);
    output->CopyAdditionalFiles = fields.copyAdditionalFiles ? 1 : 0;
    output->AlwaysCopyFiles = fields.alwaysCopyFiles ? 1 : 0;
    return output;
}

frmWebOutputProperties::frmWebOutputProperties(const clsZNTWebOutput* output, QWidget* parent)
    : QDialog(parent) {
    CloseBoxKeepsResult(this);
    BuildWidgets();
    ShowFields(WebOutputFields::FromOutput(output));
    tbsOptions->setCurrentIndex(0);
}

void frmWebOutputProperties::BuildWidgets() {
    setWindowTitle(QStringLiteral("Web Output Properties"));
    tbsOptions = new QTabWidget(this);
    auto* tab = new QWidget;
    auto* tabLayout = new QVBoxLayout(tab);

    auto* server = new QGroupBox(QStringLiteral("Server Details:"));
    auto* grid = new QGridLayout(server);
    txtServerName = new QLineEdit;
    txtServerPort = new QLineEdit;
    txtServerPort->setMaxLength(5);
    txtUserName = new QLineEdit;
    txtPassword = new QLineEdit;
    txtPassword->setEchoMode(QLineEdit::Password);
    chkWEBUseProxy = new QCheckBox(QStringLiteral("Use a Pro&xy Server to upload the file"));
    lblWebProxyName = new QLabel(QStringLiteral("P&roxy Name:"));
    txtWebProxyName = new QLineEdit;
    lblWebProxyPort = new QLabel(QStringLiteral("Po&rt:"));
    txtWebProxyPort = new QLineEdit;
    txtWebProxyPort->setMaxLength(5);
    const struct {
        const char* label;
        QLineEdit* box;
    } rows[] = {{"&Server Name:", txtServerName},
                {"&Port:", txtServerPort},
                {"Login &Name:", txtUserName},
                {"Login P&assword:", txtPassword}};
    int row = 0;
    for (const auto& entry : rows) {
        auto* label = new QLabel(QString::fromLatin1(entry.label));
        label->setBuddy(entry.box);
        grid->addWidget(label, row, 0);
        grid->addWidget(entry.box, row++, 1);
        SelectAllOnFocus(entry.box);
    }
    grid->addWidget(chkWEBUseProxy, row++, 0, 1, 2);
    lblWebProxyName->setBuddy(txtWebProxyName);
    lblWebProxyPort->setBuddy(txtWebProxyPort);
    grid->addWidget(lblWebProxyName, row, 0);
    grid->addWidget(txtWebProxyName, row++, 1);
    grid->addWidget(lblWebProxyPort, row, 0);
    grid->addWidget(txtWebProxyPort, row, 1);
    SelectAllOnFocus(txtWebProxyName);
    SelectAllOnFocus(txtWebProxyPort);

    fraFiles = new TemplateFileListFrame(true);
    tabLayout->addWidget(fraFiles);
    tabLayout->addWidget(MakeAdditionalFilesFrame(chkCopyAdditionalFiles, chkAlwaysCopyFiles));
    tabLayout->addWidget(server);
    tbsOptions->addTab(tab, QStringLiteral("File Options"));

    auto* buttons = new QDialogButtonBox;
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsOptions);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmWebOutputProperties::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &frmWebOutputProperties::reject);
    connect(chkWEBUseProxy, &QCheckBox::toggled, this,
            &frmWebOutputProperties::chkWEBUseProxy_Click);
}

void frmWebOutputProperties::ShowFields(const WebOutputFields& fields) {
    txtServerName->setText(fields.serverName);
    txtServerPort->setText(fields.serverPort);
    txtUserName->setText(fields.userName);
    txtPassword->setText(fields.password);
    chkWEBUseProxy->setChecked(fields.useProxy);
    txtWebProxyName->setText(fields.proxyName);
    txtWebProxyPort->setText(fields.proxyPort);
    fraFiles->SetFiles(fields.files);
    chkCopyAdditionalFiles->setChecked(fields.copyAdditionalFiles);
    chkAlwaysCopyFiles->setChecked(fields.alwaysCopyFiles);
    chkAlwaysCopyFiles->setEnabled(fields.copyAdditionalFiles);
    chkWEBUseProxy_Click();
}

void frmWebOutputProperties::chkWEBUseProxy_Click() {
    const bool inUse = chkWEBUseProxy->isEnabled() && chkWEBUseProxy->isChecked();
    lblWebProxyName->setEnabled(inUse);
    lblWebProxyPort->setEnabled(inUse);
    EnableBox(txtWebProxyName, inUse);
    EnableBox(txtWebProxyPort, inUse);
}

WebOutputFields frmWebOutputProperties::Fields() const {
    WebOutputFields fields;
    fields.files = fraFiles->Files();
    fields.copyAdditionalFiles = chkCopyAdditionalFiles->isChecked();
    fields.alwaysCopyFiles = chkAlwaysCopyFiles->isChecked();
    fields.serverName = txtServerName->text();
    fields.serverPort = txtServerPort->text();
    fields.userName = txtUserName->text();
    fields.password = txtPassword->text();
    fields.useProxy = chkWEBUseProxy->isChecked();
    fields.proxyName = txtWebProxyName->text();
    fields.proxyPort = txtWebProxyPort->text();
    return fields;
}

void frmWebOutputProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    QTimer::singleShot(0, this, [this] {
        if (fraFiles->Files().empty())
            fraFiles->cmdAddFile_Click();
    });
}

void frmWebOutputProperties::accept() {
    const WebOutputFields fields = Fields();
    if (const auto problem = CheckWebOutputFields(fields)) {
        ShowInformation(*problem);
        return;
    }
    clsOutput = BuildWebOutput(fields);
    m_activated = false;
    QDialog::accept();
}

void frmWebOutputProperties::reject() {
    clsOutput.reset();
    m_activated = false;
    QDialog::reject();
}

OutputPtr RunWebOutputDialog(QWidget* parent, const OutputPtr& existing) {
    return RunOutputPropertiesDialog<frmWebOutputProperties, clsZNTWebOutput>(parent, existing);
}
