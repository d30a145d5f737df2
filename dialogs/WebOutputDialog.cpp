/*
 * Edits an output that uploads its files to an FTP server, optionally through a proxy.
 * WebOutputFields carries the values between the output, the widgets and the new output, while the
 * list of template files is handled by routines shared with other outputs. The check and build
 * functions are handed to the base dialog at construction. RunWebOutputDialog wraps it all for
 * callers and, after an edit, lets the new output take over the record of files placed by the old
 * one.
 */
#include "dialogs/WebOutputDialog.h"

#include "core/LeadingNumber.h"
#include "dialogs/OutputDialogParts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

// Ports are turned into text because the boxes hold text until the build. Without an output the
// defaults of the struct are shown.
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
    fields.ReadFrom(*output);
    return fields;
}

// Reports the first problem only: the template files come first, then the server details, the
// proxy details and finally the size of the port numbers.
std::optional<QString> CheckWebOutputFields(const WebOutputFields& fields) {
    if (const auto problem = CheckFileOutputFields(fields))
        return problem;
    // The ports as stored: ".4" would be port 0.
    if (fields.serverName.isEmpty() || !(LeadingWholeNumber(fields.serverPort) > 0) ||
        fields.userName.isEmpty())
        return QStringLiteral("You must enter a valid FTP Server, Username and Password");
    // Proxy details may be missing or unfinished as long as the proxy is not used.
    if (fields.useProxy &&
        (fields.proxyName.isEmpty() || !(LeadingWholeNumber(fields.proxyPort) > 0)))
        return QStringLiteral("You must give the details of the Proxy server to use");
    // Both ports are tested, the proxy port even when no proxy is used, because BuildWebOutput
    // converts both boxes.
    if (const auto refusal = CheckLongBox(fields.serverPort, QStringLiteral("Port number")))
        return refusal;
    return CheckLongBox(fields.proxyPort, QStringLiteral("Proxy Port number"));
}

// Expects checked fields, as both ports are converted here. Proxy name and port are stored even
// while the proxy is off, so they are shown again at the next edit.
std::shared_ptr<clsZNTWebOutput> BuildWebOutput(const WebOutputFields& fields) {
    auto output = std::make_shared<clsZNTWebOutput>();
    fields.WriteTo(*output);
    output->FTPServerName = fields.serverName;
    output->FTPServerPort = BoxLong(fields.serverPort);
    output->FTPUsername = fields.userName;
    output->FTPPassword = fields.password;
    output->FTPUseProxy = fields.useProxy ? 1 : 0;
    output->FTPProxyName = fields.proxyName;
    output->FTPProxyPort = BoxLong(fields.proxyPort);
    return output;
}

frmWebOutputProperties::frmWebOutputProperties(const clsZNTWebOutput* output, QWidget* parent)
    : OutputPropertiesDialog(QStringLiteral("Web Output Properties"), &CheckWebOutputFields,
                             &BuildWebOutput, parent) {
    BuildWidgets();
    ShowFields(WebOutputFields::FromOutput(output));
    tbsOptions->setCurrentIndex(0);
}

void frmWebOutputProperties::BuildWidgets() {
    QVBoxLayout* tabLayout = AddTab(QStringLiteral("File Options"));
    BuildTemplateFiles(tabLayout, true);

    auto* server = new QGroupBox(QStringLiteral("Server Details:"));
    auto* grid = new QGridLayout(server);
    txtServerName = new QLineEdit;
    txtServerPort = new QLineEdit;
    LimitTyping(txtServerPort, 5);
    txtUserName = new QLineEdit;
    txtPassword = new QLineEdit;
    txtPassword->setEchoMode(QLineEdit::Password);
    chkWEBUseProxy = new QCheckBox(QStringLiteral("Use a Pro&xy Server to upload the file"));
    lblWebProxyName = new QLabel(QStringLiteral("P&roxy Name:"));
    txtWebProxyName = new QLineEdit;
    lblWebProxyPort = new QLabel(QStringLiteral("Po&rt:"));
    txtWebProxyPort = new QLineEdit;
    LimitTyping(txtWebProxyPort, 5);
    // Only boxes whose labels never change are listed here. The proxy labels are members instead,
    // because chkWEBUseProxy_Click enables and disables them.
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
        // The row advances only after the second cell. The four entries fill rows 0 to 3, the
        // proxy box takes row 4 across both columns, and proxy name and port follow in rows 5 and
        // 6.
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

    tabLayout->addWidget(server);
    AddButtons();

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
    ShowTemplateFiles(fields);
    // Needed even though the box is connected: setChecked() emits nothing when the state stays the
    // same, and the proxy boxes would then keep the wrong look.
    chkWEBUseProxy_Click();
}

// Greys out the proxy boxes but leaves their text, so unticking and ticking again loses nothing.
void frmWebOutputProperties::chkWEBUseProxy_Click() {
    const bool inUse = chkWEBUseProxy->isEnabled() && chkWEBUseProxy->isChecked();
    lblWebProxyName->setEnabled(inUse);
    lblWebProxyPort->setEnabled(inUse);
    EnableBox(txtWebProxyName, inUse);
    EnableBox(txtWebProxyPort, inUse);
}

// Disabled proxy boxes are read as well, which is how their text reaches the new output.
WebOutputFields frmWebOutputProperties::Fields() const {
    WebOutputFields fields;
    ReadTemplateFiles(fields);
    fields.serverName = txtServerName->text();
    fields.serverPort = txtServerPort->text();
    fields.userName = txtUserName->text();
    fields.password = txtPassword->text();
    fields.useProxy = chkWEBUseProxy->isChecked();
    fields.proxyName = txtWebProxyName->text();
    fields.proxyPort = txtWebProxyPort->text();
    return fields;
}

void frmWebOutputProperties::FirstShowing() {
    AddFileWhenEmpty();
}

OutputPtr RunWebOutputDialog(QWidget* parent, const OutputPtr& existing) {
    const OutputPtr result =
        RunOutputPropertiesDialog<frmWebOutputProperties, clsZNTWebOutput>(parent, existing);
    // The new output takes over what the old one placed, where it still
    // publishes to the same place.
    const auto made = std::dynamic_pointer_cast<clsZNTWebOutput>(result);
    // Needs both outputs: a newly added one has no predecessor, and a cancelled edit has no
    // successor.
    if (const auto old = std::dynamic_pointer_cast<clsZNTWebOutput>(existing); made && old)
        made->KeepPlacedFilesOf(*old);
    return result;
}
