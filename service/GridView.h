#pragma once

#include <QHash>
#include <QPointer>
#include <QTableWidget>

class GridData;

// Shows a GridData: its row 0 as the header, its other rows as the table's
// rows, hidden columns, cell colours and the current cell with its selected
// range. The user's moves of the current cell go back into the data.
// Double click, Enter and the right mouse button (over the rows or the
// header) are passed on as signals.
//
// Column widths are the data's twips converted with the grid's font; a
// column is never drawn narrower than its header or its texts need, and the
// last visible column takes whatever width the others leave. Rows are as
// high as the font's text with a small margin.
class GridView : public QTableWidget {
    Q_OBJECT

public:
    explicit GridView(GridData& data, QWidget* parent = nullptr);

    GridData& Data() const { return *m_data; }
    // A Windows colour value (0x00BBGGRR, or a system colour index with the
    // top bit set) as a colour of this widget's palette.
    QColor DisplayColour(qint32 colour) const;

    // The grid's width in twips as its columns see it: every column but the
    // last visible one at its set width, the width the viewport leaves for
    // that last one, and the border.
    int GridWidthTwips() const;
    // The width a shown column needs for its header and its texts, in pixels.
    int NeededWidth(int col) const;

signals:
    void gridDoubleClicked();
    void enterPressed();
    // The right mouse button went down over the grid; the row under the
    // pointer (if any) is already the current row.
    void rightButtonPressed(const QPoint& globalPos);
    // The viewport has its new size (after the grid was shown or resized).
    void viewportResized();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void ShowColumns();
    void ShowCells();
    void ShowSelection();
    void ScrollToRequestedTopRow();
    void SizeRows();
    int LastVisibleColumn() const;
    void TakeUserSelection(int row, int col);
    int CellTextWidth(const QString& text) const;

    QPointer<GridData> m_data;
    // Cell text widths in the grid's font: a grid shows mostly the same
    // texts from one refresh to the next, and measuring text is the costly
    // part of sizing the columns. Emptied when the font or style changes.
    mutable QHash<QString, int> m_cellWidths;
    bool m_refreshing = false;
    quint64 m_topRowRequestsShown = 0;
    // A data row to scroll to the top once the grid can show it.
    int m_pendingTopRow = 0;
};
