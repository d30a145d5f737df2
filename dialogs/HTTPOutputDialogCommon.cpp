/*
 * Holds small helpers for dialog boxes: reading numbers, splitting and joining '|' lists,
 * selecting text on focus, colouring boxes and showing messages. FormatBox keeps its own copy of
 * the text beside the widget's. The format and list editors are reached through two replaceable
 * functions shared by the whole program, so a caller of RunFormatEditor or RunListEditor gets
 * whichever one was set last.
 */
#include "dialogs/HTTPOutputDialogCommon.h"

#include "core/LeadingNumber.h"
#include "core/windows/SystemColour.h"
#include "dialogs/FormatCreator.h"
#include "dialogs/ListOfStrings.h"
#include "platform/Prompter.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTimer>

qint16 BoxInteger(const QString& text) {
    return RoundToInteger(LeadingNumber(text));
}

qint32 BoxLong(const QString& text) {
    return RoundToLong(LeadingNumber(text));
}

QStringList SplitAlternateStrings(const QString& joined) {
    // Splitting an empty string would give one empty entry, so the empty case returns no entries.
    // Inner gaps are kept: "A||B" gives "A", "" and "B".
    if (joined.isEmpty())
        return {};
    return joined.split(QLatin1Char('|'));
}

QString JoinAlternateStrings(const QStringList& entries) {
    return entries.join(QLatin1Char('|'));
}

namespace {

class SelectAllFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor.
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        // Returning false lets the box handle the focus event itself as well.
        return false;
    }
};

// The function-local static is built on first use, so the order in which source files are
// initialised does not matter.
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
    // Only edits made in the box refresh m_text. During SetFormat the flag blocks this, because
    // toPlainText would return "\r\n" as "\n" and the exact text would be lost.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_setting)
            m_text = toPlainText();
    });
}

void FormatBox::SetFormat(const QString& text) {
    // setPlainText emits textChanged before it returns, so the flag has to be up around the call.
    m_setting = true;
    m_text = text;
    setPlainText(text);
    m_setting = false;
}

void SelectAllOnFocus(QLineEdit* box) {
    // The box is the filter's parent and deletes it.
    box->installEventFilter(new SelectAllFilter(box));
}

void ShowAsReadOnlyFormat(QPlainTextEdit* box) {
    box->setReadOnly(true);
    setBase(box, ButtonFaceColour);
}

void EnableBox(QWidget* box, bool enabled) {
    box->setEnabled(enabled);
    // The background is set along with the enabled state, so a disabled box takes on the button
    // face colour.
    setBase(box, enabled ? WindowBackgroundColour : ButtonFaceColour);
}

void SetFormatEditor(FormatEditor editor) {
    formatEditor() = std::move(editor);
}

void SetListEditor(ListEditor editor) {
    listEditor() = std::move(editor);
}

QString RunFormatEditor(QWidget* owner, const QString& format) {
    // An empty function stands for no editor, and the format then comes back unchanged.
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
