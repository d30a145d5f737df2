#include "dialogs/DABOutputDialog.h"

#include "dialogs/OutputDialogParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

DABOutputFields DABOutputFields::FromOutput(const clsZNTDABOutput* output) {
    DABOutputFields fields;
    if (!output)
        return fields;
    fields.serverName = output->ServerName;
    fields.serverPort = QString::number(output->ServerPort);
    fields.serviceName = output->ServiceName;
    fields.servicePassword = output->ServicePassword;
    fields.pollSeconds = QString::number(output->PollSeconds);
    fields.simpleText = output->SimpleTextFormat;
    fields.appendChars = output->AppendCharsFormat;
    fields.alternateStrings = SplitAlternateStrings(output->AlternateStrings);
    fields.alternatesWhenEmpty = output->AlternateStringsWhenEmpty;
    if (output->MaxNumberChars > 0) {
        fields.maxLengthOn = true;
        fields.maxLength = QString::number(output->MaxNumberChars);
    }
    return fields;
}

std::optional<QString> CheckDABOutputFields(const DABOutputFields& fields) {
    if (fields.simpleText.contains(QChar(13)))
        return QStringLiteral("The Eureka 147 DAB protocol that ZNT uses does not allow "
                              "Carriage Returns inside DLS messages");
    return std::nullopt;
}

std::shared_ptr<clsZNTDABOutput> BuildDABOutput(const DABOutputFields& fields) {
    auto output = std::make_shared<clsZNTDABOutput>();
    output->ServerName = fields.serverName;
    output->ServerPort = BoxInteger(fields.serverPort);
    output->ServiceName = fields.serviceName;
    output->ServicePassword = fields.servicePassword;
    output->PollSeconds = BoxInteger(fields.pollSeconds);
    output->AppendCharsFormat = fields.appendChars;
    output->AlternateStrings = JoinAlternateStrings(fields.alternateStrings);
    output->AlternateStringsWhenEmpty = fields.alternatesWhenEmpty;
    output->SimpleTextFormat = fields.simpleText;
    // A limit above 32767 is kept as the largest limit the setting holds.
    output->MaxNumberChars = fields.maxLengthOn ? BoxInteger(fields.maxLength) : qint16(0);
    return output;
}

frmDABOutputProperties::frmDABOutputProperties(QWidget* parent) : QDialog(parent) {
    CloseBoxKeepsResult(this);
    BuildWidgets();
    ShowFields(DABOutputFields::FromOutput(nullptr));
    tbsOptions->setCurrentIndex(0);
}

void frmDABOutputProperties::DisplayOutput(const std::shared_ptr<clsZNTDABOutput>& output) {
    m_output = output;
    tbsOptions->setCurrentIndex(0);
    if (output)
        ShowFields(DABOutputFields::FromOutput(output.get()));
}

void frmDABOutputProperties::BuildWidgets() {
    setWindowTitle(QStringLiteral("DAB Output Properties"));
    tbsOptions = new QTabWidget(this);

    auto* serverTab = new QWidget;
    auto* serverLayout = new QVBoxLayout(serverTab);
    auto* details = new QGroupBox(QStringLiteral("Server Details:"));
    auto* detailsForm = new QFormLayout(details);
    txtServerName = new QLineEdit;
    txtServerPort = new QLineEdit;
    txtServerPort->setMaxLength(4);
    txtServiceName = new QLineEdit;
    txtServicePassword = new QLineEdit;
    txtServicePassword->setEchoMode(QLineEdit::Password);
    detailsForm->addRow(QStringLiteral("&Server Name:"), txtServerName);
    detailsForm->addRow(QStringLiteral("Server &Port:"), txtServerPort);
    detailsForm->addRow(QStringLiteral("Service &Name:"), txtServiceName);
    detailsForm->addRow(QStringLiteral("Service Pass&word:"), txtServicePassword);
    serverLayout->addWidget(details);

    auto* timing = new QGroupBox(QStringLiteral("Timing Information:"));
    auto* timingRow = new QHBoxLayout(timing);
    txtPollSeconds = new QLineEdit;
    txtPollSeconds->setMaxLength(4);
    // The label's access key moves to the box it names.
    auto* pollLabel = new QLabel(QStringLiteral("Keep the link open by po&lling every:"));
    pollLabel->setBuddy(txtPollSeconds);
    timingRow->addWidget(pollLabel);
    timingRow->addWidget(txtPollSeconds);
    timingRow->addWidget(new QLabel(QStringLiteral("seconds.")));
    serverLayout->addWidget(timing);

    auto* other = new QGroupBox(QStringLiteral("Other Options:"));
    auto* maxRow = new QHBoxLayout(other);
    chkMaxLength = new QCheckBox(QStringLiteral("Maximum number of Characters to send:"));
    txtMaxLength = new QLineEdit;
    txtMaxLength->setMaxLength(5);
    txtMaxLength->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    maxRow->addWidget(chkMaxLength);
    maxRow->addWidget(txtMaxLength);
    serverLayout->addWidget(other);
    tbsOptions->addTab(serverTab, QStringLiteral("Server Options"));

    auto* infoTab = new QWidget;
    auto* infoLayout = new QVBoxLayout(infoTab);
    m_text = new OutputTextGroup(this, infoLayout);
    txtSimpleText = m_text->txtSimpleText;
    cmdUseFormatCreator = m_text->cmdUseFormatCreator;
    txtAppendChars = m_text->txtAppendChars;
    listAlternateStrings = m_text->listAlternateStrings;
    cmdEditAlternateStrings = m_text->cmdEditAlternateStrings;
    chkAltStringsWhenNoScriptCommand = m_text->chkAltStringsWhenNoScriptCommand;
    tbsOptions->addTab(infoTab, QStringLiteral("Information Options"));

    auto* buttons = new QDialogButtonBox;
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsOptions);
    layout->addWidget(buttons);

    for (QLineEdit* box : {txtServerName, txtServerPort, txtServiceName, txtServicePassword,
                           txtPollSeconds, txtAppendChars, txtMaxLength})
        SelectAllOnFocus(box);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmDABOutputProperties::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &frmDABOutputProperties::reject);
    connect(chkMaxLength, &QCheckBox::toggled, this,
            [this](bool on) { EnableBox(txtMaxLength, on); });
    connect(cmdUseFormatCreator, &QPushButton::clicked, this,
            &frmDABOutputProperties::cmdUseFormatCreator_Click);
    connect(cmdEditAlternateStrings, &QPushButton::clicked, this,
            &frmDABOutputProperties::cmdEditAlternateStrings_Click);
}

void frmDABOutputProperties::ShowFields(const DABOutputFields& fields) {
    txtServerName->setText(fields.serverName);
    txtServerPort->setText(fields.serverPort);
    txtServiceName->setText(fields.serviceName);
    txtServicePassword->setText(fields.servicePassword);
    txtPollSeconds->setText(fields.pollSeconds);
    txtAppendChars->setText(fields.appendChars);
    txtSimpleText->SetFormat(fields.simpleText);
    m_text->ShowAlternateStrings(fields.alternateStrings);
    chkAltStringsWhenNoScriptCommand->setChecked(fields.alternatesWhenEmpty);
    chkMaxLength->setChecked(fields.maxLengthOn);
    EnableBox(txtMaxLength, fields.maxLengthOn);
    txtMaxLength->setText(fields.maxLength);
}

DABOutputFields frmDABOutputProperties::Fields() const {
    DABOutputFields fields;
    fields.serverName = txtServerName->text();
    fields.serverPort = txtServerPort->text();
    fields.serviceName = txtServiceName->text();
    fields.servicePassword = txtServicePassword->text();
    fields.pollSeconds = txtPollSeconds->text();
    fields.maxLengthOn = chkMaxLength->isChecked();
    fields.maxLength = txtMaxLength->text();
    fields.simpleText = txtSimpleText->Format();
    fields.appendChars = txtAppendChars->text();
    fields.alternateStrings = m_text->AlternateStrings();
    fields.alternatesWhenEmpty = chkAltStringsWhenNoScriptCommand->isChecked();
    return fields;
}

void frmDABOutputProperties::cmdUseFormatCreator_Click() {
    m_text->EditFormat();
}

void frmDABOutputProperties::cmdEditAlternateStrings_Click() {
    m_text->EditAlternateStrings();
}

void frmDABOutputProperties::accept() {
    const DABOutputFields fields = Fields();
    if (const auto problem = CheckDABOutputFields(fields)) {
        ShowInformation(*problem);
        return;
    }
    m_output = BuildDABOutput(fields);
    QDialog::accept();
}

void frmDABOutputProperties::reject() {
    m_output.reset();
    QDialog::reject();
}

OutputPtr RunDABOutputDialog(QWidget* parent, const OutputPtr& existing) {
    frmDABOutputProperties dialog(parent);
    dialog.DisplayOutput(std::dynamic_pointer_cast<clsZNTDABOutput>(existing));
    dialog.exec();
    return dialog.GetOutput();
}
