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

// Widens the last visible column so that the columns fill a grid of
// gridWidth twips (the others' widths and 90 twips of border taken off); a
// result below 15 hides it.
void FitLastColumn(GridData& grid, int gridWidth);
