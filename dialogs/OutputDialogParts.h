#pragma once

#include "core/ZNTOutput.h"
#include "core/windows/WidgetHelpers.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The parts the output properties dialogs and the template-file dialog are
// built from: reading numbers from boxes, the alternate-strings list text,
// the format box and the output-text group, the focus and colour behaviour
// of their boxes, the two editors they call, and the run helper.

// The number a box's text begins with, rounded half-to-even; clamped into
// the target's range.
qint16 BoxInteger(const QString& text);
qint32 BoxLong(const QString& text);

// OK's check of a number box against the setting it fills: nullopt when the
// number OK reads from the text (rounded as BoxInteger and BoxLong round)
// lies within the setting's range, else the message that refuses it, "The "
// + name + " cannot be above " (or "below ") + the range's end. Boxes whose
// typing is limited (LimitTyping) show a stored value whole; editing such a
// value can give a number that the setting cannot hold.
std::optional<QString> CheckBoxInRange(const QString& text, const QString& name, qint32 low,
                                       qint32 high);
// The range of a 16-bit setting (Integer, -32768 to 32767).
std::optional<QString> CheckIntegerBox(const QString& text, const QString& name);
// The range of a 32-bit setting (Long).
std::optional<QString> CheckLongBox(const QString& text, const QString& name);

// The list entries of an "|"-joined text: empty text gives no entry, an
// empty part gives an empty entry.
QStringList SplitAlternateStrings(const QString& joined);
QString JoinAlternateStrings(const QStringList& entries);

// The multi-line box of a format text. It shows the text's line breaks as
// the format creator's box does (BoxText), so it hands back exactly the
// characters it was given, CR LF and lone carriage returns included, and
// what the user typed in it; Enter types CR LF.
class FormatBox : public QPlainTextEdit {
public:
    explicit FormatBox(QWidget* parent = nullptr);
    void SetFormat(const QString& text);
    QString Format() const;
};

// The format box and its format-creator button, by the names the dialogs
// give them.
struct FormatControls {
    FormatBox* txtSimpleText = nullptr;
    QPushButton* cmdUseFormatCreator = nullptr;
};

// The simple-text format box with its format-creator button beside it, laid
// out in `row` for the caller to place. A click on the button, or a
// double-click on the box, runs the format creator on the box's text. Fills
// `controls`; owned by `owner`.
class FormatField final : public QObject {
public:
    // The output dialogs show the format read-only on the button-face
    // colour; the template-file dialog lets it be typed.
    enum class Typing { ReadOnly, Allowed };

    FormatField(QWidget* owner, FormatControls& controls, Typing typing = Typing::ReadOnly);

    void EditFormat();

    QHBoxLayout* row = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
    FormatBox* m_box;
    // Compared only, never called: this outlives the box while the dialog
    // takes its children down.
    QObject* m_viewport = nullptr;
};

// The output text of a Serial or DAB output, as its dialog shows it;
// ReadFrom and WriteTo copy the four settings from and to such an output.
struct OutputTextFields {
    QString simpleText;
    QString appendChars;
    QStringList alternateStrings;
    bool alternatesWhenEmpty = false;

    template <class Output> void ReadFrom(const Output& output) {
        simpleText = output.SimpleTextFormat;
        appendChars = output.AppendCharsFormat;
        alternateStrings = SplitAlternateStrings(output.AlternateStrings);
        alternatesWhenEmpty = output.AlternateStringsWhenEmpty;
    }
    template <class Output> void WriteTo(Output& output) const {
        output.SimpleTextFormat = simpleText;
        output.AppendCharsFormat = appendChars;
        output.AlternateStrings = JoinAlternateStrings(alternateStrings);
        output.AlternateStringsWhenEmpty = alternatesWhenEmpty;
    }
};

// The output-text controls of the Serial and DAB dialogs, by the names the
// dialogs give them.
struct OutputTextControls : FormatControls {
    QLineEdit* txtAppendChars = nullptr;
    QListWidget* listAlternateStrings = nullptr;
    QPushButton* cmdEditAlternateStrings = nullptr;
    QCheckBox* chkAltStringsWhenNoScriptCommand = nullptr;
};

// The "output text" group of the Serial and DAB dialogs: the simple-text
// format field, the characters to append, and the alternate-strings list,
// whose button runs the list-of-strings editor on it. Built into `layout`,
// filling `controls`; owned by `owner`.
class OutputTextGroup final : public QObject {
public:
    // `formatNote`, when not empty, is shown above the format box.
    OutputTextGroup(QWidget* owner, OutputTextControls& controls, QVBoxLayout* layout,
                    const QString& formatNote = {});

    void Show(const OutputTextFields& fields);
    void Read(OutputTextFields& fields) const;
    void EditAlternateStrings();

private:
    QStringList AlternateStrings() const;
    void ShowAlternateStrings(const QStringList& entries);

    QWidget* m_owner;
    OutputTextControls m_controls;
};

// The length limit of the Serial and DAB dialogs, by the names they give
// it: the check box "Maximum number of Characters to send:" and its number
// box, which takes at most five characters, digits and "." only, and is
// enabled on the window colour while the check box is checked, else
// disabled on the button-face colour.
struct MaxLengthControls {
    QCheckBox* chkMaxLength = nullptr;
    QLineEdit* txtMaxLength = nullptr;

    // Builds the two into `row`; `owner` owns the number box's validator.
    void BuildMaxLength(QWidget* owner, QHBoxLayout* row);
    void ShowMaxLength(bool on, const QString& limit);
};

// Runs a properties dialog of the output class Output once, modally, on the
// output handed in (nullptr when it is of another class): the result is the
// new output after OK, nullptr after Cancel or the close box.
template <class Dialog, class Output>
OutputPtr RunOutputPropertiesDialog(QWidget* parent, const OutputPtr& existing) {
    const std::shared_ptr<Output> handedIn = std::dynamic_pointer_cast<Output>(existing);
    Dialog dialog(handedIn.get(), parent);
    dialog.clsOutput = handedIn;
    return dialog.exec() == QDialog::Accepted ? dialog.clsOutput : nullptr;
}

// Shows a read-only format box on the button-face colour.
void ShowAsReadOnlyFormat(QPlainTextEdit* box);

// The format creator: given the owner and the format text, gives back the
// text to show (the same text when the creator was cancelled).
using FormatEditor = std::function<QString(QWidget* owner, const QString& format)>;
// The list-of-strings editor: given the owner, the joined list and its
// separator, gives back the edited joined list, or nullopt when cancelled.
using ListEditor = std::function<std::optional<QString>(QWidget* owner, const QString& joined,
                                                        const QString& separator)>;

// The editors the dialogs call: the format creator and the list-of-strings
// editor unless a test installs its own (an empty one leaves the format
// unchanged and counts the list editor as cancelled).
void SetFormatEditor(FormatEditor editor);
void SetListEditor(ListEditor editor);
QString RunFormatEditor(QWidget* owner, const QString& format);
std::optional<QString> RunListEditor(QWidget* owner, const QString& joined,
                                     const QString& separator);
