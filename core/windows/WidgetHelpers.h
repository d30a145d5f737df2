#pragma once

#include <QString>
#include <QtGlobal>

class QFontMetrics;
class QLineEdit;
class QTableWidget;
class QWidget;

// Small helpers shared by the windows.

// The longest beginning of text whose drawn width is not above width pixels;
// the empty text for an empty text.
QString TruncateToWidth(const QFontMetrics& metrics, const QString& text, int width);

// The room a grid cell takes beside its text, in pixels: the item
// delegate's margin on either side and one pixel.
int CellTextMargin(const QWidget& grid);

// Makes the visible row under the vertical position y (in the grid's
// viewport) the current row, and with selectWholeRow selects all its columns.
void ShowGridRow(QTableWidget* grid, float y, bool selectWholeRow);

// Shows a text box or list on a stored colour value (a colour or a system
// colour code, SystemColour.h).
void SetBoxColour(QWidget* box, quint32 colourValue);
// Enables or disables a text box or list; a disabled one shows the
// button-face colour, an enabled one the window background.
void EnableBox(QWidget* box, bool enabled);

// Selects the whole text of an entry box (its focus handlers use it).
void SelectAllText(QLineEdit* box);
void SelectAll(QLineEdit* box);
// Selects the whole text of the box whenever it receives the focus.
void SelectAllOnFocus(QLineEdit* box);

// Limits what the user types into the box to maxLength characters (0: no
// limit), where QLineEdit::setMaxLength would also cut a longer text that the
// program puts in: such a text (a stored value) is shown whole. An edit that
// makes the text longer than maxLength and longer than it was is undone; one
// that keeps or shortens a longer text is taken. A second call changes the
// limit.
void LimitTyping(QLineEdit* box, int maxLength);

// What the folder chooser does with a folder the user chose or typed.
struct ChosenFolder {
    QString Folder;        // the folder to return; empty when none
    bool KeepOpen = false; // the chooser stays open for another choice
};
// An existing folder is taken; a missing one is created when the user agrees
// ("The folder '...' cannot be found"), else the chooser stays open.
ChosenFolder ResolveChosenFolder(const QString& folder);

// The folder chooser: the chosen folder, or the empty text when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder);
