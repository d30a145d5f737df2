/*
 * Provides a modal dialog for editing a format text, with a chooser that inserts field tags and
 * editing help that treats a tag as one unit. The free functions work on plain strings: they find
 * single brackets, check optional sections, locate the tag at a caret and build tags from slot and
 * field names. The dialog feeds them the box's text and caret, and turns the spans they return
 * into selections. EditFormat loads the caller's text into the one shared dialog, runs it and
 * reads the text back. Only accept replaces that text with what was typed, and only after the
 * bracket check has passed.
 */
#include "dialogs/FormatCreator.h"

#include "dialogs/BoxText.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

// Positions in the scanning helpers below count characters from 1, so that
// 0 can mean "not found"; TextSpan results are 0-based.

int FindUndoubled(const QString& text, const QString& mark, int start) {
    // An empty mark would be found at every position, so it counts as not found.
    if (text.isEmpty() || mark.isEmpty())
        return 0;
    int p = qMax(start, 1);
    while (p <= text.size()) {
        const int found = int(text.indexOf(mark, p - 1));
        if (found < 0)
            return 0;
        // The 0-based index just behind the mark. At the end of the text the comparison below sees
        // an empty string, so a mark in last place counts as single.
        const int after = found + int(mark.size());
        if (QStringView(text).mid(after, mark.size()) != mark)
            return found + 1;
        // Steps over both marks of the pair. In "a[[b[c" with start 1, the pair is found at index
        // 1, the search goes on from position 4 and the result is 5. In a run of three, the first
        // two form a pair and the third one is returned.
        p = found + 1 + int(mark.size()) + 1;
    }
    return 0;
}

// Nested repeats the unclosed-start text and adds a second line. Passed gives an empty string.
QString BracketCheck::Message() const {
    const QString unclosed = QStringLiteral(
        "You cannot have a '[' (condition start) without a matching ']' (condition end)");
    switch (kind) {
    case Kind::StrayEnd:
        return QStringLiteral(
            "You cannot have a ']' (condition end) without a matching '[' (condition start)");
    case Kind::UnclosedStart:
        return unclosed;
    case Kind::Nested:
        return unclosed + QLatin1Char('\n') +
               QStringLiteral("You cannot nest condition statements.");
    case Kind::Passed:
        break;
    }
    return QString();
}

// Walks through the text one section at a time and stops at the first error. Doubled brackets
// never count, because both marks are searched with FindUndoubled.
BracketCheck CheckFormatBrackets(const QString& text) {
    const QString open = QStringLiteral("[");
    const QString close = QStringLiteral("]");
    int s = 1;
    for (;;) {
        const int o = FindUndoubled(text, open, s);
        const int c = FindUndoubled(text, close, s);
        if (o == 0 && c == 0)
            return {};
        // An end comes before any start. The selection runs from the beginning of the current scan
        // up to and including the bracket: "a]b" gives start 0, length 2.
        if (c > 0 && (o == 0 || c < o))
            return {BracketCheck::Kind::StrayEnd, {s - 1, c - s + 1}};
        // A start exists at this point, since the case without either bracket has already
        // returned. The selection runs from the bracket to the end of the text: "x[y" gives start
        // 1, length 2.
        if (c == 0)
            return {BracketCheck::Kind::UnclosedStart, {o - 1, int(text.size()) - o + 1}};
        // Looks for a second start before the end just found. In "[a[b]" the brackets are at 1, 3
        // and 5, so the selection is start 0, length 2: the outer bracket and its text, without
        // the inner bracket.
        const int n = FindUndoubled(text, open, o + 1);
        if (n > 0 && n < c)
            return {BracketCheck::Kind::Nested, {o - 1, n - o}};
        // The section is complete; the next pass looks only at what follows its end, so the loop
        // always moves forward.
        s = c + 1;
    }
}

namespace {

// The character at 1-based position p, or a null character outside the text.
QChar At(const QString& text, int p) {
    return p >= 1 && p <= text.size() ? text.at(p - 1) : QChar();
}

} // namespace

// Selects only when the caret is strictly inside a tag. With "ab<X>c" and caret 4, the end is at
// 5, the search back finds the start at 3, and the span is start 2, length 3. Right before '<' or
// right after '>' there is no selection, so the caret can rest between tags.
std::optional<TextSpan> SmartEditTagSelection(const QString& text, int caret) {
    const int k = qBound(0, caret, int(text.size()));
    // Position k is the character before the caret, and the searches include it. At caret 0 there
    // is none, so they start at the first character.
    const int s = k == 0 ? 1 : k;
    const int e = int(text.indexOf(QLatin1Char('>'), s - 1)) + 1;
    // No end follows, or the end is doubled and so stands for a literal character.
    if (e == 0 || At(text, e + 1) == QLatin1Char('>'))
        return std::nullopt;
    const int b = int(text.indexOf(QLatin1Char('<'), s - 1)) + 1;
    // Between the caret and the end no other tag may start. A '<' is acceptable when it is the
    // character right before the caret, when there is none, or when it lies beyond the end.
    if (!(b == k || b == 0 || b > e))
        return std::nullopt;
    // Goes back to the start of the tag. Meeting a '>' first means the caret is behind an earlier
    // tag, not inside one. With the caret at 0 the loop does not run and nothing is selected.
    for (int i = k; i >= 1; --i) {
        if (At(text, i) == QLatin1Char('>'))
            return std::nullopt;
        if (At(text, i) == QLatin1Char('<'))
            return TextSpan{i - 1, e - i + 1};
    }
    return std::nullopt;
}

// Unlike the Smart-Edit search, this one needs the caret directly behind the '>'. With "ab<X>" and
// caret 5 the span is start 2, length 3. A caret outside the text gives no span rather than being
// moved into it.
std::optional<TextSpan> TagDeletionSelection(const QString& text, int caret) {
    const int k = caret;
    if (k <= 0 || k > text.size() || At(text, k) != QLatin1Char('>'))
        return std::nullopt;
    // Another '>' before any '<' means that the one at the caret closes no tag, so Backspace
    // removes just that character.
    for (int i = k - 1; i >= 1; --i) {
        if (At(text, i) == QLatin1Char('>'))
            return std::nullopt;
        if (At(text, i) == QLatin1Char('<'))
            return TextSpan{i - 1, k - i + 1};
    }
    return std::nullopt;
}

// The order must match FormatSlot, because the index in the combo box is converted directly to a
// slot.
QStringList FormatSlotNames() {
    return {QStringLiteral("Current Item"), QStringLiteral("Next Item"),
            QStringLiteral("Previous Item"), QStringLiteral("'Coming Soon' Item"),
            QStringLiteral("Special Codes")};
}

// The four item slots share one list, and OnSlotChosen relies on that when it leaves the field
// list alone. The lists are static, so the returned reference stays valid.
const QStringList& FormatFieldNames(FormatSlot slot) {
    static const QStringList itemFields = {"ItemName",
                                           "ItemHREF",
                                           "Artists",
                                           "Artist1Name",
                                           "Artist1HREF",
                                           "Artist2Name",
                                           "Artist2HREF",
                                           "Artist3Name",
                                           "Artist3HREF",
                                           "OnlineStoreReference",
                                           "CustomField1",
                                           "CustomField2",
                                           "CustomField3",
                                           "PictureFileName",
                                           "PictureHREF",
                                           "ItemType",
                                           "--------------------",
                                           "CartNumber",
                                           "CartItemLength",
                                           "CartLine1",
                                           "CartLine2",
                                           "CartLine3",
                                           "CartArtistsHREF",
                                           "NumberPictures",
                                           "AlbumName",
                                           "ItemCode",
                                           "ItemReference",
                                           "ItemStartDateTimeXML",
                                           "ItemStartDate",
                                           "ItemStartTime",
                                           "SchedulerReference",
                                           "TitleID",
                                           "CopyrightProductTitle",
                                           "CopyrightMusicTitle",
                                           "CopyrightRecordLabel",
                                           "CopyrightRecordNumber",
                                           "CopyrightComposer",
                                           "CopyrightPerformer",
                                           "CopyrightPublisher",
                                           "CopyrightCode",
                                           "CopyrightTotalDuration",
                                           "CopyrightMusicDuration",
                                           "DABNotes",
                                           "DABNotesRTF",
                                           "Notes",
                                           "NotesRTF",
                                           "RDSNotes",
                                           "WebNotes"};
    static const QStringList specialCodes = {
        "CurrentDateTime",  "CurrentDateTimeXML", "Now_DDDD,DD MMM YYYY HH:NN",
        "LastUpdateNumber", "PresenterReference", "PresenterFullName",
        "ShowReference",    "ShowTitle",          "NoPictureFileName"};
    return slot == FormatSlot::Special ? specialCodes : itemFields;
}

QString FormatFieldTag(FormatSlot slot, const QString& name) {
    // The dashed separator is an ordinary entry that the user can choose, so it has to be caught
    // here.
    if (name.startsWith(QStringLiteral("--")))
        return QString();
    // Indexed by the slot's number, so a change to FormatSlot needs the same change here. Next
    // with "ItemName" gives "<ZNT_NEXT_ITEMNAME>".
    static const char* const prefixes[] = {"<ZNT_NOW_", "<ZNT_NEXT_", "<ZNT_PREVIOUS_",
                                           "<ZNT_COMING_", "<ZNT_SPECIAL_"};
    return QLatin1String(prefixes[int(slot)]) + name.toUpper() + QLatin1Char('>');
}

namespace {

QString HelpText() {
    const QStringList paragraphs = {
        QStringLiteral("The Format Creator helps you to create format strings by presenting you "
                       "with all of the fields that are available. Double clicking on a field in "
                       "the Field Chooser adds the field to the format string at the current "
                       "cursor. "),
        QStringLiteral("You can have 'Optional Sections' (that only display if a certain "
                       "condition is met) by surrounding them with square brackets [] and then "
                       "putting a condition at the beginning of the section surrounded by round "
                       "brackets () "),
        QStringLiteral("Note : If you need to use the [ or < characters, you should use two of "
                       "them ie [["),
        QStringLiteral("You can also use #### to give additional strings to be sent.")};
    // Shown in a label, where a bare line feed breaks the line.
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace

frmFormatCreator::frmFormatCreator(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Format Creator"));
    setModal(true);

    auto* description = new QLabel(HelpText());
    description->setWordWrap(true);
    auto* simpleText = new QLabel(QStringLiteral("&Format String:"));
    mTxtFormatString = new QPlainTextEdit;
    mTxtFormatString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    simpleText->setBuddy(mTxtFormatString);
    auto* fields = new QLabel(QStringLiteral("Field &chooser:"));
    mComboItemType = new QComboBox;
    mComboItemType->addItems(FormatSlotNames());
    fields->setBuddy(mComboItemType);
    mComboItems = new QComboBox;
    mCmdAdd = new QPushButton(QStringLiteral("Add"));
    mChkSmartEdit = new QCheckBox(QStringLiteral("Use \"Smart-Edit\""));
    mChkSmartEdit->setChecked(true);
    mCmdOK = new QPushButton(QStringLiteral("OK"));
    mCmdCancel = new QPushButton(QStringLiteral("Cancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, and would take over the
    // default role on getting the focus. Here OK alone holds it, and eventFilter switches it.
    for (QPushButton* button : {mCmdAdd, mCmdOK, mCmdCancel})
        button->setAutoDefault(false);
    mCmdOK->setDefault(true);

    auto* chooser = new QHBoxLayout;
    chooser->addWidget(fields);
    chooser->addWidget(mComboItemType);
    chooser->addWidget(mComboItems, 1);
    chooser->addWidget(mCmdAdd);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mChkSmartEdit);
    buttons->addStretch(1);
    buttons->addWidget(mCmdOK);
    buttons->addWidget(mCmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(description);
    layout->addWidget(simpleText);
    layout->addWidget(mTxtFormatString, 1);
    layout->addLayout(chooser);
    layout->addLayout(buttons);

    // Both objects need the filter: key and focus events arrive at the edit box itself, mouse
    // events at its viewport.
    mTxtFormatString->installEventFilter(this);
    mTxtFormatString->viewport()->installEventFilter(this);
    connect(mComboItemType, &QComboBox::activated, this, &frmFormatCreator::OnSlotChosen);
    connect(mCmdAdd, &QPushButton::clicked, this, &frmFormatCreator::OnAdd);
    connect(mCmdOK, &QPushButton::clicked, this, &frmFormatCreator::accept);
    connect(mCmdCancel, &QPushButton::clicked, this, &frmFormatCreator::reject);

    mListShown = -1;
    mComboItemType->setCurrentIndex(0);
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so the
    // first field list is filled by this call. The -1 set above makes sure that it is not skipped.
    OnSlotChosen(0);
}

frmFormatCreator& frmFormatCreator::Instance() {
    static QPointer<frmFormatCreator> instance;
    // The QPointer turns null if the dialog is deleted, so a later call makes a new one instead of
    // using a dead pointer.
    if (!instance) {
        instance = new frmFormatCreator;
        // Destroyed with the application, never before.
        qAddPostRoutine([] { delete instance.data(); });
    }
    return *instance;
}

// The result of exec is not needed: after Cancel the stored text is still the one set here, and
// after OK it is the one that accept stored.
QString frmFormatCreator::EditFormat(QWidget* owner, const QString& format) {
    Q_UNUSED(owner); // the creator outlives its callers, so it takes none as parent
    frmFormatCreator& creator = Instance();
    creator.setEditedFormatString(QString());
    creator.setEditedFormatString(format);
    creator.exec();
    return creator.EditedFormatString();
}

// The stored text stays as the caller gave it, and only the box receives the converted form.
// Cancel therefore returns the original without a round trip through the conversion.
void frmFormatCreator::setEditedFormatString(const QString& text) {
    mEditedFormatString = text;
    mTxtFormatString->setPlainText(TextForBox(text));
}

void frmFormatCreator::OnSlotChosen(int index) {
    const auto slot = FormatSlot(qBound(0, index, int(FormatSlot::Special)));
    // Marks which list is on show: 1 for the shared item fields, 5 for the special codes.
    const int wanted = slot == FormatSlot::Special ? 5 : 1;
    // Keeps the chosen field when only the item slot changes: with "Artists" chosen under Current
    // Item, a switch to Next Item leaves "Artists" selected.
    if (wanted == 1 && mListShown == 1)
        return;
    mComboItems->clear();
    mComboItems->addItems(FormatFieldNames(slot));
    mComboItems->setCurrentIndex(0);
    mListShown = wanted;
}

void frmFormatCreator::OnAdd() {
    const auto slot = FormatSlot(qBound(0, mComboItemType->currentIndex(), 4));
    const QString tag = FormatFieldTag(slot, mComboItems->currentText());
    if (tag.isEmpty())
        return;
    // Inserting replaces a selection, so a tag that Smart-Edit has selected is exchanged for the
    // new one.
    mTxtFormatString->textCursor().insertText(tag);
    mTxtFormatString->setFocus();
}

void frmFormatCreator::SelectSpan(const TextSpan& span) {
    QTextCursor cursor = mTxtFormatString->textCursor();
    // Sets the anchor at the start, then moves the caret to the end with the anchor kept. The
    // cursor is a copy, so the box shows the selection only after setTextCursor.
    cursor.setPosition(span.start);
    cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
    mTxtFormatString->setTextCursor(cursor);
}

// After a selection the caret stands behind the '>', where no tag is found. Further key releases
// therefore leave the selection as it is.
void frmFormatCreator::SelectTagAtCaret() {
    if (!mChkSmartEdit->isChecked())
        return;
    const auto span = SmartEditTagSelection(BoxText(), mTxtFormatString->textCursor().position());
    if (span)
        SelectSpan(*span);
}

bool frmFormatCreator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mTxtFormatString->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // Let the release finish placing the caret, then pick the tag.
        mTxtFormatString->viewport()->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        mTxtFormatString->viewport()->installEventFilter(this);
        SelectTagAtCaret();
        return true;
    }
    if (watched != mTxtFormatString)
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    // While the user types in the box, OK gives up the default role; it gets it back when the
    // focus leaves.
    case QEvent::FocusIn:
        mCmdOK->setDefault(false);
        break;
    case QEvent::FocusOut:
        mCmdOK->setDefault(true);
        break;
    case QEvent::KeyRelease:
        SelectTagAtCaret();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        QTextCursor cursor = mTxtFormatString->textCursor();
        // Only selects the tag. The key press then goes on to the box, whose normal Backspace
        // deletes the selection in one step. This works with Smart-Edit off too.
        if (key->key() == Qt::Key_Backspace && !cursor.hasSelection()) {
            if (const auto span = TagDeletionSelection(BoxText(), cursor.position()))
                SelectSpan(*span);
        } else if (key->key() == Qt::Key_Left && mChkSmartEdit->isChecked() &&
                   cursor.hasSelection()) {
            // Lets the caret leave a selected tag to the left. For a tag starting at offset 2, the
            // caret is put at 3 and the key itself then moves it to 2, just before the '<'. At 3
            // it would still be inside, and the key release would select the tag again.
            const int start = cursor.selectionStart();
            cursor.setPosition(start + 1);
            mTxtFormatString->setTextCursor(cursor);
        }
        break;
    }
    default:
        break;
    }
    // The cases above only prepare the cursor or the default button; the event is still passed on
    // so that the box handles it itself.
    return QDialog::eventFilter(watched, event);
}

QString frmFormatCreator::BoxText() const {
    // One character per position, line breaks included, as the caret counts.
    return mTxtFormatString->document()->toRawText();
}

// A failed check leaves the dialog open and the stored text untouched, since QDialog::accept is
// not reached. The span was computed on the same text that the box shows, so its offsets fit the
// selection.
void frmFormatCreator::accept() {
    const QString shown = BoxText();
    const BracketCheck check = CheckFormatBrackets(shown);
    if (!check.Passed()) {
        Prompter::current().message(check.Message(), PromptIcon::Exclamation);
        SelectSpan(check.selection);
        mTxtFormatString->setFocus();
        return;
    }
    // Stored before the dialog closes, because EditFormat reads it as soon as exec returns.
    mEditedFormatString = TextFromBox(shown);
    QDialog::accept();
}

// Turns the close box into Cancel: the close itself is refused and reject ends the dialog, with
// the stored text unchanged.
void frmFormatCreator::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}
