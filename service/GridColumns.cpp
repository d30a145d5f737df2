#include "service/GridColumns.h"

#include "service/GridData.h"

namespace {

constexpr int kMinimumWidth = 15;
constexpr int kBorder = 90;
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

void FitLastColumn(GridData& grid, int gridWidth) {
    int last = grid.Cols() - 1;
    while (last >= 0 && grid.ColWidth(last) <= 0)
        --last;
    if (last < 0)
        return;
    int others = kBorder;
    for (int col = 0; col < last; ++col)
        others += grid.ColWidth(col);
    SetGridColumn(grid, last, grid.TextMatrix(0, last), gridWidth - others,
                  grid.ColAlignment(last));
}
