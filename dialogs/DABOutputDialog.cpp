/*
 * Lets a user edit the settings of a DAB output. Values travel as a DABOutputFields record:
 * FromOutput reads an output into it, ShowFields puts it into the boxes, Fields reads the boxes
 * back, and BuildDABOutput makes a new output from it. The constructor hands CheckDABOutputFields
 * and BuildDABOutput to the base dialog as its check and build steps. A new setting has to be
 * added to each of these conversions, because the build starts from a fresh object that knows
 * nothing of the output being edited.
 */
#include "dialogs/DABOutputDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

// With nullptr the record keeps its member defaults, such as port "4000" and polling every "20"
// seconds.
DABOutputFields DABOutputFields::FromOutput(const clsZNTDABOutput* output) {
    DABOutputFields fields;
    if (!output)
        return fields;
    fields.serverName = output->ServerName;
    fields.serverPort = QString::number(output->ServerPort);
    fields.serviceName = output->ServiceName;
    fields.servicePassword = output->ServicePassword;
    fields.pollSeconds = QString::number(output->PollSeconds);
    fields.ReadFrom(*output);
    // A limit of 0 or less leaves the option off and the default "128" in its box. A stored 64
    // turns the option on and shows "64".
    if (output->MaxNumberChars > 0) {
        fields.maxLengthOn = true;
        fields.maxLength = QString::number(output->MaxNumberChars);
    }
    return fields;
}

std::optional<QString> CheckDABOutputFields(const DABOutputFields& fields) {
    // Tested before the numbers, so a text with a carriage return and a bad port reports only the
    // text.
    if (fields.simpleText.contains(QChar(13)))
        return QStringLiteral("The Eureka 147 DAB protocol that ZNT uses does not allow "
                              "Carriage Returns inside DLS messages");
    // A stored port or polling interval longer than its box takes is shown
    // whole; edited, it may leave what its setting holds.
    if (const auto refusal = CheckLongBox(fields.serverPort, QStringLiteral("Port number")))
        return refusal;
    // The last check's result is the answer: its message, or nullopt when the interval passes too.
    return CheckIntegerBox(fields.pollSeconds, QStringLiteral("polling interval"));
}

std::shared_ptr<clsZNTDABOutput> BuildDABOutput(const DABOutputFields& fields) {
    auto output = std::make_shared<clsZNTDABOutput>();
    output->ServerName = fields.serverName;
    // The port is read as a long and the polling interval as an integer, matching CheckLongBox and
    // CheckIntegerBox above; change a check and its reader together.
    output->ServerPort = BoxLong(fields.serverPort);
    output->ServiceName = fields.serviceName;
    output->ServicePassword = fields.servicePassword;
    output->PollSeconds = BoxInteger(fields.pollSeconds);
    // Counterpart of ReadFrom in FromOutput, for the fields inherited from OutputTextFields.
    fields.WriteTo(*output);
    // A limit above 32767 is kept as the largest limit the setting holds.
    output->MaxNumberChars = fields.maxLengthOn ? BoxInteger(fields.maxLength) : qint16(0);
    return output;
}

frmDABOutputProperties::frmDABOutputProperties(QWidget* parent)
    : OutputPropertiesDialog(QStringLiteral("DAB Output Properties"), &CheckDABOutputFields,
                             &BuildDABOutput, parent) {
    // The widgets must exist before ShowFields, which uses the box pointers and m_text without
    // testing them for null.
    BuildWidgets();
    ShowFields(DABOutputFields::FromOutput(nullptr));
    tbsOptions->setCurrentIndex(0);
}

void frmDABOutputProperties::DisplayOutput(const std::shared_ptr<clsZNTDABOutput>& output) {
    clsOutput = output;
    tbsOptions->setCurrentIndex(0);
    // With nullptr nothing is redrawn, so a fresh dialog goes on showing the defaults that its
    // constructor put in the boxes.
    if (output)
        ShowFields(DABOutputFields::FromOutput(output.get()));
}

void frmDABOutputProperties::BuildWidgets() {
    QVBoxLayout* serverLayout = AddTab(QStringLiteral("Server Options"));
    auto* details = new QGroupBox(QStringLiteral("Server Details:"));
    auto* detailsForm = new QFormLayout(details);
    txtServerName = new QLineEdit;
    txtServerPort = new QLineEdit;
    LimitTyping(txtServerPort, 4);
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
    LimitTyping(txtPollSeconds, 4);
    // The label's access key moves to the box it names.
    auto* pollLabel = new QLabel(QStringLiteral("Keep the link open by po&lling every:"));
    pollLabel->setBuddy(txtPollSeconds);
    timingRow->addWidget(pollLabel);
    timingRow->addWidget(txtPollSeconds);
    timingRow->addWidget(new QLabel(QStringLiteral("seconds.")));
    serverLayout->addWidget(timing);

    auto* other = new QGroupBox(QStringLiteral("Other Options:"));
    BuildMaxLength(this, new QHBoxLayout(other));
    serverLayout->addWidget(other);

    // Has to be set before the first ShowFields or Fields call, since both go through m_text for
    // the text settings.
    m_text = new OutputTextGroup(this, *this, AddTab(QStringLiteral("Information Options")));
    AddButtons();

    // Runs after all five boxes are created, as the list copies the pointers at this point.
    for (QLineEdit* box :
         {txtServerName, txtServerPort, txtServiceName, txtServicePassword, txtPollSeconds})
        SelectAllOnFocus(box);
}

void frmDABOutputProperties::ShowFields(const DABOutputFields& fields) {
    txtServerName->setText(fields.serverName);
    txtServerPort->setText(fields.serverPort);
    txtServiceName->setText(fields.serviceName);
    txtServicePassword->setText(fields.servicePassword);
    txtPollSeconds->setText(fields.pollSeconds);
    m_text->Show(fields);
    ShowMaxLength(fields.maxLengthOn, fields.maxLength);
}

// Reads the boxes exactly as typed, numbers included; checking and converting are left to
// CheckDABOutputFields and BuildDABOutput.
DABOutputFields frmDABOutputProperties::Fields() const {
    DABOutputFields fields;
    fields.serverName = txtServerName->text();
    fields.serverPort = txtServerPort->text();
    fields.serviceName = txtServiceName->text();
    fields.servicePassword = txtServicePassword->text();
    fields.pollSeconds = txtPollSeconds->text();
    fields.maxLengthOn = chkMaxLength->isChecked();
    fields.maxLength = txtMaxLength->text();
    m_text->Read(fields);
    return fields;
}

OutputPtr RunDABOutputDialog(QWidget* parent, const OutputPtr& existing) {
    frmDABOutputProperties dialog(parent);
    // The cast gives nullptr for an output of another kind as well as for no output, and the
    // dialog then starts from its defaults.
    dialog.DisplayOutput(std::dynamic_pointer_cast<clsZNTDABOutput>(existing));
    // The result is a shared pointer, so it outlives the dialog, which is destroyed on return.
    return dialog.exec() == QDialog::Accepted ? dialog.GetOutput() : nullptr;
}
