#include "dialogs/DABOutputDialog.h"

#include "dialogs/HTTPOutputDialogCommon.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kFormatTip =
    QStringLiteral("This is the format to use to automatically create the Simple Text information. "
                   "Use the Format Creator to edit it.");

} // namespace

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
    BuildWidgets();
    ShowFields(DABOutputFields::FromOutput(nullptr));
    tbsOptions->setCurrentIndex(0);
}

void frmDABOutputProperties::DisplayOutput(const clsZNTDABOutput* output) {
    tbsOptions->setCurrentIndex(0);
    if (output)
        ShowFields(DABOutputFields::FromOutput(output));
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
    timingRow->addWidget(new QLabel(QStringLiteral("Keep the link open by po&lling every:")));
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
    auto* format =
        new QGroupBox(QStringLiteral("Format to use when creating the Simple Text Field:"));
    auto* formatRow = new QHBoxLayout(format);
    txtSimpleText = new FormatBox;
    ShowAsReadOnlyFormat(txtSimpleText);
    txtSimpleText->setToolTip(kFormatTip);
    txtSimpleText->viewport()->installEventFilter(this);
    cmdUseFormatCreator = new QPushButton(QStringLiteral("..."));
    formatRow->addWidget(txtSimpleText);
    formatRow->addWidget(cmdUseFormatCreator, 0, Qt::AlignTop);
    infoLayout->addWidget(format);

    auto* append = new QGroupBox(QStringLiteral("Characters to Append to script string:"));
    auto* appendLayout = new QVBoxLayout(append);
    txtAppendChars = new QLineEdit;
    appendLayout->addWidget(txtAppendChars);
    infoLayout->addWidget(append);

    auto* alternates = new QGroupBox(QStringLiteral("Alternate Strings to send:"));
    auto* alternatesLayout = new QVBoxLayout(alternates);
    auto* listRow = new QHBoxLayout;
    listAlternateStrings = new QListWidget;
    cmdEditAlternateStrings = new QPushButton(QStringLiteral("..."));
    listRow->addWidget(listAlternateStrings);
    listRow->addWidget(cmdEditAlternateStrings, 0, Qt::AlignTop);
    chkAltStringsWhenNoScriptCommand = new QCheckBox(
        QStringLiteral("Only use these when the Script Command (top) ends up empty."));
    alternatesLayout->addLayout(listRow);
    alternatesLayout->addWidget(chkAltStringsWhenNoScriptCommand);
    infoLayout->addWidget(alternates);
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
    ShowAlternateStrings(fields.alternateStrings);
    chkAltStringsWhenNoScriptCommand->setChecked(fields.alternatesWhenEmpty);
    chkMaxLength->setChecked(fields.maxLengthOn);
    EnableBox(txtMaxLength, fields.maxLengthOn);
    txtMaxLength->setText(fields.maxLength);
}

void frmDABOutputProperties::ShowAlternateStrings(const QStringList& entries) {
    listAlternateStrings->clear();
    listAlternateStrings->addItems(entries);
}

QStringList frmDABOutputProperties::AlternateStrings() const {
    QStringList entries;
    for (int row = 0; row < listAlternateStrings->count(); ++row)
        entries.append(listAlternateStrings->item(row)->text());
    return entries;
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
    fields.alternateStrings = AlternateStrings();
    fields.alternatesWhenEmpty = chkAltStringsWhenNoScriptCommand->isChecked();
    return fields;
}

void frmDABOutputProperties::cmdUseFormatCreator_Click() {
    txtSimpleText->SetFormat(RunFormatEditor(this, txtSimpleText->Format()));
}

void frmDABOutputProperties::cmdEditAlternateStrings_Click() {
    const auto edited =
        RunListEditor(this, JoinAlternateStrings(AlternateStrings()), QStringLiteral("|"));
    if (edited)
        ShowAlternateStrings(SplitAlternateStrings(*edited));
}

bool frmDABOutputProperties::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSimpleText->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        cmdUseFormatCreator_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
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

OutputPtr RunDABOutputDialog(QWidget* parent, const ZNTOutput* existing) {
    frmDABOutputProperties dialog(parent);
    dialog.DisplayOutput(dynamic_cast<const clsZNTDABOutput*>(existing));
    dialog.exec();
    return dialog.GetOutput();
}
