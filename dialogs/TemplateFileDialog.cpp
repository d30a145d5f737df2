/*
 * Edits the parameters of one template file: source, destination, web page options, update rules
 * and simple text format. Values travel in a circle through TemplateFileFields: FromParameters
 * reads stored parameters, ShowFields puts them into the widgets, Fields reads them back,
 * CheckTemplateFileFields judges them and BuildTemplateFile makes a new object, so the parameters
 * passed in are never modified. File and page mode share the widgets but differ in captions, in
 * the backslash check and in whether the destination can be browsed for. The result waits in
 * clsFileParms, which the caller reads after exec().
 */
#include "dialogs/TemplateFileDialog.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kFilters = QStringLiteral(
    "Active Server Page (*.asp *.ASP);;HTML Document (*.ht* *.HT*);;Text Files (*.txt *.TXT);;"
    "Web Information Files (*.win *.WIN);;XML File (*.xml *.XML);;All Files (*)");
// Has to match one entry of kFilters character for character, or selectNameFilter() finds nothing
// to preselect.
const QString kHtmlFilter = QStringLiteral("HTML Document (*.ht* *.HT*)");

// Entry i belongs to check box i of typeBoxes, so this order and the order of the captions in
// BuildWidgets must change together.
const qint32 kTypeBits[] = {
    clsFileParameters::UpdateRuleAdvert,      clsFileParameters::UpdateRuleCart,
    clsFileParameters::UpdateRuleJingle,      clsFileParameters::UpdateRuleSong,
    clsFileParameters::UpdateRuleVoiceCustom, clsFileParameters::UpdateRuleUnknown};

} // namespace

QString TemplateFileModeWord(bool webMode) {
    return webMode ? QStringLiteral("Page") : QStringLiteral("File");
}

// Flags stored as numbers become booleans here, with every nonzero value counting as on. Without
// parameters the defaults of the struct remain, apart from the mode.
TemplateFileFields TemplateFileFields::FromParameters(const clsFileParameters* parms,
                                                      bool webMode) {
    TemplateFileFields fields;
    fields.webMode = webMode;
    if (!parms)
        return fields;
    fields.source = parms->SourceFileName();
    fields.destination = parms->DestinationFileName();
    fields.useUpdateRules = parms->UseUpdateRules != 0;
    fields.multipleUpdates = parms->UseMultipleVersions != 0;
    fields.addNoCache = parms->AddNoCache != 0;
    // Zero or less means no refresh tag. The seconds then keep their default of "30", which is
    // what the user finds on ticking the box.
    if (parms->RefreshTagSeconds > 0) {
        fields.addRefreshTag = true;
        fields.refreshSeconds = QString::number(parms->RefreshTagSeconds);
    }
    // The item is later used as a combo box index, so a stored value outside the known range falls
    // back to the current item.
    const bool knownItem = parms->UpdateRulesUsingItem >= clsFileParameters::RulesItemCurrent &&
                           parms->UpdateRulesUsingItem <= clsFileParameters::RulesItemComingSoon;
    fields.rulesItem =
        knownItem ? parms->UpdateRulesUsingItem : clsFileParameters::RulesItemCurrent;
    // One stored number carries both choices: 0 selects the rule for no item, anything else the
    // rule by item type.
    fields.whenAnyTrue = parms->UpdateRulesFlags != 0;
    // Only bits that have a check box are taken over; others in the stored number do not reach the
    // fields.
    for (qint32 bit : kTypeBits)
        fields.typeBits |= parms->UpdateRulesFlags & bit;
    fields.simpleText = parms->SimpleTextFormat;
    return fields;
}

// Returns at the first failure, so the order of the tests decides which message the user sees when
// several fields are wrong. The seconds are tested only while the refresh tag is wanted; a
// leftover bad number behind an unticked box does not block OK.
std::optional<QString> CheckTemplateFileFields(const TemplateFileFields& fields) {
    const QString word = TemplateFileModeWord(fields.webMode);
    if (fields.addRefreshTag) {
        // The seconds as stored: ".4" would be 0, no refresh tag at all.
        const double seconds = LeadingWholeNumber(fields.refreshSeconds);
        // Both ends are covered: 1 and 3600 pass, 0 and 3601 are refused. Written as a negated
        // range, the test would also refuse a NaN, for which every comparison is false.
        if (!(seconds > 0 && seconds <= 3600))
            return QStringLiteral("You can only give a number from 1 to 3600 seconds (1 Hour) for "
                                  "the Auto-Refresh");
    }
    // A page's destination is a server path written with "/". A file's
    // destination is a local path, where both "/" and "\" separate folders.
    if (fields.webMode && fields.destination.contains(QLatin1Char('\\')))
        return QStringLiteral("You cannot use the \"\\\" character in the destination file name.\n"
                              "Web/WAP servers use a \"/\" instead");
    if (fields.source.isEmpty())
        return QStringLiteral("You must choose a Source ") + word + QStringLiteral(" to use.");
    if (fields.destination.isEmpty())
        return QStringLiteral("You must choose an Destination ") + word +
               QStringLiteral(" to use.");
    // Compares the whole texts, so the same file name with a different folder in front passes.
    if (fields.source == fields.destination)
        return QStringLiteral(
            "The Source and Destination filenames cannot be the same in the same directory.");
    return std::nullopt;
}

// Expects fields that CheckTemplateFileFields has passed, and makes a new object on each call. It
// is the counterpart of FromParameters: what is written here has to read back there as the same
// choice.
FileParametersPtr BuildTemplateFile(const TemplateFileFields& fields) {
    auto parms = std::make_shared<clsFileParameters>();
    parms->SetSourceFileName(fields.source);
    parms->SetDestinationFileName(fields.destination);
    // An unticked box is stored as 0 seconds, which FromParameters reads as no tag; the number
    // typed beside it is not kept.
    parms->RefreshTagSeconds =
        fields.addRefreshTag ? RoundToLong(LeadingNumber(fields.refreshSeconds)) : 0;
    parms->AddNoCache = fields.addNoCache ? 1 : 0;
    parms->UseMultipleVersions = fields.multipleUpdates ? 1 : 0;
    parms->UseUpdateRules = fields.useUpdateRules ? 1 : 0;
    parms->UpdateRulesUsingItem = fields.rulesItem;
    // Choosing the rule for no item stores 0 even if type boxes are still ticked, because a
    // nonzero value would read back as the rule by type.
    parms->UpdateRulesFlags = fields.whenAnyTrue ? fields.typeBits : 0;
    parms->SimpleTextFormat = fields.simpleText;
    return parms;
}

// The default browser of the dialog, for opening and saving alike. Saving accepts a name that does
// not exist yet, while opening insists on an existing file.
std::optional<QString> BrowseWithFileDialog(QWidget* owner, const FileBrowseRequest& request) {
    QFileDialog dialog(owner, request.title, request.folder, request.filters);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Completes a name typed without an extension, so "index" is returned as "index.htm".
    dialog.setDefaultSuffix(QStringLiteral("htm"));
    dialog.selectNameFilter(kHtmlFilter);
    dialog.selectFile(request.initialName);
    // The list is tested for emptiness as well, because constFirst() needs at least one entry.
    // Both file modes allow a single choice, so the first entry is the whole answer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// The order matters: SetWebMode and ShowFields both write to widgets that BuildWidgets creates.
frmGetFileParameters::frmGetFileParameters(const clsFileParameters* parms, bool webMode,
                                           QWidget* parent)
    : PropertiesDialog(QStringLiteral("File Parameters:"), PromptIcon::Information, parent) {
    BuildWidgets();
    SetWebMode(webMode);
    ShowFields(TemplateFileFields::FromParameters(parms, webMode));
    tbsOptions->setCurrentIndex(0);
}

void frmGetFileParameters::BuildWidgets() {
    QVBoxLayout* fileLayout = AddTab(QStringLiteral("File Options"));
    auto* locations = new QGroupBox(QStringLiteral("Source and Destination File locations:"));
    auto* grid = new QGridLayout(locations);
    lblSource = new QLabel;
    txtSourceFile = new QLineEdit;
    cmdBrowseSource = new QPushButton(QStringLiteral("Browse"));
    lblDestination = new QLabel;
    txtDestination = new QLineEdit;
    cmdBrowseDest = new QPushButton(QStringLiteral("Browse"));
    lblSource->setBuddy(txtSourceFile);
    lblDestination->setBuddy(txtDestination);
    grid->addWidget(lblSource, 0, 0);
    grid->addWidget(txtSourceFile, 0, 1);
    grid->addWidget(cmdBrowseSource, 0, 2);
    grid->addWidget(lblDestination, 1, 0);
    grid->addWidget(txtDestination, 1, 1);
    grid->addWidget(cmdBrowseDest, 1, 2);
    fileLayout->addWidget(locations);

    auto* options = new QGroupBox(QStringLiteral("File Options"));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(new QLabel(QStringLiteral(
        "These options will only be used if the file is detected to be a web page:")));
    auto* refreshRow = new QHBoxLayout;
    chkAddRefreshTag =
        new QCheckBox(QStringLiteral("Add a tag to make browsers refresh this every"));
    txtRefreshSeconds = new QLineEdit;
    refreshRow->addWidget(chkAddRefreshTag);
    refreshRow->addWidget(txtRefreshSeconds);
    refreshRow->addWidget(new QLabel(QStringLiteral("secs")));
    optionsLayout->addLayout(refreshRow);
    chkAddNoCache =
        new QCheckBox(QStringLiteral("Automatically add tags so this file is not \"Cached\"."));
    chkMultipleUpdates =
        new QCheckBox(QStringLiteral("Create chronologically numbered versions of this file."));
    optionsLayout->addWidget(chkAddNoCache);
    optionsLayout->addWidget(chkMultipleUpdates);
    fileLayout->addWidget(options);

    QVBoxLayout* rulesLayout = AddTab(QStringLiteral("Rules"));
    chkUseUpdateRules = new QCheckBox;
    rulesLayout->addWidget(chkUseUpdateRules);
    fraRules = new QGroupBox;
    auto* rulesFrame = new QVBoxLayout(fraRules);
    auto* itemRow = new QHBoxLayout;
    lblRulesItem = new QLabel(QStringLiteral("These Rules should be applied to the:"));
    comboUpdateRulesItem = new QComboBox;
    // The position of an entry is the value stored as UpdateRulesUsingItem, so the entries have to
    // stay in the order of the RulesItem codes.
    comboUpdateRulesItem->addItems({QStringLiteral("Current Item"), QStringLiteral("Next Item"),
                                    QStringLiteral("Previous Item"),
                                    QStringLiteral("'Coming Soon' Item!")});
    itemRow->addWidget(lblRulesItem);
    itemRow->addWidget(comboUpdateRulesItem);
    rulesFrame->addLayout(itemRow);
    // Both buttons end up inside fraRules, and radio buttons with the same parent exclude each
    // other. That is why Fields needs to ask only optUseWhenTrue.
    optUseWhenNoItem = new QRadioButton;
    optUseWhenTrue = new QRadioButton;
    rulesFrame->addWidget(optUseWhenNoItem);
    rulesFrame->addWidget(optUseWhenTrue);
    // A frame of its own lets the type boxes be disabled together while the two radio buttons
    // above stay usable.
    fraItemTypes = new QGroupBox;
    auto* typesLayout = new QVBoxLayout(fraItemTypes);
    for (const char* caption :
         {"When the item is an Advert", "When the item is a Cart", "When the item is a Jingle",
          "When the item is a Song", "When the item is a Voice Link",
          "When the type of the item is unknown"}) {
        auto* box = new QCheckBox(QString::fromLatin1(caption));
        typeBoxes.append(box);
        typesLayout->addWidget(box);
    }
    rulesFrame->addWidget(fraItemTypes);
    rulesLayout->addWidget(fraRules);

    QVBoxLayout* textLayout = AddTab(QStringLiteral("Simple Text"));
    textLayout->addWidget(
        new QLabel(QStringLiteral("Format to use when creating the Simple Text Field:")));
    textLayout->addLayout((new FormatField(this, *this, FormatField::Typing::Allowed))->row);
    AddButtons();

    SelectAllOnFocus(txtSourceFile);
    SelectAllOnFocus(txtDestination);
    // toggled is used rather than clicked because it also fires when ShowFields changes a box from
    // code.
    connect(chkAddRefreshTag, &QCheckBox::toggled, this, &frmGetFileParameters::RefreshTagClick);
    connect(chkUseUpdateRules, &QCheckBox::toggled, this, &frmGetFileParameters::UseRulesClick);
    connect(optUseWhenTrue, &QRadioButton::toggled, this, &frmGetFileParameters::WhenTrueClick);
    connect(cmdBrowseSource, &QPushButton::clicked, this,
            &frmGetFileParameters::cmdBrowseSource_Click);
    connect(cmdBrowseDest, &QPushButton::clicked, this, &frmGetFileParameters::cmdBrowseDest_Click);
}

void frmGetFileParameters::SetWebMode(bool webMode) {
    m_webMode = webMode;
    const QString word = TemplateFileModeWord(webMode);
    // A page's destination is a path on the server, which a local file dialog cannot pick.
    // FirstShowing relies on this state to leave out the destination step.
    cmdBrowseDest->setEnabled(!webMode);
    // The ampersand makes the next letter a shortcut, which moves the focus to the text box set as
    // the label's buddy.
    lblSource->setText(QStringLiteral("&Source ") + word);
    lblDestination->setText(QStringLiteral("&Output ") + word);
    chkUseUpdateRules->setText(QStringLiteral("Only update this ") + word +
                               QStringLiteral(" according to the following rules:"));
    optUseWhenNoItem->setText(QStringLiteral("Update this ") + word +
                              QStringLiteral(" when there is no item to display"));
    optUseWhenTrue->setText(QStringLiteral("Update this ") + word +
                            QStringLiteral(" when any of the following are true:"));
}

void frmGetFileParameters::ShowFields(const TemplateFileFields& fields) {
    txtSourceFile->setText(fields.source);
    txtDestination->setText(fields.destination);
    chkUseUpdateRules->setChecked(fields.useUpdateRules);
    chkMultipleUpdates->setChecked(fields.multipleUpdates);
    chkAddNoCache->setChecked(fields.addNoCache);
    chkAddRefreshTag->setChecked(fields.addRefreshTag);
    txtRefreshSeconds->setText(fields.refreshSeconds);
    comboUpdateRulesItem->setCurrentIndex(fields.rulesItem);
    (fields.whenAnyTrue ? optUseWhenTrue : optUseWhenNoItem)->setChecked(true);
    // Walks the boxes and kTypeBits in step. With only the Song bit set, for example, box 3 is
    // ticked and the other five are cleared.
    for (int i = 0; i < typeBoxes.size(); ++i)
        typeBoxes[i]->setChecked(fields.typeBits & kTypeBits[i]);
    txtSimpleText->SetFormat(fields.simpleText);
    // Called directly because toggled fires only on a change: a box that was unticked and stays so
    // emits nothing, and the controls depending on it would remain enabled.
    RefreshTagClick();
    UseRulesClick();
}

// Takes the widgets as they stand, including disabled ones, and converts nothing. Whether a number
// is valid is left to the check, and which values count to BuildTemplateFile.
TemplateFileFields frmGetFileParameters::Fields() const {
    TemplateFileFields fields;
    fields.webMode = m_webMode;
    fields.source = txtSourceFile->text();
    fields.destination = txtDestination->text();
    fields.addRefreshTag = chkAddRefreshTag->isChecked();
    fields.refreshSeconds = txtRefreshSeconds->text();
    fields.addNoCache = chkAddNoCache->isChecked();
    fields.multipleUpdates = chkMultipleUpdates->isChecked();
    fields.useUpdateRules = chkUseUpdateRules->isChecked();
    fields.rulesItem = comboUpdateRulesItem->currentIndex();
    fields.whenAnyTrue = optUseWhenTrue->isChecked();
    for (int i = 0; i < typeBoxes.size(); ++i) {
        if (typeBoxes[i]->isChecked())
            fields.typeBits |= kTypeBits[i];
    }
    fields.simpleText = txtSimpleText->Format();
    return fields;
}

void frmGetFileParameters::RefreshTagClick() {
    EnableBox(txtRefreshSeconds, chkAddRefreshTag->isChecked());
}

// Switches everything that depends on the rules box. The type frame needs a second condition, so
// with rules on the decision is left to WhenTrueClick; with rules off it is disabled outright.
void frmGetFileParameters::UseRulesClick() {
    const bool on = chkUseUpdateRules->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(optUseWhenNoItem), static_cast<QWidget*>(optUseWhenTrue),
          static_cast<QWidget*>(fraRules), static_cast<QWidget*>(lblRulesItem)})
        widget->setEnabled(on);
    EnableBox(comboUpdateRulesItem, on);
    if (on) {
        WhenTrueClick();
        return;
    }
    fraItemTypes->setEnabled(false);
}

void frmGetFileParameters::WhenTrueClick() {
    // Both conditions are needed because ShowFields may select this radio button while the rules
    // are off, and the types must then stay disabled.
    fraItemTypes->setEnabled(chkUseUpdateRules->isChecked() && optUseWhenTrue->isChecked());
}

void frmGetFileParameters::cmdBrowseSource_Click() {
    const QString source = txtSourceFile->text();
    FileBrowseRequest request;
    request.title = QStringLiteral("Select the Source ") + TemplateFileModeWord(m_webMode) +
                    QStringLiteral(" you want to use:");
    // With nothing typed yet, a pattern stands in for the name.
    request.initialName = source.trimmed().isEmpty() ? QStringLiteral("*.ht*") : source;
    request.folder = GetFolderPart(source, false);
    request.filters = kFilters;
    // An empty browser function is treated like a cancelled dialog, and the text boxes stay as
    // they were.
    const auto chosen = browser ? browser(this, request) : std::nullopt;
    if (!chosen)
        return;
    txtSourceFile->setText(MapDriveToUNC(*chosen));
    // Proposes the source's file name only while the destination is blank, so a destination
    // already entered survives a change of source.
    if (txtDestination->text().trimmed().isEmpty())
        txtDestination->setText(GetFileNamePart(txtSourceFile->text()));
}

// Unlike the source step, this one changes nothing but its own box.
void frmGetFileParameters::cmdBrowseDest_Click() {
    const QString destination = txtDestination->text();
    FileBrowseRequest request;
    request.save = true;
    request.title = QStringLiteral("Select the name of the file that you want to be written:");
    request.initialName = destination.trimmed().isEmpty() ? QStringLiteral("*.ht*") : destination;
    request.folder = GetFolderPart(destination, false);
    request.filters = kFilters;
    const auto chosen = browser ? browser(this, request) : std::nullopt;
    if (chosen)
        txtDestination->setText(MapDriveToUNC(*chosen));
}

// Leads a new template file through the browse steps. Either box being filled means there is
// something to edit, so no file dialog opens.
void frmGetFileParameters::FirstShowing() {
    if (!txtSourceFile->text().isEmpty() || !txtDestination->text().isEmpty())
        return;
    cmdBrowseSource_Click();
    // A cancelled source ends the sequence, and page mode stops after the source because its
    // destination button is disabled. In file mode the second dialog starts from the name that the
    // source step has just proposed.
    if (!txtSourceFile->text().isEmpty() && cmdBrowseDest->isEnabled())
        cmdBrowseDest_Click();
}

// The widgets are read once, so the check and the build work on the same values.
std::optional<QString> frmGetFileParameters::KeepResult() {
    return CheckThenBuild(Fields(), &CheckTemplateFileFields, &BuildTemplateFile, clsFileParms);
}

// Leaves the null pointer by which callers recognise that there is no new template file.
void frmGetFileParameters::DropResult() {
    clsFileParms.reset();
}

// The return value of exec() is not needed: clsFileParms is null unless a result was kept. Being a
// shared pointer, it outlives the dialog, which ends with this function.
FileParametersPtr RunTemplateFileDialog(QWidget* parent, const clsFileParameters* parms,
                                        bool webMode) {
    frmGetFileParameters dialog(parms, webMode, parent);
    dialog.exec();
    return dialog.clsFileParms;
}
