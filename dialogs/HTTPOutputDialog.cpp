/*
 * Carries the settings of an HTTP output into a two-tab dialog and back out as a new object.
 * FromOutput turns the output into plain values, ShowFields puts them into the widgets and Fields
 * reads the widgets back into the same struct. The base dialog receives CheckHTTPOutputFields and
 * BuildHTTPOutput as function pointers, so checking and building work on HTTPOutputFields alone
 * and touch no widget. The output passed in is const, and edits end up in a separate object made
 * by BuildHTTPOutput.
 */
#include "dialogs/HTTPOutputDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

// With no output the struct keeps its member defaults, so a new output starts at port "80" with
// GET. The port becomes text because the struct mirrors the edit box, which may hold something
// that is no number.
HTTPOutputFields HTTPOutputFields::FromOutput(const clsZNTHTTPOutput* output) {
    HTTPOutputFields fields;
    if (!output)
        return fields;
    fields.serverName = output->ServerName;
    fields.serverPort = QString::number(output->ServerPort);
    fields.url = output->URL;
    fields.simpleText = output->SimpleTextFormat;
    fields.authentication = output->bAuthentication;
    fields.userName = output->mstrUsername;
    fields.password = output->mstrPassword;
    // A stored type that is neither GET nor POST becomes -1, which ShowFields shows as an empty
    // choice and CheckHTTPOutputFields turns down until the user picks one.
    const bool known = output->HTTPRequestType == clsZNTHTTPOutput::RequestGET ||
                       output->HTTPRequestType == clsZNTHTTPOutput::RequestPOST;
    fields.requestType = known ? output->HTTPRequestType : -1;
    return fields;
}

// The request type is tested first, so when both fields are wrong the user sees that message
// before the one for the port. A port of "40000" gives "The Port number cannot be above 32767".
std::optional<QString> CheckHTTPOutputFields(const HTTPOutputFields& fields) {
    if (fields.requestType < 0)
        return QStringLiteral("You musy choose a Request Type");
    // The port setting is a 16-bit one; a port beyond it would be stored as
    // some other port.
    return CheckIntegerBox(fields.serverPort, QStringLiteral("Port number"));
}

// Expects fields that have passed CheckHTTPOutputFields: the request type is copied as it stands,
// -1 included, and BoxInteger reduces the port text to 16 bits.
std::shared_ptr<clsZNTHTTPOutput> BuildHTTPOutput(const HTTPOutputFields& fields) {
    auto output = std::make_shared<clsZNTHTTPOutput>();
    output->HTTPRequestType = fields.requestType;
    output->ServerName = fields.serverName;
    output->ServerPort = BoxInteger(fields.serverPort);
    output->URL = fields.url;
    output->SimpleTextFormat = fields.simpleText;
    output->bAuthentication = fields.authentication;
    output->mstrUsername = fields.userName;
    output->mstrPassword = fields.password;
    return output;
}

frmHTTPOutputProperties::frmHTTPOutputProperties(const clsZNTHTTPOutput* output, QWidget* parent)
    : OutputPropertiesDialog(QStringLiteral("HTTP Output Properties"), &CheckHTTPOutputFields,
                             &BuildHTTPOutput, parent, PromptIcon::Exclamation) {
    // The widgets must exist before ShowFields runs, because it writes through the member
    // pointers, which are null until BuildWidgets and FormatField set them.
    BuildWidgets();
    ShowFields(HTTPOutputFields::FromOutput(output));
    tbsOptions->setCurrentIndex(0);
}

void frmHTTPOutputProperties::BuildWidgets() {
    QVBoxLayout* serverLayout = AddTab(QStringLiteral("Server Options"));
    auto* fraServerDetails = new QGroupBox(QStringLiteral("Server Details:"));
    auto* details = new QFormLayout(fraServerDetails);
    txtServerName = new QLineEdit;
    txtServerPort = new QLineEdit;
    LimitTyping(txtServerPort, 5);
    details->addRow(QStringLiteral("Server Name:"), txtServerName);
    details->addRow(QStringLiteral("&Port:"), txtServerPort);
    serverLayout->addWidget(fraServerDetails);

    auto* fraRequestType = new QGroupBox(QStringLiteral("Request Type:"));
    auto* request = new QFormLayout(fraRequestType);
    comboRequestType = new QComboBox;
    comboRequestType->addItem(QStringLiteral("GET"), clsZNTHTTPOutput::RequestGET);
    comboRequestType->addItem(QStringLiteral("POST"), clsZNTHTTPOutput::RequestPOST);
    txtURL = new QLineEdit;
    request->addRow(QStringLiteral("Request Type:"), comboRequestType);
    request->addRow(QStringLiteral("URL (inc path):"), txtURL);
    serverLayout->addWidget(fraRequestType);

    auto* fraAuthentication = new QGroupBox;
    auto* authentication = new QFormLayout(fraAuthentication);
    chkAuthentication = new QCheckBox(QStringLiteral("Authentication:"));
    // These two labels are members so that chkAuthentication_Click can grey them with their boxes.
    // A form row given a label widget sets no buddy, unlike the text rows above, so the buddy is
    // set by hand for the Alt shortcut to reach the box.
    lblUserName = new QLabel(QStringLiteral("Login &Name:"));
    txtUserName = new QLineEdit;
    lblUserName->setBuddy(txtUserName);
    lblPassword = new QLabel(QStringLiteral("Login P&assword:"));
    txtPassword = new QLineEdit;
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(txtPassword);
    authentication->addRow(chkAuthentication);
    authentication->addRow(lblUserName, txtUserName);
    authentication->addRow(lblPassword, txtPassword);
    serverLayout->addWidget(fraAuthentication);

    QVBoxLayout* infoLayout = AddTab(QStringLiteral("Information Options"));
    infoLayout->addWidget(
        new QLabel(QStringLiteral("Format to use when creating the Simple Text Field:")));
    // FormatField fills in txtSimpleText and cmdUseFormatCreator through the FormatControls base,
    // which is why the dialog passes itself twice: once as owner and once as the set of controls.
    infoLayout->addLayout((new FormatField(this, *this))->row);
    infoLayout->addWidget(new QLabel(
        QStringLiteral("(This is the script command string that will be sent to your Server.)")));
    AddButtons();

    for (QLineEdit* box : {txtServerName, txtServerPort, txtURL})
        SelectAllOnFocus(box);
    connect(chkAuthentication, &QCheckBox::toggled, this,
            &frmHTTPOutputProperties::chkAuthentication_Click);
}

void frmHTTPOutputProperties::ShowFields(const HTTPOutputFields& fields) {
    txtServerName->setText(fields.serverName);
    txtServerPort->setText(fields.serverPort);
    txtURL->setText(fields.url);
    txtSimpleText->SetFormat(fields.simpleText);
    chkAuthentication->setChecked(fields.authentication);
    // Called directly because toggled is emitted only on a change. The check box starts unchecked,
    // so setChecked(false) emits nothing and the login boxes would stay enabled.
    chkAuthentication_Click();
    txtUserName->setText(fields.userName);
    txtPassword->setText(fields.password);
    // For a type that no entry carries, findData returns -1, and setting index -1 leaves the combo
    // box with nothing selected.
    comboRequestType->setCurrentIndex(comboRequestType->findData(fields.requestType));
}

HTTPOutputFields frmHTTPOutputProperties::Fields() const {
    HTTPOutputFields fields;
    fields.serverName = txtServerName->text();
    fields.serverPort = txtServerPort->text();
    // With nothing selected, currentData is an invalid variant whose toInt gives 0. That could
    // pass for a real type, so -1 is returned explicitly.
    fields.requestType =
        comboRequestType->currentIndex() < 0 ? -1 : comboRequestType->currentData().toInt();
    fields.url = txtURL->text();
    fields.authentication = chkAuthentication->isChecked();
    fields.userName = txtUserName->text();
    fields.password = txtPassword->text();
    fields.simpleText = txtSimpleText->Format();
    return fields;
}

// Disabling the boxes leaves their text in place, so a login typed earlier is still returned by
// Fields while authentication is off.
void frmHTTPOutputProperties::chkAuthentication_Click() {
    const bool on = chkAuthentication->isChecked();
    EnableBox(txtUserName, on);
    EnableBox(txtPassword, on);
    lblUserName->setEnabled(on);
    lblPassword->setEnabled(on);
}

OutputPtr RunHTTPOutputDialog(QWidget* parent, const OutputPtr& existing) {
    return RunOutputPropertiesDialog<frmHTTPOutputProperties, clsZNTHTTPOutput>(parent, existing);
}
