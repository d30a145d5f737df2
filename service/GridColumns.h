#pragma once

#include <QString>
#include <QtGlobal>

class GridData;

// Sets up one grid column: its width (twips; below 15 hides it), its header
// caption (row 0) and its alignment code. The number of columns stays.
void SetGridColumn(GridData& grid, int column, const QString& caption, int width, qint32 alignment);

// The columns of the items grid and of the outputs grid, as the window's
// load step sets them up.
void SetUpItemsGridColumns(GridData& grid);
void SetUpOutputsGridColumns(GridData& grid);

// The twips of a grid's border that its columns cannot use.
inline constexpr int kGridBorderTwips = 90;
// The column that takes a grid's free width: "Information", the last column
// of both grids.
inline constexpr int kInformationColumn = 4;

// Sizes the Information column so that the columns fill a grid of gridWidth
// twips (the other shown columns' widths and the border taken off); a result
// below 15 hides it. A column hidden this way comes back once the grid is
// wide enough again, so the free width never goes to another column.
void FitInformationColumn(GridData& grid, int gridWidth);
