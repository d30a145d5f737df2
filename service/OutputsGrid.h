#pragma once

#include <QtGlobal>

class clsZNTService;
class GridData;

// The outputs grid's contents: one row per output, keyed by its two hidden
// cells (kind code, output number), in the kind order DAB, Encoder, HTTP,
// File, Serial, Web.
namespace OutputsGrid {

// Colours of the "Type" cell while an update run passes over an output.
constexpr qint32 kPreparingColour = 0xFFFF; // yellow
constexpr qint32 kUpdatedColour = 0xFF00;   // green
constexpr qint32 kFinishedColour = qint32(0x80000005u);

// The row of an output; 0 when none.
int RowOf(const GridData& grid, qint32 outputType, qint32 outputNumber);

// Rebuilds every row from the service. The row count is reset only when the
// number of outputs changed, so surviving rows keep their "Type" colours.
void Rebuild(GridData& grid, clsZNTService& service);

// Refreshes the "Status" cell of one output (its colour replaced by
// colour when forceColour is set); nothing when the output has no row.
void RefreshStatus(GridData& grid, clsZNTService& service, qint32 outputType, qint32 outputNumber,
                   bool forceColour, qint32 colour);

// Sets one cell's background with the user's selection kept as it was.
void SetBackgroundKeepingSelection(GridData& grid, int row, int col, qint32 colour);

// Puts the "Type" cell of an output's row back to the normal background, the
// selection kept: the output was stopped, so the run that coloured it was
// cut and none of its later events comes. Nothing when it has no row.
void EndRunColour(GridData& grid, qint32 outputType, qint32 outputNumber);
// The same for every output's row (the service closes).
void EndRunColours(GridData& grid);

// Shows a web output's upload percentage in its "Type" cell.
void ShowUploadProgress(GridData& grid, clsZNTService& service, qint32 outputNumber,
                        double progress);

} // namespace OutputsGrid
