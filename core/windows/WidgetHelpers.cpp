/*
 * Collects helpers for text boxes, grids and folder choice. Focus selection and the typing limit
 * work through small objects that are children of the box, so they live as long as it does and
 * need no cleanup by the caller. BrowseForFolder repeats its dialog for as long as
 * ResolveChosenFolder asks for another choice.
 */
#include "core/windows/WidgetHelpers.h"

#include "core/FileHelpers.h"
#include "core/windows/SystemColour.h"
#include "platform/Prompter.h"

#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

QString TruncateToWidth(const QFontMetrics& metrics, const QString& text, int width) {
    // Binary search over the length: the drawn width grows with it.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        // Rounds up so that the range shrinks on each pass: with low 3 and high 4 the middle is 4,
        // whereas rounding down would give 3 and, if that fits, loop forever.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return text.left(low);
}

int CellTextMargin(const QWidget& grid) {
    return 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 1;
}

void ShowGridRow(QTableWidget* grid, float y, bool selectWholeRow) {
    if (!grid || grid->rowCount() == 0)
        return;
    // rowAt gives -1 for a position below the last row, and the grid is then left as it is.
    const int row = grid->rowAt(int(y));
    if (row < 0)
        return;
    // The current column is kept; when there is none (-1), column 0 is used.
    if (grid->currentRow() != row)
        grid->setCurrentCell(row, qMax(0, grid->currentColumn()));
    if (!selectWholeRow || grid->columnCount() == 0)
        return;
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    // A row that is already selected exactly is left alone, which avoids clearing and setting the
    // selection again. In a grid of four columns that means a single range from column 0 to 3 in
    // this row.
    const bool spansRow = ranges.size() == 1 && ranges.first().topRow() == row &&
                          ranges.first().bottomRow() == row && ranges.first().leftColumn() == 0 &&
                          ranges.first().rightColumn() == grid->columnCount() - 1;
    if (spansRow)
        return;
    grid->clearSelection();
    grid->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, grid->columnCount() - 1), true);
}

void SetBoxColour(QWidget* box, quint32 colourValue) {
    QPalette palette = box->palette();
    // Base is the palette role that text boxes and lists paint their background with.
    palette.setColor(QPalette::Base, ColourFromValue(colourValue));
    box->setPalette(palette);
}

void EnableBox(QWidget* box, bool enabled) {
    box->setEnabled(enabled);
    SetBoxColour(box, enabled ? WindowBackgroundColour : ButtonFaceColour);
}

void SelectAllText(QLineEdit* box) {
    if (box)
        box->setSelection(0, int(box->text().size()));
}

void SelectAll(QLineEdit* box) {
    SelectAllText(box);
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
                QTimer::singleShot(0, box, [box] { SelectAllText(box); });
        }
        // The event is not consumed, so the box still handles its own focus change.
        return false;
    }
};

// The typing limit of one box (LimitTyping), a child of the box.
class TypingLimit final : public QObject {
public:
    TypingLimit(QLineEdit* box, int maxLength)
        : QObject(box), m_box(box), m_maxLength(maxLength), m_lastText(box->text()) {
        // textEdited comes before textChanged: the check sees the text as it
        // was before the edit.
        connect(box, &QLineEdit::textEdited, this, &TypingLimit::check);
        connect(box, &QLineEdit::textChanged, this, [this] { m_lastText = m_box->text(); });
    }
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }

private:
    void check(const QString& text) {
        // With a limit of 5 and a stored text of 8 characters, deleting one (7) is accepted, while
        // typing one more (9) is undone. Text within the limit passes, and a limit of 0 or less
        // turns the check off.
        if (m_maxLength <= 0 || text.size() <= m_maxLength || text.size() <= m_lastText.size())
            return;
        // Worked out before setText, which moves the cursor to the end. If one character was typed
        // and the cursor now stands at 4, it goes back to 3.
        const int cursor = m_box->cursorPosition() - int(text.size() - m_lastText.size());
        // setText emits textChanged but not textEdited, so this does not call check again.
        m_box->setText(m_lastText);
        m_box->setCursorPosition(qMax(0, cursor));
    }

    QLineEdit* m_box;
    int m_maxLength;
    QString m_lastText;
};

} // namespace

void SelectAllOnFocus(QLineEdit* box) {
    box->installEventFilter(new SelectAllFilter(box));
}

void LimitTyping(QLineEdit* box, int maxLength) {
    for (QObject* child : box->children()) {
        // TypingLimit has no Q_OBJECT macro, so qobject_cast could not tell it from other
        // children. Reusing the one found keeps a single limit on the box; a second would go on
        // enforcing the old number.
        if (auto* limit = dynamic_cast<TypingLimit*>(child)) {
            limit->setMaxLength(maxLength);
            return;
        }
    }
    new TypingLimit(box, maxLength);
}

ChosenFolder ResolveChosenFolder(const QString& folder) {
    // An empty folder is passed back without a question and ends the chooser with no choice.
    if (folder.isEmpty() || FolderExists(folder))
        return {folder, false};
    const PromptAnswer answer = Prompter::current().message(
        QStringLiteral("The folder '") + folder +
            QStringLiteral("' cannot be found\n\nDo you want it to be created for you?"),
        PromptIcon::Question, PromptButtons::YesNo);
    // Refusing and failing to create the folder have the same outcome: no folder, and the chooser
    // opens again.
    if (answer != PromptAnswer::Yes || !CreateDirectoryPath(folder, false))
        return {QString(), true};
    return {folder, false};
}

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder) {
    QString start = startFolder;
    for (;;) {
        QFileDialog chooser(owner, title, start);
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly, true);
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
            return QString();
        const ChosenFolder chosen = ResolveChosenFolder(chooser.selectedFiles().first());
        if (!chosen.KeepOpen)
            return chosen.Folder;
        // The next pass makes a new chooser, so the folder the user had reached is carried over as
        // its start.
        start = chooser.directory().absolutePath();
    }
}
