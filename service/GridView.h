#pragma once

#include <QPointer>
#include <QTableWidget>

class GridData;

// Shows a GridData: its row 0 as the header, its other rows as the table's
// rows, hidden columns, cell colours and the current cell with its selected
// range. The user's moves of the current cell go back into the data.
// Double click, Enter and the right mouse button are passed on as signals.
class GridView : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int kTwipsPerPixel = 15;

    explicit GridView(GridData& data, QWidget* parent = nullptr);

    GridData& Data() const { return *m_data; }
    // A Windows colour value (0x00BBGGRR, or a system colour index with the
    // top bit set) as a colour of this widget's palette.
    QColor DisplayColour(qint32 colour) const;

signals:
    void gridDoubleClicked();
    void enterPressed();
    // The right mouse button went down over the grid; the row under the
    // pointer (if any) is already the current row.
    void rightButtonPressed(const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Refresh();
    void ShowColumns();
    void ShowCells();
    void ShowSelection();
    void TakeUserSelection(int row, int col);

    QPointer<GridData> m_data;
    bool m_refreshing = false;
    quint64 m_topRowRequestsShown = 0;
};
