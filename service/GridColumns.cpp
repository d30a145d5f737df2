/*
 * Gives the items grid and the outputs grid their five columns and keeps the last one sized to the
 * free width. The set-up functions and the fitting all go through SetGridColumn with redraw off,
 * so a listener hears of one change instead of one per setting.
 */
#include "service/GridColumns.h"

#include "service/GridData.h"

namespace {

constexpr int kMinimumWidth = 15;
constexpr qint32 kLeftCentre = 1;

} // namespace

void SetGridColumn(GridData& grid, int column, const QString& caption, int width,
                   qint32 alignment) {
    grid.SetColWidth(column, width < kMinimumWidth ? 0 : width);
    grid.SetTextMatrix(0, column, caption);
    grid.SetColAlignment(column, alignment);
}

void SetUpItemsGridColumns(GridData& grid) {
    grid.SetRedraw(false);
    // Drops every data row, so the set-up also empties the grid.
    grid.SetRows(1);
    SetGridColumn(grid, 0, QStringLiteral("TypeRef"), 0, kLeftCentre);
    SetGridColumn(grid, 1, QStringLiteral("Type"), 800, kLeftCentre);
    SetGridColumn(grid, 2, QStringLiteral("No."), 400, kLeftCentre);
    SetGridColumn(grid, 3, QStringLiteral("Cart"), 600, kLeftCentre);
    SetGridColumn(grid, 4, QStringLiteral("Information"), 3000, kLeftCentre);
    grid.SetRedraw(true);
}

void SetUpOutputsGridColumns(GridData& grid) {
    grid.SetRedraw(false);
    grid.SetRows(1);
    SetGridColumn(grid, 0, QStringLiteral("TypeRef"), 0, kLeftCentre);
    SetGridColumn(grid, 1, QStringLiteral("TypeNumber"), 0, kLeftCentre);
    SetGridColumn(grid, 2, QStringLiteral("Type"), 730, kLeftCentre);
    SetGridColumn(grid, 3, QStringLiteral("Status"), 1250, kLeftCentre);
    SetGridColumn(grid, 4, QStringLiteral("Information"), 3000, kLeftCentre);
    grid.SetRedraw(true);
}

void FitInformationColumn(GridData& grid, int gridWidth) {
    const int column = kInformationColumn;
    if (column >= grid.Cols())
        return;
    // On the items grid this comes to 90 + 0 + 800 + 400 + 600 = 1890, so a gridWidth of 6000
    // leaves 4110.
    int others = kGridBorderTwips;
    for (int col = 0; col < column; ++col)
        others += grid.ColWidth(col);
    const int width = gridWidth - others;
    // Compares with the width as it would be stored; when they are equal no change is signalled,
    // so no needless refresh follows.
    if (grid.ColWidth(column) == (width < kMinimumWidth ? 0 : width))
        return;
    grid.SetRedraw(false);
    SetGridColumn(grid, column, grid.TextMatrix(0, column), width, grid.ColAlignment(column));
    grid.SetRedraw(true);
}
