/*
 * Edits a list of short texts that arrives and leaves as one string joined by a separator.
 * QuotedStringList holds the entries and applies the rules for adding and removing; frmListStrings
 * shows them and rebuilds its list widget from them after each change, so a row number is also an
 * entry index. LoadList must come before exec(), because it stores the separator that accept uses
 * to join the result.
 */
#include "dialogs/ListOfStrings.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QChar kQuote = QLatin1Char('"');

QString Quoted(const QString& text) {
    return kQuote + text + kQuote;
}

} // namespace

// Duplicates in the incoming list are kept, since only Add tests for them. With "|" as separator,
// "A||B" gives three entries, the middle one being just two quotes.
void QuotedStringList::Load(const QString& list, const QString& separator) {
    mEntries.clear();
    if (list.isEmpty() || separator.isEmpty())
        return;
    for (const QString& piece : list.split(separator, Qt::KeepEmptyParts))
        mEntries.append(Quoted(piece));
}

bool QuotedStringList::CanAdd(const QString& text) {
    return !text.trimmed().isEmpty();
}

bool QuotedStringList::Add(const QString& text) {
    if (!CanAdd(text))
        return false;
    const QString entry = Quoted(text);
    // Blanks count in this comparison and letter case does not: after "news", adding "News" fails
    // but " news" is accepted.
    if (mEntries.contains(entry, Qt::CaseInsensitive))
        return false;
    mEntries.append(entry);
    return true;
}

int QuotedStringList::Remove(int index) {
    if (index < 0 || index >= mEntries.size())
        return -1;
    mEntries.removeAt(index);
    if (mEntries.isEmpty())
        return -1;
    // The entry that moves up into the gap is selected next, or the new last one. Removing index 2
    // of three entries leaves two, so min(2, 1) gives 1.
    return qMin(index, int(mEntries.size()) - 1);
}

QString QuotedStringList::Unquoted(int index) const {
    if (index < 0 || index >= mEntries.size())
        return QString();
    // Takes off just the outer pair of quotes, so a quote inside the text survives.
    return mEntries.at(index).mid(1, mEntries.at(index).size() - 2);
}

QString QuotedStringList::Joined(const QString& separator) const {
    QString result;
    for (int i = 0; i < mEntries.size(); ++i)
        result += Unquoted(i) + separator;
    // The loop puts a separator after each entry and one is cut off at the end: "A" and "B" give
    // "A|B|", then "A|B". With no entries there is nothing to cut.
    if (!result.isEmpty())
        result.chop(separator.size());
    return result;
}

frmListStrings::frmListStrings(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Enter Text"));
    setModal(true);

    auto* addDesc = new QLabel(QStringLiteral("Enter the &words or phrases to add to the list"));
    mTxtString = new QLineEdit;
    addDesc->setBuddy(mTxtString);
    mCmdAdd = new QPushButton(QStringLiteral("&Add"));
    auto* listDesc = new QLabel(QStringLiteral("&Search List:"));
    mListStrings = new QListWidget;
    mListStrings->setSelectionMode(QAbstractItemView::SingleSelection);
    listDesc->setBuddy(mListStrings);
    mCmdRemove = new QPushButton(QStringLiteral("&Remove"));
    mCmdOK = new QPushButton(QStringLiteral("OK"));
    mCmdCancel = new QPushButton(QStringLiteral("Cancel"));
    // Without this, a button that gains focus would become the default, overriding the choice
    // OnTextChanged makes for the Enter key.
    for (QPushButton* button : {mCmdAdd, mCmdRemove, mCmdOK, mCmdCancel})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(addDesc, 0, 0, 1, 2);
    grid->addWidget(mTxtString, 1, 0);
    grid->addWidget(mCmdAdd, 1, 1);
    grid->addWidget(listDesc, 2, 0, 1, 2);
    grid->addWidget(mListStrings, 3, 0, 3, 1);
    grid->addWidget(mCmdRemove, 3, 1);
    grid->addWidget(mCmdOK, 4, 1);
    grid->addWidget(mCmdCancel, 5, 1, Qt::AlignTop);

    mTxtString->installEventFilter(this);
    connect(mTxtString, &QLineEdit::textChanged, this, &frmListStrings::OnTextChanged);
    connect(mCmdAdd, &QPushButton::clicked, this, &frmListStrings::OnAdd);
    connect(mCmdRemove, &QPushButton::clicked, this, &frmListStrings::OnRemove);
    // A click and a keyboard move both run the selection step.
    connect(mListStrings, &QListWidget::itemClicked, this, &frmListStrings::OnSelection);
    connect(mListStrings, &QListWidget::currentRowChanged, this, [this] { OnSelection(); });
    connect(mCmdOK, &QPushButton::clicked, this, &frmListStrings::accept);
    connect(mCmdCancel, &QPushButton::clicked, this, &frmListStrings::reject);

    // Sets the starting state for an empty box: Add disabled and OK the default button.
    OnTextChanged(QString());
}

void frmListStrings::LoadList(const QString& list, const QString& separator) {
    mReturnStringList.clear();
    mCancelled = false;
    mSeparator = separator;
    mList.Load(list, separator);
    ShowEntries(-1);
    // Called directly because setting row -1 on a list with no current row emits no signal, and
    // Remove would stay enabled.
    OnSelection();
}

std::optional<QString> frmListStrings::EditList(QWidget* owner, const QString& list,
                                                const QString& separator) {
    frmListStrings editor(owner);
    editor.LoadList(list, separator);
    editor.exec();
    // An empty result is no sign of cancelling, since OK with all entries removed also gives one.
    // Only Cancelled() tells the two apart.
    if (editor.Cancelled())
        return std::nullopt;
    return editor.ReturnStringList();
}

bool frmListStrings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mTxtString) {
        // Swallows a typed double quote, the character that encloses each stored entry.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->text() == QString(kQuote))
            return true;
        // The delay lets a mouse click place its cursor first, which would otherwise undo the
        // selection.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, mTxtString, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

// Enter adds the entry while the box holds text that can be added, and confirms the dialog once it
// is blank.
void frmListStrings::OnTextChanged(const QString& text) {
    const bool canAdd = QuotedStringList::CanAdd(text);
    mCmdAdd->setEnabled(canAdd);
    mCmdAdd->setDefault(canAdd);
    mCmdOK->setDefault(!canAdd);
}

// A rejected text stays in the box for correction. The current row is read before ShowEntries
// clears the widget, so the old selection is restored. OnSelection copies that entry into the box,
// which is why clear() comes last; it also makes OK the default again.
void frmListStrings::OnAdd() {
    if (!mList.Add(mTxtString->text()))
        return;
    ShowEntries(mListStrings->currentRow());
    mListStrings->scrollToBottom();
    OnSelection();
    mTxtString->clear();
}

void frmListStrings::OnRemove() {
    const int row = mListStrings->currentRow();
    // A row can be current without being selected, for instance after a Ctrl+click, and nothing is
    // removed then.
    if (row < 0 || !mListStrings->item(row)->isSelected())
        return;
    ShowEntries(mList.Remove(row));
    OnSelection();
}

void frmListStrings::OnSelection() {
    const int row = mListStrings->currentRow();
    const bool selected = row >= 0 && mListStrings->item(row)->isSelected();
    mCmdRemove->setEnabled(selected);
    // Without a selection the box is left alone, so text being typed is not lost.
    if (selected)
        mTxtString->setText(mList.Unquoted(row));
}

void frmListStrings::ShowEntries(int selected) {
    mListStrings->clear();
    mListStrings->addItems(mList.Entries());
    if (selected >= 0 && selected < mListStrings->count())
        mListStrings->setCurrentRow(selected);
    else
        mListStrings->setCurrentRow(-1);
}

void frmListStrings::accept() {
    // The join has to come before Unload, which clears the separator.
    mReturnStringList = mList.Joined(mSeparator);
    mCancelled = false;
    Unload();
    QDialog::accept();
}

void frmListStrings::reject() {
    // Cancel, Escape and the close box all end here.
    mCancelled = true;
    mReturnStringList.clear();
    Unload();
    QDialog::reject();
}

void frmListStrings::Unload() {
    mSeparator.clear();
}
