/*
 * Lets the user edit a file output's list of template files and its two options for additional
 * files, and makes a new output from the result. The values travel as plain fields: FromOutput
 * reads them from an existing output, ShowTemplateFiles puts them into the widgets,
 * ReadTemplateFiles takes them back out and BuildFileOutput fills a new output. Inside the list
 * frame m_files is the real data and the grid only a view of it, so the slots change the list
 * first and then call UpdateFilesGrid. BuildTemplateFiles must run before the other
 * TemplateFilesControls methods, because it creates the widgets they use.
 */
#include "dialogs/FileOutputDialog.h"

#include "core/FileHelpers.h"
#include "core/windows/TwipsScale.h"
#include "core/windows/WidgetHelpers.h"
#include "dialogs/OutputDialogParts.h"
#include "dialogs/TemplateFileDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

// UseUpdateRules is tested first, so flags that are set while the rules are off still read
// "Always".
QString UpdateRulesText(const clsFileParameters& parms) {
    if (parms.UseUpdateRules == 0)
        return QStringLiteral("Always");
    if (parms.UpdateRulesFlags == 0)
        return QStringLiteral("No item");
    static const struct {
        qint32 bit;
        char letter;
    } kLetters[] = {{clsFileParameters::UpdateRuleAdvert, 'A'},
                    {clsFileParameters::UpdateRuleCart, 'C'},
                    {clsFileParameters::UpdateRuleJingle, 'J'},
                    {clsFileParameters::UpdateRuleSong, 'S'},
                    {clsFileParameters::UpdateRuleVoiceCustom, 'V'},
                    {clsFileParameters::UpdateRuleUnknown, 'U'}};
    // The table fixes the letter order, whatever the bit values are: the cart and song bits
    // together give "CS". Bits that are not in the table add nothing, so flags made up only of
    // such bits give an empty text.
    QString text;
    for (const auto& entry : kLetters) {
        if (parms.UpdateRulesFlags & entry.bit)
            text += QLatin1Char(entry.letter);
    }
    return text;
}

FileParametersPtr EditWithTemplateFileDialog(QWidget* owner, const clsFileParameters& parms,
                                             bool webMode) {
    // The parameter is there to match TemplateFileEditor, so that this function can be the frame's
    // default editor.
    Q_UNUSED(owner);
    return RunTemplateFileDialog(nullptr, &parms, webMode);
}

TemplateFileListFrame::TemplateFileListFrame(bool webMode, QWidget* parent)
    : QGroupBox(QStringLiteral("List of files to update:"), parent), m_webMode(webMode) {
    grdFiles = new QTableWidget(0, 4);
    grdFiles->setHorizontalHeaderLabels({QString(), QStringLiteral("Source"),
                                         QStringLiteral("Destination"), QStringLiteral("Update?")});
    grdFiles->verticalHeader()->hide();
    // Without in-place editing, a double click is free to open the editor through EditCurrentFile.
    grdFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grdFiles->horizontalHeader()->setStretchLastSection(true);
    SizeColumns();
    grdFiles->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cmdAddFile = new QPushButton(QStringLiteral("Add File"));
    cmdRemoveFile = new QPushButton(QStringLiteral("Remove File"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddFile);
    buttons->addWidget(cmdRemoveFile);
    buttons->addStretch();
    // The grid and buttons are created without a parent; adding them to the layout of this frame
    // makes the frame their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdFiles);
    layout->addLayout(buttons);

    connect(cmdAddFile, &QPushButton::clicked, this, &TemplateFileListFrame::cmdAddFile_Click);
    connect(cmdRemoveFile, &QPushButton::clicked, this,
            &TemplateFileListFrame::cmdRemoveFile_Click);
    connect(grdFiles, &QTableWidget::cellDoubleClicked, this,
            &TemplateFileListFrame::EditCurrentFile);
    connect(grdFiles, &QTableWidget::currentCellChanged, this,
            &TemplateFileListFrame::RefreshRemoveButton);
    // Runs last because it ends in RefreshRemoveButton, which needs cmdRemoveFile to exist.
    UpdateFilesGrid();
}

namespace {

// The designed widths of the number, source and destination columns;
// "Update?" takes the rest.
constexpr int kNumberColumnTwips = 200;
constexpr int kNameColumnTwips = 1450;

} // namespace

void TemplateFileListFrame::SizeColumns() {
    const TwipsScale scale = TwipsScale::Of(*grdFiles);
    // The style's minimum would widen the narrow number column.
    grdFiles->horizontalHeader()->setMinimumSectionSize(scale.X(kNumberColumnTwips));
    grdFiles->setColumnWidth(1, scale.X(kNameColumnTwips));
    grdFiles->setColumnWidth(2, scale.X(kNameColumnTwips));
    SizeNumberColumn();
}

void TemplateFileListFrame::SizeNumberColumn() {
    // Wider than designed only when the highest number would not show whole;
    // the cell elides a text that is wider by a fraction of a pixel.
    const double textWidth =
        QFontMetricsF(grdFiles->font()).horizontalAdvance(QString::number(m_files.size()));
    // Rounds up before adding the margin: a text 12.3 pixels wide counts as 13, so no fraction is
    // cut off.
    const int needed = int(std::ceil(textWidth)) + CellTextMargin(*grdFiles);
    grdFiles->setColumnWidth(0, std::max(TwipsScale::Of(*grdFiles).X(kNumberColumnTwips), needed));
}

// The column widths are computed from the grid's font, so they must be worked out again when the
// font changes.
void TemplateFileListFrame::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        SizeColumns();
}

void TemplateFileListFrame::SetFiles(const FileParametersList& files) {
    m_files = files;
    UpdateFilesGrid();
}

// Every entry of m_files must be non-null, since each one is dereferenced for its row. The row
// count is adjusted rather than the grid cleared, so the current row can survive a refill.
void TemplateFileListFrame::UpdateFilesGrid() {
    grdFiles->setRowCount(int(m_files.size()));
    for (int row = 0; row < int(m_files.size()); ++row) {
        const clsFileParameters& file = *m_files[size_t(row)];
        const QString cells[] = {QString::number(row + 1), GetFileNamePart(file.SourceFileName()),
                                 GetFileNamePart(file.DestinationFileName()),
                                 UpdateRulesText(file)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one that was in the cell
            // before.
            grdFiles->setItem(row, column, item);
        }
    }
    // Must follow each change of the list, because the highest row number may have gained or lost
    // a digit, as from 9 files to 10.
    SizeNumberColumn();
    // A grid with files always has a current row, so Remove File needs no
    // click in the grid first.
    if (grdFiles->rowCount() > 0 && grdFiles->currentRow() < 0)
        grdFiles->setCurrentCell(0, 0);
    // Called directly as well as through currentCellChanged, because that signal stays silent when
    // the current cell does not move, as with a grid that was empty and still is.
    RefreshRemoveButton();
}

void TemplateFileListFrame::RefreshRemoveButton() {
    cmdRemoveFile->setEnabled(grdFiles->currentRow() >= 0 && !m_files.empty());
}

// A null result, or an editor that is not set, leaves the list as it was. A new file goes to the
// end of the list, and becomes the current row only when no row was current before.
void TemplateFileListFrame::cmdAddFile_Click() {
    const clsFileParameters fresh;
    if (FileParametersPtr added = editor ? editor(this, fresh, m_webMode) : nullptr)
        m_files.push_back(std::move(added));
    UpdateFilesGrid();
}

// Hands the editor the current object as const and, on a non-null result, swaps the new object
// into the same position, so the order of the list is kept.
void TemplateFileListFrame::EditCurrentFile() {
    const int row = grdFiles->currentRow();
    // Also covers an empty grid, where the current row is -1.
    if (row < 0 || row >= int(m_files.size()))
        return;
    if (FileParametersPtr edited =
            editor ? editor(this, *m_files[size_t(row)], m_webMode) : nullptr)
        m_files[size_t(row)] = std::move(edited);
    UpdateFilesGrid();
}

void TemplateFileListFrame::cmdRemoveFile_Click() {
    const int row = grdFiles->currentRow();
    if (row < 0 || row >= int(m_files.size()))
        return;
    // The files behind the removed one move up. Removing row 1 of rows 0 to 2 leaves row 1 showing
    // the file that was in row 2.
    m_files.erase(m_files.begin() + row);
    UpdateFilesGrid();
}

// Fills the three widget pointers, which are null until then. The layout passed in takes the
// widgets over.
void TemplateFilesControls::BuildTemplateFiles(QVBoxLayout* tab, bool webMode) {
    fraFiles = new TemplateFileListFrame(webMode);
    tab->addWidget(fraFiles);
    auto* frame = new QGroupBox(QStringLiteral("Miscellaneous"));
    chkCopyAdditionalFiles = new QCheckBox(
        QStringLiteral("Also &copy additional files (ie pictures) to these locations"));
    chkAlwaysCopyFiles = new QCheckBox(
        QStringLiteral("Always c&opy these files even if they are already at the destination"));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(chkCopyAdditionalFiles);
    layout->addWidget(chkAlwaysCopyFiles);
    // The second option only has a meaning with the first one, so it is enabled and disabled along
    // with it.
    QObject::connect(chkCopyAdditionalFiles, &QCheckBox::toggled, chkAlwaysCopyFiles,
                     &QWidget::setEnabled);
    tab->addWidget(frame);
}

void TemplateFilesControls::ShowTemplateFiles(const TemplateFilesFields& fields) {
    fraFiles->SetFiles(fields.files);
    chkCopyAdditionalFiles->setChecked(fields.copyAdditionalFiles);
    chkAlwaysCopyFiles->setChecked(fields.alwaysCopyFiles);
    // Needed besides the toggled connection: a new check box starts unchecked, and setting it to
    // unchecked again emits no signal, which would leave the second box enabled.
    chkAlwaysCopyFiles->setEnabled(fields.copyAdditionalFiles);
}

void TemplateFilesControls::ReadTemplateFiles(TemplateFilesFields& fields) const {
    fields.files = fraFiles->Files();
    fields.copyAdditionalFiles = chkCopyAdditionalFiles->isChecked();
    // A disabled box still reports its check mark, so this setting is kept even while the first
    // option is off.
    fields.alwaysCopyFiles = chkAlwaysCopyFiles->isChecked();
}

// Takes the same path as a click on Add File. If the user cancels there, the list stays empty and
// CheckFileOutputFields still refuses it.
void TemplateFilesControls::AddFileWhenEmpty() {
    if (fraFiles->Files().empty())
        fraFiles->cmdAddFile_Click();
}

// A null output means a new one: an empty file list and both options off. ReadFrom appends to the
// list, so it needs fields that start out empty.
FileOutputFields FileOutputFields::FromOutput(const clsZNTFileOutput* output) {
    FileOutputFields fields;
    if (output)
        fields.ReadFrom(*output);
    return fields;
}

// An empty optional means the fields pass; otherwise it holds the text of the objection.
std::optional<QString> CheckFileOutputFields(const TemplateFilesFields& fields) {
    if (fields.files.empty())
        return QStringLiteral("You have not added any files.");
    return std::nullopt;
}

// Starts from a default output each time, so only what WriteTo sets comes from the dialog.
std::shared_ptr<clsZNTFileOutput> BuildFileOutput(const FileOutputFields& fields) {
    auto output = std::make_shared<clsZNTFileOutput>();
    fields.WriteTo(*output);
    return output;
}

frmFileOutputProperties::frmFileOutputProperties(const clsZNTFileOutput* output, QWidget* parent)
    : OutputPropertiesDialog(QStringLiteral("File Output Properties"), &CheckFileOutputFields,
                             &BuildFileOutput, parent) {
    // False selects the non-web mode for the template files. The widgets must be built here before
    // ShowTemplateFiles fills them.
    BuildTemplateFiles(AddTab(QStringLiteral("File Options")), false);
    AddButtons();
    ShowTemplateFiles(FileOutputFields::FromOutput(output));
    tbsOptions->setCurrentIndex(0);
}

FileOutputFields frmFileOutputProperties::Fields() const {
    FileOutputFields fields;
    ReadTemplateFiles(fields);
    return fields;
}

void frmFileOutputProperties::FirstShowing() {
    AddFileWhenEmpty();
}

OutputPtr RunFileOutputDialog(QWidget* parent, const OutputPtr& existing) {
    const OutputPtr result =
        RunOutputPropertiesDialog<frmFileOutputProperties, clsZNTFileOutput>(parent, existing);
    // The new output takes over what the old one placed, where it still
    // publishes to the same place.
    const auto made = std::dynamic_pointer_cast<clsZNTFileOutput>(result);
    // Skipped when the dialog gave no output or there was no earlier file output. `made` points to
    // the same object as `result`, so the caller receives what is taken over here.
    if (const auto old = std::dynamic_pointer_cast<clsZNTFileOutput>(existing); made && old)
        made->KeepPlacedFilesOf(*old);
    return result;
}
