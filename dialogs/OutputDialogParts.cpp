/*
 * Supplies shared pieces for output dialogs: range checks on typed numbers, the format field with
 * its editor button, the group for appended characters and alternate strings, and the maximum
 * length controls. The building classes create the widgets and hand their pointers back through
 * the caller's control structs, so a dialog can use them as its own members. Values go in through
 * methods such as Show and come out through Read or Format. The format and list editors are called
 * through replaceable functions.
 */
#include "dialogs/OutputDialogParts.h"

#include "core/LeadingNumber.h"
#include "core/windows/SystemColour.h"
#include "dialogs/BoxText.h"
#include "dialogs/FormatCreator.h"
#include "dialogs/ListOfStrings.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

qint16 BoxInteger(const QString& text) {
    return RoundToInteger(LeadingNumber(text));
}

qint32 BoxLong(const QString& text) {
    return RoundToLong(LeadingNumber(text));
}

std::optional<QString> CheckBoxInRange(const QString& text, const QString& name, qint32 low,
                                       qint32 high) {
    // The number stays a double while it is compared, so text too large for a qint32 is still
    // reported instead of wrapping round. A double holds each qint32 limit exactly.
    const double number = LeadingWholeNumber(text);
    if (number > high)
        return QStringLiteral("The %1 cannot be above %2").arg(name).arg(high);
    if (number < low)
        return QStringLiteral("The %1 cannot be below %2").arg(name).arg(low);
    return std::nullopt;
}

// Tests text meant for BoxInteger. With the name "Port number", "32767" passes and "32768" gives
// "The Port number cannot be above 32767".
std::optional<QString> CheckIntegerBox(const QString& text, const QString& name) {
    return CheckBoxInRange(text, name, std::numeric_limits<qint16>::min(),
                           std::numeric_limits<qint16>::max());
}

// The same test for text meant for BoxLong: "3000000000" is turned down as above 2147483647.
std::optional<QString> CheckLongBox(const QString& text, const QString& name) {
    return CheckBoxInRange(text, name, std::numeric_limits<qint32>::min(),
                           std::numeric_limits<qint32>::max());
}

QStringList SplitAlternateStrings(const QString& joined) {
    // An empty string means no entries, whereas split would return one empty entry.
    if (joined.isEmpty())
        return {};
    return joined.split(QLatin1Char('|'));
}

// Reverses SplitAlternateStrings as long as no entry contains '|' itself; an entry "A|B" would
// come back as two.
QString JoinAlternateStrings(const QStringList& entries) {
    return entries.join(QLatin1Char('|'));
}

namespace {

// Returns a reference, so SetFormatEditor can replace the function for all later calls. The real
// editor is the starting value.
FormatEditor& formatEditor() {
    static FormatEditor editor = &frmFormatCreator::EditFormat;
    return editor;
}

ListEditor& listEditor() {
    static ListEditor editor = &frmListStrings::EditList;
    return editor;
}

} // namespace

FormatBox::FormatBox(QWidget* parent) : QPlainTextEdit(parent) {}

void FormatBox::SetFormat(const QString& text) {
    setPlainText(TextForBox(text));
}

// Reads the raw text because toPlainText would already have turned paragraph separators and
// non-breaking spaces into ordinary characters. SetFormat and Format belong together, as each
// applies one direction of the conversion between stored and displayed text.
QString FormatBox::Format() const {
    return TextFromBox(document()->toRawText());
}

// The owner becomes the parent of this object, and row is left for the caller to place in a
// layout. The button and a double click on the box both lead to EditFormat, which works in
// read-only mode too, since read-only stops just typing.
FormatField::FormatField(QWidget* owner, FormatControls& controls, Typing typing)
    : QObject(owner), m_owner(owner), m_box(new FormatBox) {
    if (typing == Typing::ReadOnly)
        ShowAsReadOnlyFormat(m_box);
    m_box->setToolTip(QStringLiteral(
        "This is the format to use to automatically create the Simple Text information. "
        "Use the Format Creator to edit it."));
    // Mouse events of a text edit arrive at its viewport, so a filter on the box itself would miss
    // the double click.
    m_viewport = m_box->viewport();
    m_viewport->installEventFilter(this);
    auto* button = new QPushButton(QStringLiteral("..."));
    row = new QHBoxLayout;
    row->addWidget(m_box);
    row->addWidget(button, 0, Qt::AlignTop);
    connect(button, &QPushButton::clicked, this, &FormatField::EditFormat);
    controls.txtSimpleText = m_box;
    controls.cmdUseFormatCreator = button;
}

void FormatField::EditFormat() {
    // The result goes back into the box whatever the editor did; with no editor set, that is the
    // same text again.
    m_box->SetFormat(RunFormatEditor(m_owner, m_box->Format()));
}

bool FormatField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::MouseButtonDblClick) {
        EditFormat();
        // Stops the event here, so the text edit does not also select the word under the mouse.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

OutputTextGroup::OutputTextGroup(QWidget* owner, OutputTextControls& controls, QVBoxLayout* layout,
                                 const QString& formatNote)
    : QObject(owner), m_owner(owner) {
    auto* format =
        new QGroupBox(QStringLiteral("Format to use when creating the Simple Text Field:"));
    auto* formatLayout = new QVBoxLayout(format);
    if (!formatNote.isEmpty())
        formatLayout->addWidget(new QLabel(formatNote));
    // Fills the format box and its button into the same controls struct that the rest of this
    // constructor completes.
    formatLayout->addLayout((new FormatField(owner, controls))->row);
    layout->addWidget(format);

    auto* append = new QGroupBox(QStringLiteral("Characters to Append to script string:"));
    auto* appendLayout = new QVBoxLayout(append);
    controls.txtAppendChars = new QLineEdit;
    appendLayout->addWidget(controls.txtAppendChars);
    layout->addWidget(append);

    auto* alternates = new QGroupBox(QStringLiteral("Alternate Strings to send:"));
    auto* alternatesLayout = new QVBoxLayout(alternates);
    auto* listRow = new QHBoxLayout;
    controls.listAlternateStrings = new QListWidget;
    controls.cmdEditAlternateStrings = new QPushButton(QStringLiteral("..."));
    listRow->addWidget(controls.listAlternateStrings);
    listRow->addWidget(controls.cmdEditAlternateStrings, 0, Qt::AlignTop);
    controls.chkAltStringsWhenNoScriptCommand = new QCheckBox(
        QStringLiteral("Only use these when the Script Command (top) ends up empty."));
    alternatesLayout->addLayout(listRow);
    alternatesLayout->addWidget(controls.chkAltStringsWhenNoScriptCommand);
    layout->addWidget(alternates);

    SelectAllOnFocus(controls.txtAppendChars);
    connect(controls.cmdEditAlternateStrings, &QPushButton::clicked, this,
            &OutputTextGroup::EditAlternateStrings);
    // Copies the widget pointers for Show and Read. It must stay after the last control is
    // created, or the copy would miss those made later.
    m_controls = controls;
}

void OutputTextGroup::Show(const OutputTextFields& fields) {
    m_controls.txtSimpleText->SetFormat(fields.simpleText);
    m_controls.txtAppendChars->setText(fields.appendChars);
    ShowAlternateStrings(fields.alternateStrings);
    m_controls.chkAltStringsWhenNoScriptCommand->setChecked(fields.alternatesWhenEmpty);
}

// Writes just the four values this group shows, so a caller can fill the other parts of its fields
// separately.
void OutputTextGroup::Read(OutputTextFields& fields) const {
    fields.simpleText = m_controls.txtSimpleText->Format();
    fields.appendChars = m_controls.txtAppendChars->text();
    fields.alternateStrings = AlternateStrings();
    fields.alternatesWhenEmpty = m_controls.chkAltStringsWhenNoScriptCommand->isChecked();
}

// The entries travel as one string: "A" and "B" go to the editor as "A|B" and the answer is split
// again. Cancelling gives nullopt and leaves the list untouched, while an emptied list comes back
// as "" and clears it.
void OutputTextGroup::EditAlternateStrings() {
    const auto edited =
        RunListEditor(m_owner, JoinAlternateStrings(AlternateStrings()), QStringLiteral("|"));
    if (edited)
        ShowAlternateStrings(SplitAlternateStrings(*edited));
}

// The list widget is the only store of the entries here, so they are read from its rows in the
// order shown.
QStringList OutputTextGroup::AlternateStrings() const {
    QStringList entries;
    for (int row = 0; row < m_controls.listAlternateStrings->count(); ++row)
        entries.append(m_controls.listAlternateStrings->item(row)->text());
    return entries;
}

void OutputTextGroup::ShowAlternateStrings(const QStringList& entries) {
    m_controls.listAlternateStrings->clear();
    m_controls.listAlternateStrings->addItems(entries);
}

void MaxLengthControls::BuildMaxLength(QWidget* owner, QHBoxLayout* row) {
    chkMaxLength = new QCheckBox(QStringLiteral("Maximum number of Characters to send:"));
    txtMaxLength = new QLineEdit;
    LimitTyping(txtMaxLength, 5);
    // Lets through digits and points in any order, and also an empty box, so the text still has to
    // be converted and checked when it is read.
    txtMaxLength->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), owner));
    row->addWidget(chkMaxLength);
    row->addWidget(txtMaxLength);
    SelectAllOnFocus(txtMaxLength);
    // The lambda holds the box pointer instead of this, and the box is also the connection's
    // context, so the connection ends when the box is deleted.
    QLineEdit* box = txtMaxLength;
    QObject::connect(chkMaxLength, &QCheckBox::toggled, box,
                     [box](bool on) { EnableBox(box, on); });
}

void MaxLengthControls::ShowMaxLength(bool on, const QString& limit) {
    chkMaxLength->setChecked(on);
    // The toggled signal comes only when the state changes, so the box is set here too. Otherwise
    // an unchecked start would leave it enabled.
    EnableBox(txtMaxLength, on);
    txtMaxLength->setText(limit);
}

void ShowAsReadOnlyFormat(QPlainTextEdit* box) {
    box->setReadOnly(true);
    SetBoxColour(box, ButtonFaceColour);
}

void SetFormatEditor(FormatEditor editor) {
    formatEditor() = std::move(editor);
}

void SetListEditor(ListEditor editor) {
    listEditor() = std::move(editor);
}

// An empty function passed to SetFormatEditor turns editing off, and callers then get their own
// text back.
QString RunFormatEditor(QWidget* owner, const QString& format) {
    return formatEditor() ? formatEditor()(owner, format) : format;
}

std::optional<QString> RunListEditor(QWidget* owner, const QString& joined,
                                     const QString& separator) {
    // A missing editor looks the same as a cancelled one, so callers need no separate case for it.
    if (!listEditor())
        return std::nullopt;
    return listEditor()(owner, joined, separator);
}
