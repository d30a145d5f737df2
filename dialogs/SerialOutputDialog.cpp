#include "dialogs/SerialOutputDialog.h"

#include "core/LeadingNumber.h"
#include "dialogs/OutputDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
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

QStringList SerialHandshakingNames() {
    return {QStringLiteral("None"), QStringLiteral("XOn-XOff"), QStringLiteral("RTS-CTS"),
            QStringLiteral("RTS+XON")};
}

SerialOutputFields SerialOutputFields::FromOutput(const clsZNTSerialOutput* output) {
    SerialOutputFields fields;
    if (!output)
        return fields;
    fields.comPort = QString::number(output->CommPort);
    fields.settings = output->Settings.trimmed();
    const bool known = output->HandShaking >= 0 && output->HandShaking <= 3;
    fields.handShaking = known ? output->HandShaking : -1;
    fields.simpleText = output->SimpleTextFormat;
    fields.travelActivate = output->TravelActivateFormat;
    fields.travelDeactivate = output->TravelDeactivateFormat;
    fields.appendChars = output->AppendCharsFormat;
    fields.alternateStrings = SplitAlternateStrings(output->AlternateStrings);
    fields.alternatesWhenEmpty = output->AlternateStringsWhenEmpty;
    fields.useSlowSend = output->UseSlowSend;
    if (output->MaxNumberChars > 0) {
        fields.maxLengthOn = true;
        fields.maxLength = QString::number(output->MaxNumberChars);
    }
    return fields;
}

std::optional<QString> CheckSerialOutputFields(const SerialOutputFields& fields) {
    const double port = LeadingNumber(fields.comPort);
    if (!(port > 0 && port <= 16))
        return QStringLiteral("You must enter a Com Port number from 1 to 16");
    if (fields.settings.trimmed().isEmpty())
        return QStringLiteral("You must enter a set of Serial Settings such as '9600,n,8,1'");
    return std::nullopt;
}

std::shared_ptr<clsZNTSerialOutput> BuildSerialOutput(const SerialOutputFields& fields) {
    auto output = std::make_shared<clsZNTSerialOutput>();
    output->CommPort = BoxInteger(fields.comPort);
    output->Settings = fields.settings.trimmed();
    // Only an output handed in with an unknown code leaves no entry
    // selected: it is stored as no handshaking.
    output->HandShaking = fields.handShaking < 0 ? 0 : fields.handShaking;
    output->SimpleTextFormat = fields.simpleText;
    output->AppendCharsFormat = fields.appendChars;
    output->AlternateStrings = JoinAlternateStrings(fields.alternateStrings);
    output->AlternateStringsWhenEmpty = fields.alternatesWhenEmpty;
    output->TravelActivateFormat = fields.travelActivate;
    output->TravelDeactivateFormat = fields.travelDeactivate;
    // A limit above 32767 is kept as the largest limit the setting holds.
    output->MaxNumberChars = fields.maxLengthOn ? BoxInteger(fields.maxLength) : qint16(0);
    output->UseSlowSend = fields.useSlowSend;
    return output;
}

frmSerialOutputProperties::frmSerialOutputProperties(const clsZNTSerialOutput* output,
                                                     QWidget* parent)
    : QDialog(parent) {
    CloseBoxKeepsResult(this);
    BuildWidgets();
    ShowFields(SerialOutputFields::FromOutput(output));
    tbsOptions->setCurrentIndex(0);
}

void frmSerialOutputProperties::BuildWidgets() {
    setWindowTitle(QStringLiteral("Serial Output Properties"));
    tbsOptions = new QTabWidget(this);

    auto* serverTab = new QWidget;
    auto* serverLayout = new QVBoxLayout(serverTab);
    auto* details = new QGroupBox(QStringLiteral("Serial Details:"));
    auto* detailsForm = new QFormLayout(details);
    txtComPort = new QLineEdit;
    txtComPort->setMaxLength(2);
    txtSettings = new QLineEdit;
    comboHandshaking = new QComboBox;
    const QStringList names = SerialHandshakingNames();
    for (int code = 0; code < names.size(); ++code)
        comboHandshaking->addItem(names[code], code);
    detailsForm->addRow(QStringLiteral("Com &Port:"), txtComPort);
    detailsForm->addRow(QStringLiteral("&Settings:"), txtSettings);
    detailsForm->addRow(QStringLiteral("&Handshaking:"), comboHandshaking);
    serverLayout->addWidget(details);

    auto* travel = new QGroupBox(QStringLiteral("Travel Information:"));
    auto* travelForm = new QFormLayout(travel);
    txtTravelFlagActivate = new QLineEdit;
    txtTravelFlagDeactivate = new QLineEdit;
    travelForm->addRow(QStringLiteral("Turn Flag On:"), txtTravelFlagActivate);
    travelForm->addRow(QStringLiteral("Turn Flag Off:"), txtTravelFlagDeactivate);
    serverLayout->addWidget(travel);

    auto* other = new QGroupBox(QStringLiteral("Other Options:"));
    auto* otherLayout = new QVBoxLayout(other);
    chkUseSlowSend = new QCheckBox(
        QStringLiteral("Deliberately restrict the data rate (usefull for bandwidth sharing)"));
    chkMaxLength = new QCheckBox(QStringLiteral("Maximum number of Characters to send:"));
    txtMaxLength = new QLineEdit;
    txtMaxLength->setMaxLength(5);
    txtMaxLength->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(chkMaxLength);
    maxRow->addWidget(txtMaxLength);
    otherLayout->addWidget(chkUseSlowSend);
    otherLayout->addLayout(maxRow);
    serverLayout->addWidget(other);
    tbsOptions->addTab(serverTab, QStringLiteral("Server Options"));

    auto* infoTab = new QWidget;
    auto* infoLayout = new QVBoxLayout(infoTab);
    m_text = new OutputTextGroup(
        this, infoLayout,
        QStringLiteral(
            "(This is the script command string that will be sent to your Serial Port.)"));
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

    for (QLineEdit* box : {txtComPort, txtSettings, txtAppendChars, txtMaxLength})
        SelectAllOnFocus(box);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmSerialOutputProperties::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &frmSerialOutputProperties::reject);
    connect(chkMaxLength, &QCheckBox::toggled, this,
            [this](bool on) { EnableBox(txtMaxLength, on); });
    connect(cmdUseFormatCreator, &QPushButton::clicked, this,
            &frmSerialOutputProperties::cmdUseFormatCreator_Click);
    connect(cmdEditAlternateStrings, &QPushButton::clicked, this,
            &frmSerialOutputProperties::cmdEditAlternateStrings_Click);
}

void frmSerialOutputProperties::ShowFields(const SerialOutputFields& fields) {
    txtComPort->setText(fields.comPort);
    txtSettings->setText(fields.settings);
    comboHandshaking->setCurrentIndex(comboHandshaking->findData(fields.handShaking));
    txtSimpleText->SetFormat(fields.simpleText);
    txtTravelFlagActivate->setText(fields.travelActivate);
    txtTravelFlagDeactivate->setText(fields.travelDeactivate);
    txtAppendChars->setText(fields.appendChars);
    m_text->ShowAlternateStrings(fields.alternateStrings);
    chkAltStringsWhenNoScriptCommand->setChecked(fields.alternatesWhenEmpty);
    chkUseSlowSend->setChecked(fields.useSlowSend);
    chkMaxLength->setChecked(fields.maxLengthOn);
    EnableBox(txtMaxLength, fields.maxLengthOn);
    txtMaxLength->setText(fields.maxLength);
}

SerialOutputFields frmSerialOutputProperties::Fields() const {
    SerialOutputFields fields;
    fields.comPort = txtComPort->text();
    fields.settings = txtSettings->text();
    fields.handShaking =
        comboHandshaking->currentIndex() < 0 ? -1 : comboHandshaking->currentData().toInt();
    fields.travelActivate = txtTravelFlagActivate->text();
    fields.travelDeactivate = txtTravelFlagDeactivate->text();
    fields.useSlowSend = chkUseSlowSend->isChecked();
    fields.maxLengthOn = chkMaxLength->isChecked();
    fields.maxLength = txtMaxLength->text();
    fields.simpleText = txtSimpleText->Format();
    fields.appendChars = txtAppendChars->text();
    fields.alternateStrings = m_text->AlternateStrings();
    fields.alternatesWhenEmpty = chkAltStringsWhenNoScriptCommand->isChecked();
    return fields;
}

void frmSerialOutputProperties::cmdUseFormatCreator_Click() {
    m_text->EditFormat();
}

void frmSerialOutputProperties::cmdEditAlternateStrings_Click() {
    m_text->EditAlternateStrings();
}

void frmSerialOutputProperties::accept() {
    const SerialOutputFields fields = Fields();
    if (const auto problem = CheckSerialOutputFields(fields)) {
        ShowInformation(*problem);
        return;
    }
    clsOutput = BuildSerialOutput(fields);
    QDialog::accept();
}

void frmSerialOutputProperties::reject() {
    clsOutput.reset();
    QDialog::reject();
}

OutputPtr RunSerialOutputDialog(QWidget* parent, const OutputPtr& existing) {
    return RunOutputPropertiesDialog<frmSerialOutputProperties, clsZNTSerialOutput>(parent,
                                                                                    existing);
}
