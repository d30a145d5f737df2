#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

// A stretch of the format text, 0-based.
struct TextSpan {
    int start = 0;
    int length = 0;
    bool operator==(const TextSpan&) const = default;
};

// Finds `mark` at or after 1-based position `start`, skipping doubled marks
// ("[[" is a literal bracket); the 1-based position, 0 when there is none.
int FindUndoubled(const QString& text, const QString& mark, int start);

// The optional-section bracket check run on OK.
struct BracketCheck {
    enum class Kind { Passed, StrayEnd, UnclosedStart, Nested };
    Kind kind = Kind::Passed;
    TextSpan selection; // the text to select when the check failed
    bool Passed() const { return kind == Kind::Passed; }
    QString Message() const;
};
BracketCheck CheckFormatBrackets(const QString& text);

// The tag around caret position `caret` (characters before the caret) that
// Smart-Edit selects on a click or key release; nullopt when none.
std::optional<TextSpan> SmartEditTagSelection(const QString& text, int caret);
// The tag right before the caret that one Backspace removes; nullopt when
// the character before the caret is not the end of a tag.
std::optional<TextSpan> TagDeletionSelection(const QString& text, int caret);

// The slot choices of the field chooser, in their order.
enum class FormatSlot { Current, Next, Previous, Coming, Special };
QStringList FormatSlotNames();
// The names the field list offers for `slot`.
const QStringList& FormatFieldNames(FormatSlot slot);
// The tag Add inserts, "" for the separator entry.
QString FormatFieldTag(FormatSlot slot, const QString& name);

// The format creator: edits one format text. It is loaded on first use and
// never unloaded, so the slot choice and Smart-Edit setting persist between
// uses. The format passes in and out through the hidden edited-format text:
// the caller sets it, shows the creator modally and reads it back.
class frmFormatCreator : public QDialog {
    Q_OBJECT
public:
    explicit frmFormatCreator(QWidget* parent = nullptr);

    // The program's one creator, created on first use.
    static frmFormatCreator& Instance();
    // The whole call contract in one step: the edited text after OK, the
    // caller's own text after Cancel or the close box.
    static QString EditFormat(QWidget* owner, const QString& format);

    // The hidden channel; setting it reloads the format box.
    void setEditedFormatString(const QString& text);
    QString EditedFormatString() const { return mEditedFormatString; }

    // Widgets, reachable for tests.
    QPlainTextEdit* txtFormatString() const { return mTxtFormatString; }
    QComboBox* comboItemType() const { return mComboItemType; }
    QComboBox* comboItems() const { return mComboItems; }
    QPushButton* cmdAdd() const { return mCmdAdd; }
    QCheckBox* chkSmartEdit() const { return mChkSmartEdit; }
    QPushButton* cmdOK() const { return mCmdOK; }
    QPushButton* cmdCancel() const { return mCmdCancel; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnSlotChosen(int index);
    void OnAdd();
    void SelectTagAtCaret();
    void SelectSpan(const TextSpan& span);
    QString BoxText() const;

    QString mEditedFormatString;
    int mListShown = -1;

    QPlainTextEdit* mTxtFormatString = nullptr;
    QComboBox* mComboItemType = nullptr;
    QComboBox* mComboItems = nullptr;
    QPushButton* mCmdAdd = nullptr;
    QCheckBox* mChkSmartEdit = nullptr;
    QPushButton* mCmdOK = nullptr;
    QPushButton* mCmdCancel = nullptr;
};
