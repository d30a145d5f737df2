#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The contents of a flexible grid without a window: a header row (row 0)
// and data rows, per-cell text and background colour, column captions,
// widths (twips; 0 hides a column) and alignment codes, the current cell,
// the far corner of the selected range and the top visible row. GridView
// shows one; the service window's logic reads and writes it.
//
// Colours are 32-bit Windows colour values (0x00BBGGRR; with the top bit
// set, a system colour index). A new cell has the window background.
class GridData : public QObject {
    Q_OBJECT

public:
    static constexpr qint32 kNormalBackground = qint32(0x80000005u);

    explicit GridData(int cols, QObject* parent = nullptr);

    int Rows() const { return int(m_cells.size()); }
    // Shrinking drops the rows past the new count; growing adds empty rows
    // with the normal background. At least the header row stays.
    void SetRows(int rows);
    int Cols() const { return m_cols; }

    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);
    qint32 CellBackColor(int row, int col) const;
    void SetCellBackColor(int row, int col, qint32 colour);

    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    qint32 ColAlignment(int col) const;
    void SetColAlignment(int col, qint32 alignment);

    // The selection: current cell and the far corner of the selected range.
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    int RowSel() const { return m_rowSel; }
    int ColSel() const { return m_colSel; }
    // Setting the current row or column also moves the range's corner there.
    void SetRow(int row);
    void SetCol(int col);
    void SetRowSel(int row);
    void SetColSel(int col);
    int TopRow() const { return m_topRow; }
    // Scrolls the row to the top; counted, so that a view scrolls once per call.
    void SetTopRow(int row);
    quint64 TopRowRequests() const { return m_topRowRequests; }
    // Current row with the whole row selected.
    void SelectWholeRow(int row);

    // With redraw off, changes are collected and shown once it is on again.
    bool Redraw() const { return m_redraw; }
    void SetRedraw(bool redraw);
    // Shows the collected changes now (when redraw is on).
    void Refresh();

    // The first data row whose two key cells read as these numbers; 0 when
    // none (the numeric value of a cell is the number at the start of its
    // text, 0 for none).
    int FindRow(int keyCol1, qint32 value1, int keyCol2, qint32 value2) const;
    // The decimal number at the start of a cell's text, 0 when there is none.
    qint32 CellNumber(int row, int col) const;

signals:
    // Something changed and the display should follow.
    void changed();

private:
    struct Cell {
        QString text;
        qint32 background = kNormalBackground;
    };
    struct Column {
        int width = 0;
        qint32 alignment = 0;
    };

    bool Valid(int row, int col) const;
    int ClampRow(int row) const;
    int ClampCol(int col) const;
    void Touch();

    int m_cols;
    QList<QList<Cell>> m_cells;
    QList<Column> m_columns;
    int m_row = 0;
    int m_col = 0;
    int m_rowSel = 0;
    int m_colSel = 0;
    int m_topRow = 0;
    quint64 m_topRowRequests = 0;
    bool m_redraw = true;
    bool m_dirty = false;
};
