/*
 * Lets a user edit the settings of an encoder output, for either Windows Media Encoder 7 or a
 * Shoutcast server. Values travel as an EncoderOutputFields record: FromOutput reads an output
 * into it, ShowFields fills the widgets, Fields reads them back, and BuildEncoderOutput makes a
 * new output. Two radio buttons choose the encoder, and OptionClick enables the matching group of
 * boxes. Opening the encoder-name list first runs ListEncoderNames, which asks the replaceable
 * lister for names.
 */
#include "dialogs/EncoderOutputDialog.h"

#include "core/TextHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// With nullptr the record keeps its member defaults: Windows Media chosen and Shoutcast port
// "8000".
EncoderOutputFields EncoderOutputFields::FromOutput(const clsZNTEncoderOutput* output) {
    EncoderOutputFields fields;
    if (!output)
        return fields;
    // A stored kind other than Shoutcast is shown as Windows Media, and is stored as that after
    // OK.
    fields.shoutCast = output->EncoderType == EncoderKindShoutCast;
    fields.wme7ComputerName = output->WME7ComputerName;
    fields.wme7StreamIDName = output->WME7StreamIDName;
    fields.shoutCastServer = output->SHOUTCastServerName;
    fields.shoutCastPort = QString::number(output->SHOUTCastServerPort);
    fields.shoutCastPassword = output->SHOUTCastServerPassword;
    fields.simpleText = output->SimpleTextFormat;
    // The setting is a number but the box has two states: a stored 5 is clamped to 1 and ticks the
    // box, a -1 is clamped to 0 and leaves it clear. BuildEncoderOutput writes back only 1 or 0.
    fields.sendEmptyStrings = ClampLong(output->SendEmptyStrings, 0, 1) == 1;
    return fields;
}

// The port is checked whichever encoder is chosen, because BuildEncoderOutput stores it in both
// cases.
std::optional<QString> CheckEncoderOutputFields(const EncoderOutputFields& fields) {
    // The port setting is a 16-bit one; a port beyond it would be stored as
    // some other port.
    return CheckIntegerBox(fields.shoutCastPort, QStringLiteral("Port number"));
}

std::shared_ptr<clsZNTEncoderOutput> BuildEncoderOutput(const EncoderOutputFields& fields) {
    auto output = std::make_shared<clsZNTEncoderOutput>();
    // Only the kind depends on the choice. The settings of both encoders are stored, so switching
    // to the other one later finds its values still there.
    output->EncoderType = fields.shoutCast ? EncoderKindShoutCast : EncoderKindWindowsMedia7;
    output->WME7ComputerName = fields.wme7ComputerName;
    output->WME7StreamIDName = fields.wme7StreamIDName;
    output->SimpleTextFormat = fields.simpleText;
    output->SendEmptyStrings = fields.sendEmptyStrings ? 1 : 0;
    output->SHOUTCastServerName = fields.shoutCastServer;
    output->SHOUTCastServerPort = BoxInteger(fields.shoutCastPort);
    output->SHOUTCastServerPassword = fields.shoutCastPassword;
    return output;
}

// Leaves names untouched, so the list opens empty and the user types the name instead.
bool ListNoEncoderNames(const QString& computer, QStringList& names) {
    Q_UNUSED(computer);
    Q_UNUSED(names);
    return false;
}

void EncoderNameCombo::showPopup() {
    // The signal goes out before the base class opens the list. ListEncoderNames is connected
    // directly within the same thread, so the items are in place when the popup is laid out.
    emit popupOpening();
    QComboBox::showPopup();
}

frmEncoderOutputProperties::frmEncoderOutputProperties(const clsZNTEncoderOutput* output,
                                                       QWidget* parent)
    : OutputPropertiesDialog(QStringLiteral("Encoder Output Properties"), &CheckEncoderOutputFields,
                             &BuildEncoderOutput, parent) {
    // Widgets come first, since ShowFields uses them without null tests.
    BuildWidgets();
    ShowFields(EncoderOutputFields::FromOutput(output));
    tbsOptions->setCurrentIndex(0);
}

void frmEncoderOutputProperties::BuildWidgets() {
    QVBoxLayout* encoderLayout = AddTab(QStringLiteral("Encoder Options"));
    frameWindowsMedia7 = new QGroupBox;
    auto* wm = new QGridLayout(frameWindowsMedia7);
    optWindows7 =
        new QRadioButton(QStringLiteral("The Encoder is running Windows Media Encoder v7"));
    txtEncoder7ComputerName = new QLineEdit;
    comboEncoder7IDName = new EncoderNameCombo;
    // Editable, so that a name can be entered when the list does not offer it. NoInsert keeps
    // Enter from adding the typed text to the list.
    comboEncoder7IDName->setEditable(true);
    comboEncoder7IDName->setInsertPolicy(QComboBox::NoInsert);
    // Kept in a list so that OptionClick can enable or grey the labels together with their boxes.
    m_windowsMediaLabels = {
        new QLabel(QStringLiteral("Computer Name or IP address of the Encoder:")),
        new QLabel(QStringLiteral("Encoder Identification Name:"))};
    wm->addWidget(optWindows7, 0, 0, 1, 2);
    wm->addWidget(m_windowsMediaLabels[0], 1, 0);
    wm->addWidget(txtEncoder7ComputerName, 1, 1);
    wm->addWidget(m_windowsMediaLabels[1], 2, 0);
    wm->addWidget(comboEncoder7IDName, 2, 1);
    encoderLayout->addWidget(frameWindowsMedia7);

    fraShoutCast = new QGroupBox;
    auto* sc = new QGridLayout(fraShoutCast);
    optShoutCast =
        new QRadioButton(QStringLiteral("The Encoder is broadcasting through a Shoutcast server"));
    txtShoutCastServer = new QLineEdit;
    txtShoutCastPort = new QLineEdit;
    LimitTyping(txtShoutCastPort, 5);
    txtShoutCastPassword = new QLineEdit;
    txtShoutCastPassword->setEchoMode(QLineEdit::Password);
    m_shoutCastLabels = {new QLabel(QStringLiteral("Shoutcast Server Name:")),
                         new QLabel(QStringLiteral("&Port:")),
                         new QLabel(QStringLiteral("ShoutCast Password:"))};
    m_shoutCastLabels[1]->setBuddy(txtShoutCastPort);
    sc->addWidget(optShoutCast, 0, 0, 1, 2);
    sc->addWidget(m_shoutCastLabels[0], 1, 0);
    sc->addWidget(txtShoutCastServer, 1, 1);
    sc->addWidget(m_shoutCastLabels[1], 2, 0);
    sc->addWidget(txtShoutCastPort, 2, 1);
    sc->addWidget(m_shoutCastLabels[2], 3, 0);
    sc->addWidget(txtShoutCastPassword, 3, 1);
    encoderLayout->addWidget(fraShoutCast);

    auto* misc = new QGroupBox(QStringLiteral("Miscellaneous Options:"));
    auto* miscLayout = new QVBoxLayout(misc);
    chkSendEmptyStrings =
        new QCheckBox(QStringLiteral("Send Script commands even if they are empty"));
    miscLayout->addWidget(chkSendEmptyStrings);
    encoderLayout->addWidget(misc);

    QVBoxLayout* infoLayout = AddTab(QStringLiteral("Information Options"));
    infoLayout->addWidget(
        new QLabel(QStringLiteral("Format to use when creating the Simple Text Field:")));
    infoLayout->addLayout((new FormatField(this, *this))->row);
    infoLayout->addWidget(new QLabel(
        QStringLiteral("(This is the script command string that will be sent to your Encoder.)")));
    AddButtons();

    // The two options sit in different frames, so they are grouped by hand.
    optWindows7->setAutoExclusive(false);
    optShoutCast->setAutoExclusive(false);
    // Without auto-exclusion a click on the button already chosen would untick it, so each handler
    // ticks its own button again before clearing the other. That keeps exactly one chosen. The
    // setChecked calls do not emit clicked, so the handlers cannot trigger each other.
    connect(optWindows7, &QRadioButton::clicked, this, [this] {
        optWindows7->setChecked(true);
        optShoutCast->setChecked(false);
        OptionClick();
    });
    connect(optShoutCast, &QRadioButton::clicked, this, [this] {
        optShoutCast->setChecked(true);
        optWindows7->setChecked(false);
        OptionClick();
    });

    for (QLineEdit* box :
         {txtEncoder7ComputerName, txtShoutCastServer, txtShoutCastPort, txtShoutCastPassword})
        SelectAllOnFocus(box);
    connect(comboEncoder7IDName, &EncoderNameCombo::popupOpening, this,
            &frmEncoderOutputProperties::ListEncoderNames);
}

// Looks at optWindows7 alone, so callers set both buttons before calling it. Disabled boxes keep
// their text, and Fields still reads it.
void frmEncoderOutputProperties::OptionClick() {
    const bool windowsMedia = optWindows7->isChecked();
    for (QLabel* label : m_windowsMediaLabels)
        label->setEnabled(windowsMedia);
    EnableBox(txtEncoder7ComputerName, windowsMedia);
    EnableBox(comboEncoder7IDName, windowsMedia);
    for (QLabel* label : m_shoutCastLabels)
        label->setEnabled(!windowsMedia);
    for (QWidget* box : {txtShoutCastServer, txtShoutCastPort, txtShoutCastPassword})
        EnableBox(box, !windowsMedia);
}

void frmEncoderOutputProperties::ShowFields(const EncoderOutputFields& fields) {
    optWindows7->setChecked(!fields.shoutCast);
    optShoutCast->setChecked(fields.shoutCast);
    // Needed here because setChecked does not emit clicked, so the handlers that normally call
    // this do not run.
    OptionClick();
    txtEncoder7ComputerName->setText(fields.wme7ComputerName);
    // Sets the edit text instead of selecting an item, as the stored name need not be in the list,
    // which is empty until it is first opened.
    comboEncoder7IDName->setEditText(fields.wme7StreamIDName);
    txtShoutCastServer->setText(fields.shoutCastServer);
    txtShoutCastPort->setText(fields.shoutCastPort);
    txtShoutCastPassword->setText(fields.shoutCastPassword);
    txtSimpleText->SetFormat(fields.simpleText);
    chkSendEmptyStrings->setChecked(fields.sendEmptyStrings);
}

EncoderOutputFields frmEncoderOutputProperties::Fields() const {
    EncoderOutputFields fields;
    fields.shoutCast = optShoutCast->isChecked();
    fields.wme7ComputerName = txtEncoder7ComputerName->text();
    // For an editable combo box this is the text in its edit line, whether typed or picked.
    fields.wme7StreamIDName = comboEncoder7IDName->currentText();
    fields.shoutCastServer = txtShoutCastServer->text();
    fields.shoutCastPort = txtShoutCastPort->text();
    fields.shoutCastPassword = txtShoutCastPassword->text();
    fields.sendEmptyStrings = chkSendEmptyStrings->isChecked();
    fields.simpleText = txtSimpleText->Format();
    return fields;
}

void frmEncoderOutputProperties::ListEncoderNames() {
    // Saved first because clear() and the progress text below both overwrite what the user had
    // entered.
    const QString remembered = comboEncoder7IDName->currentText();
    comboEncoder7IDName->clear();
    comboEncoder7IDName->setEditText(QStringLiteral("Getting Encoders.."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList names;
    // Calling an empty std::function would throw, hence the test. The result is ignored: names
    // gathered before a failure are still listed.
    if (lister)
        lister(txtEncoder7ComputerName->text(), names);
    comboEncoder7IDName->addItems(names);
    // Must follow addItems, because adding items to an empty combo box selects the first one and
    // puts its name in the edit line.
    comboEncoder7IDName->setEditText(remembered);
    // Override cursors are stacked, so each set needs one restore; an early return added above
    // would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

OutputPtr RunEncoderOutputDialog(QWidget* parent, const OutputPtr& existing) {
    return RunOutputPropertiesDialog<frmEncoderOutputProperties, clsZNTEncoderOutput>(parent,
                                                                                      existing);
}
