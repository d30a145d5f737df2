/*
 * Keeps a grid's cells, columns, selection and top row, and tells listeners when they change.
 * Setters ignore or clamp bad indexes, then call Touch, which emits changed through Refresh while
 * redraw is on. Code that makes several changes can switch redraw off first and on again
 * afterwards, so that listeners see only the finished state.
 */
#include "service/GridData.h"

#include "core/LeadingNumber.h"

#include <algorithm>

// m_cols is declared before m_columns, so it is already set when it sizes that list.
GridData::GridData(int cols, QObject* parent)
    : QObject(parent), m_cols(std::max(cols, 1)), m_columns(m_cols) {
    SetRows(1);
}

void GridData::SetRows(int rows) {
    rows = std::max(rows, 1);
    if (rows < Rows())
        m_cells.resize(rows);
    while (Rows() < rows)
        m_cells.append(QList<Cell>(m_cols));
    // Shrinking can leave these past the end: with row 60 current, SetRows(1) brings it back to 0.
    m_row = ClampRow(m_row);
    m_rowSel = ClampRow(m_rowSel);
    m_topRow = ClampRow(m_topRow);
    Touch();
}

bool GridData::Valid(int row, int col) const {
    return row >= 0 && row < Rows() && col >= 0 && col < m_cols;
}

int GridData::ClampRow(int row) const {
    return std::clamp(row, 0, Rows() - 1);
}

int GridData::ClampCol(int col) const {
    return std::clamp(col, 0, m_cols - 1);
}

QString GridData::TextMatrix(int row, int col) const {
    return Valid(row, col) ? m_cells[row][col].text : QString();
}

void GridData::SetTextMatrix(int row, int col, const QString& text) {
    if (!Valid(row, col))
        return;
    m_cells[row][col].text = text;
    Touch();
}

qint32 GridData::CellBackColor(int row, int col) const {
    return Valid(row, col) ? m_cells[row][col].background : kNormalBackground;
}

void GridData::SetCellBackColor(int row, int col, qint32 colour) {
    if (!Valid(row, col))
        return;
    m_cells[row][col].background = colour;
    Touch();
}

int GridData::ColWidth(int col) const {
    return (col >= 0 && col < m_cols) ? m_columns[col].width : 0;
}

void GridData::SetColWidth(int col, int twips) {
    if (col < 0 || col >= m_cols)
        return;
    m_columns[col].width = std::max(twips, 0);
    Touch();
}

qint32 GridData::ColAlignment(int col) const {
    return (col >= 0 && col < m_cols) ? m_columns[col].alignment : 0;
}

void GridData::SetColAlignment(int col, qint32 alignment) {
    if (col < 0 || col >= m_cols)
        return;
    m_columns[col].alignment = alignment;
    Touch();
}

void GridData::SetRow(int row) {
    m_row = ClampRow(row);
    m_rowSel = m_row;
    Touch();
}

void GridData::SetCol(int col) {
    m_col = ClampCol(col);
    m_colSel = m_col;
    Touch();
}

void GridData::SetRowSel(int row) {
    m_rowSel = ClampRow(row);
    Touch();
}

void GridData::SetColSel(int col) {
    m_colSel = ClampCol(col);
    Touch();
}

void GridData::SetTopRow(int row) {
    m_topRow = ClampRow(row);
    // Counts a repeat of the same row too, so asking again scrolls again after the user has moved.
    ++m_topRowRequests;
    Touch();
}

void GridData::SelectWholeRow(int row) {
    SetRow(row);
    // SetCol also moves m_colSel, so the far corner has to be set after it.
    SetCol(0);
    SetColSel(m_cols - 1);
}

void GridData::SetRedraw(bool redraw) {
    // A plain flag, not a nesting count: an inner true ends an outer false. Turning it on emits
    // changed even if nothing was altered.
    m_redraw = redraw;
    if (m_redraw)
        Refresh();
}

void GridData::Refresh() {
    if (!m_redraw)
        return;
    m_dirty = false;
    emit changed();
}

void GridData::Touch() {
    m_dirty = true;
    if (m_redraw)
        Refresh();
}

qint32 GridData::CellNumber(int row, int col) const {
    return RoundToLong(LeadingNumber(TextMatrix(row, col)));
}

// Row 0 is the header, so 0 can mean not found. A cell without a number reads as 0, so a search
// for 0 also matches blank cells.
int GridData::FindRow(int keyCol1, qint32 value1, int keyCol2, qint32 value2) const {
    for (int row = 1; row < Rows(); ++row) {
        if (CellNumber(row, keyCol1) == value1 && CellNumber(row, keyCol2) == value2)
            return row;
    }
    return 0;
}
