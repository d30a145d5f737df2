#include "dialogs/OutputDialogParts.h"

#include "core/LeadingNumber.h"
#include "core/windows/SystemColour.h"
#include "dialogs/FormatCreator.h"
#include "dialogs/ListOfStrings.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

qint16 BoxInteger(const QString& text) {
    return RoundToInteger(LeadingNumber(text));
}

qint32 BoxLong(const QString& text) {
    return RoundToLong(LeadingNumber(text));
}

QStringList SplitAlternateStrings(const QString& joined) {
    if (joined.isEmpty())
        return {};
    return joined.split(QLatin1Char('|'));
}

QString JoinAlternateStrings(const QStringList& entries) {
    return entries.join(QLatin1Char('|'));
}

namespace {

FormatEditor& formatEditor() {
    static FormatEditor editor = &frmFormatCreator::EditFormat;
    return editor;
}

ListEditor& listEditor() {
    static ListEditor editor = &frmListStrings::EditList;
    return editor;
}

void setBase(QWidget* box, quint32 colourValue) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, ColourFromValue(colourValue));
    box->setPalette(palette);
}

} // namespace

FormatBox::FormatBox(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_setting)
            m_text = toPlainText();
    });
}

void FormatBox::SetFormat(const QString& text) {
    m_setting = true;
    m_text = text;
    setPlainText(text);
    m_setting = false;
}

FormatField::FormatField(QWidget* owner) : QObject(owner), m_owner(owner) {
    txtSimpleText = new FormatBox;
    ShowAsReadOnlyFormat(txtSimpleText);
    txtSimpleText->setToolTip(QStringLiteral(
        "This is the format to use to automatically create the Simple Text information. "
        "Use the Format Creator to edit it."));
    m_viewport = txtSimpleText->viewport();
    m_viewport->installEventFilter(this);
    cmdUseFormatCreator = new QPushButton(QStringLiteral("..."));
    row = new QHBoxLayout;
    row->addWidget(txtSimpleText);
    row->addWidget(cmdUseFormatCreator, 0, Qt::AlignTop);
}

void FormatField::EditFormat() {
    txtSimpleText->SetFormat(RunFormatEditor(m_owner, txtSimpleText->Format()));
}

bool FormatField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && event->type() == QEvent::MouseButtonDblClick) {
        EditFormat();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

OutputTextGroup::OutputTextGroup(QWidget* owner, QVBoxLayout* layout, const QString& formatNote)
    : QObject(owner), m_owner(owner), m_format(new FormatField(owner)) {
    auto* format =
        new QGroupBox(QStringLiteral("Format to use when creating the Simple Text Field:"));
    auto* formatLayout = new QVBoxLayout(format);
    if (!formatNote.isEmpty())
        formatLayout->addWidget(new QLabel(formatNote));
    txtSimpleText = m_format->txtSimpleText;
    cmdUseFormatCreator = m_format->cmdUseFormatCreator;
    formatLayout->addLayout(m_format->row);
    layout->addWidget(format);

    auto* append = new QGroupBox(QStringLiteral("Characters to Append to script string:"));
    auto* appendLayout = new QVBoxLayout(append);
    txtAppendChars = new QLineEdit;
    appendLayout->addWidget(txtAppendChars);
    layout->addWidget(append);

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
    layout->addWidget(alternates);
}

void OutputTextGroup::EditFormat() {
    m_format->EditFormat();
}

void OutputTextGroup::EditAlternateStrings() {
    const auto edited =
        RunListEditor(m_owner, JoinAlternateStrings(AlternateStrings()), QStringLiteral("|"));
    if (edited)
        ShowAlternateStrings(SplitAlternateStrings(*edited));
}

QStringList OutputTextGroup::AlternateStrings() const {
    QStringList entries;
    for (int row = 0; row < listAlternateStrings->count(); ++row)
        entries.append(listAlternateStrings->item(row)->text());
    return entries;
}

void OutputTextGroup::ShowAlternateStrings(const QStringList& entries) {
    listAlternateStrings->clear();
    listAlternateStrings->addItems(entries);
}

namespace {

class CloseBoxFilter final : public QObject {
public:
    explicit CloseBoxFilter(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_dialog || event->type() != QEvent::Close)
            return false;
        event->accept();
        m_dialog->done(QDialog::Rejected);
        return true;
    }

private:
    QDialog* m_dialog;
};

} // namespace

void CloseBoxKeepsResult(QDialog* dialog) {
    dialog->installEventFilter(new CloseBoxFilter(dialog));
}

void ShowAsReadOnlyFormat(QPlainTextEdit* box) {
    box->setReadOnly(true);
    setBase(box, ButtonFaceColour);
}

void EnableBox(QWidget* box, bool enabled) {
    box->setEnabled(enabled);
    setBase(box, enabled ? WindowBackgroundColour : ButtonFaceColour);
}

void SetFormatEditor(FormatEditor editor) {
    formatEditor() = std::move(editor);
}

void SetListEditor(ListEditor editor) {
    listEditor() = std::move(editor);
}

QString RunFormatEditor(QWidget* owner, const QString& format) {
    return formatEditor() ? formatEditor()(owner, format) : format;
}

std::optional<QString> RunListEditor(QWidget* owner, const QString& joined,
                                     const QString& separator) {
    if (!listEditor())
        return std::nullopt;
    return listEditor()(owner, joined, separator);
}

void ShowInformation(const QString& text) {
    Prompter::current().message(text, PromptIcon::Information);
}

void ShowExclamation(const QString& text) {
    Prompter::current().message(text, PromptIcon::Exclamation);
}
