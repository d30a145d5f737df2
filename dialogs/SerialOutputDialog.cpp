/*
 * Edits the settings of a serial output by way of a plain value struct, so that checking and
 * building need no widgets. FromOutput turns an output into fields and ShowFields puts them into
 * the boxes; on OK the base class calls Fields() to read them back, then CheckSerialOutputFields,
 * and only if that passes BuildSerialOutput. The output-text part of the fields is handled by the
 * shared OutputTextGroup, which works on the same struct through its base.
 */
#include "dialogs/SerialOutputDialog.h"

#include "core/LeadingNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

QStringList SerialHandshakingNames() {
    return {QStringLiteral("None"), QStringLiteral("XOn-XOff"), QStringLiteral("RTS-CTS"),
            QStringLiteral("RTS+XON")};
}

SerialOutputFields SerialOutputFields::FromOutput(const clsZNTSerialOutput* output) {
    SerialOutputFields fields;
    // Without an output the struct's defaults stand: port "1", no handshaking entry selected, and
    // the limit off with "64" waiting in its box.
    if (!output)
        return fields;
    fields.comPort = QString::number(output->CommPort);
    fields.settings = output->Settings.trimmed();
    // A code outside 0 to 3 has no list entry. A stored 7, for instance, becomes -1 here, shows as
    // no selection, is read back as -1 by Fields() and is built as 0 unless the user picks an
    // entry.
    const bool known = output->HandShaking >= 0 && output->HandShaking <= 3;
    fields.handShaking = known ? output->HandShaking : -1;
    fields.travelActivate = output->TravelActivateFormat;
    fields.travelDeactivate = output->TravelDeactivateFormat;
    fields.ReadFrom(*output);
    fields.useSlowSend = output->UseSlowSend;
    // Zero or less means no limit: the check box stays off and the box keeps "64". A stored 100
    // gives a checked box with "100".
    if (output->MaxNumberChars > 0) {
        fields.maxLengthOn = true;
        fields.maxLength = QString::number(output->MaxNumberChars);
    }
    return fields;
}

std::optional<QString> CheckSerialOutputFields(const SerialOutputFields& fields) {
    // The port as stored: ".5" would be port 0.
    const double port = LeadingWholeNumber(fields.comPort);
    // The condition is the negated valid range, so a value that compares false with everything is
    // refused as well. 16 passes; 0 and 17 do not.
    if (!(port > 0 && port <= 16))
        return QStringLiteral("You must enter a Com Port number from 1 to 16");
    // Settings made only of spaces count as empty, in line with the trimming done when they are
    // stored.
    if (fields.settings.trimmed().isEmpty())
        return QStringLiteral("You must enter a set of Serial Settings such as '9600,n,8,1'");
    return std::nullopt;
}

// Starts from a new object and leaves the one handed in untouched. A setting that is not copied
// here therefore falls back to its constructor default, so a new setting must be added here as
// well as in FromOutput, ShowFields and Fields.
std::shared_ptr<clsZNTSerialOutput> BuildSerialOutput(const SerialOutputFields& fields) {
    auto output = std::make_shared<clsZNTSerialOutput>();
    // BoxInteger rounds half to even, so "1.5" and "2.5" both give port 2.
    output->CommPort = BoxInteger(fields.comPort);
    output->Settings = fields.settings.trimmed();
    // Only an output handed in with an unknown code leaves no entry
    // selected: it is stored as no handshaking.
    output->HandShaking = fields.handShaking < 0 ? 0 : fields.handShaking;
    fields.WriteTo(*output);
    output->TravelActivateFormat = fields.travelActivate;
    output->TravelDeactivateFormat = fields.travelDeactivate;
    // A limit above 32767 is kept as the largest limit the setting holds.
    output->MaxNumberChars = fields.maxLengthOn ? BoxInteger(fields.maxLength) : qint16(0);
    output->UseSlowSend = fields.useSlowSend;
    return output;
}

frmSerialOutputProperties::frmSerialOutputProperties(const clsZNTSerialOutput* output,
                                                     QWidget* parent)
    : OutputPropertiesDialog(QStringLiteral("Serial Output Properties"), &CheckSerialOutputFields,
                             &BuildSerialOutput, parent) {
    // The widget pointers are null until BuildWidgets() has run, so it must come before
    // ShowFields().
    BuildWidgets();
    ShowFields(SerialOutputFields::FromOutput(output));
    tbsOptions->setCurrentIndex(0);
}

void frmSerialOutputProperties::BuildWidgets() {
    QVBoxLayout* serverLayout = AddTab(QStringLiteral("Server Options"));
    auto* details = new QGroupBox(QStringLiteral("Serial Details:"));
    auto* detailsForm = new QFormLayout(details);
    txtComPort = new QLineEdit;
    // Two characters suffice for the highest port, 16. Numbers from 17 to 99 still fit and are
    // left to the check on OK.
    LimitTyping(txtComPort, 2);
    txtSettings = new QLineEdit;
    comboHandshaking = new QComboBox;
    const QStringList names = SerialHandshakingNames();
    // Each entry carries its code as item data, which ShowFields() searches for and Fields()
    // reads. A name added to the list also needs the 0 to 3 range in FromOutput widened, or its
    // code would show as no selection.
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
    otherLayout->addWidget(chkUseSlowSend);
    auto* maxRow = new QHBoxLayout;
    otherLayout->addLayout(maxRow);
    BuildMaxLength(this, maxRow);
    serverLayout->addWidget(other);

    // The dialog passes itself as the set of controls to fill, since it inherits
    // OutputTextControls. The group has to exist before ShowFields() or Fields() runs, as both
    // call it.
    m_text = new OutputTextGroup(
        this, *this, AddTab(QStringLiteral("Information Options")),
        QStringLiteral(
            "(This is the script command string that will be sent to your Serial Port.)"));
    AddButtons();

    for (QLineEdit* box : {txtComPort, txtSettings})
        SelectAllOnFocus(box);
}

void frmSerialOutputProperties::ShowFields(const SerialOutputFields& fields) {
    txtComPort->setText(fields.comPort);
    txtSettings->setText(fields.settings);
    // findData() gives -1 for a code without an entry, and setting index -1 clears the selection.
    comboHandshaking->setCurrentIndex(comboHandshaking->findData(fields.handShaking));
    txtTravelFlagActivate->setText(fields.travelActivate);
    txtTravelFlagDeactivate->setText(fields.travelDeactivate);
    m_text->Show(fields);
    chkUseSlowSend->setChecked(fields.useSlowSend);
    ShowMaxLength(fields.maxLengthOn, fields.maxLength);
}

SerialOutputFields frmSerialOutputProperties::Fields() const {
    SerialOutputFields fields;
    fields.comPort = txtComPort->text();
    fields.settings = txtSettings->text();
    // Without a selection currentData() is an invalid variant whose toInt() is 0, which would pass
    // for the "None" entry; the index test keeps the two cases apart.
    fields.handShaking =
        comboHandshaking->currentIndex() < 0 ? -1 : comboHandshaking->currentData().toInt();
    fields.travelActivate = txtTravelFlagActivate->text();
    fields.travelDeactivate = txtTravelFlagDeactivate->text();
    fields.useSlowSend = chkUseSlowSend->isChecked();
    fields.maxLengthOn = chkMaxLength->isChecked();
    fields.maxLength = txtMaxLength->text();
    // Fills only the inherited output-text members, leaving those set above as they are.
    m_text->Read(fields);
    return fields;
}

OutputPtr RunSerialOutputDialog(QWidget* parent, const OutputPtr& existing) {
    // An `existing` of another output class is treated like nullptr: the dialog opens with its
    // defaults, and OK gives a new serial output.
    return RunOutputPropertiesDialog<frmSerialOutputProperties, clsZNTSerialOutput>(parent,
                                                                                    existing);
}
