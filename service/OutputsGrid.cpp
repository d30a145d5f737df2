/*
 * Writes a service's outputs into the grid as rows and afterwards changes single cells of them.
 * Rebuild lays out the rows and stores kind and number in the first two cells; later updates of
 * one output find its row by that pair, so they do nothing for an output that has no row yet.
 * Redrawing is off while cells change, and updates that move the current cell put the user's
 * selection back before it goes on again.
 */
#include "service/OutputsGrid.h"

#include "core/OutputTypes.h"
#include "core/Service.h"
#include "service/GridData.h"

#include <QLocale>

#include <algorithm>
#include <vector>

namespace OutputsGrid {

namespace {

// Fixes the row numbers as well: with two DAB outputs and one encoder, the encoder stands in row
// 3.
constexpr qint32 kRowOrder[] = {OutputTypeDAB,  OutputTypeEncoder, OutputTypeHTTP,
                                OutputTypeFile, OutputTypeSerial,  OutputTypeWeb};
constexpr int kTypeCol = 2;
constexpr int kStatusCol = 3;

struct Selection {
    int col, row, colSel, rowSel;
};

Selection Remember(const GridData& grid) {
    return {grid.Col(), grid.Row(), grid.ColSel(), grid.RowSel()};
}

void PutBack(GridData& grid, const Selection& s) {
    grid.SetCol(s.col);
    grid.SetRow(s.row);
    grid.SetColSel(s.colSel);
    grid.SetRowSel(s.rowSel);
}

// Leaves the type cell's background alone, so a rebuild during a run keeps its colour, but
// rewrites the text and so drops an upload percentage.
void FillRow(GridData& grid, int row, qint32 kind, int number, ZNTOutput& output) {
    grid.SetTextMatrix(row, 0, QString::number(kind));
    grid.SetTextMatrix(row, 1, QString::number(number));
    grid.SetTextMatrix(row, kTypeCol, output.GetShortTypeDescription());
    qint32 colour = GridData::kNormalBackground;
    grid.SetTextMatrix(row, kStatusCol, output.GetStatusString(colour));
    grid.SetCellBackColor(row, kStatusCol, colour);
    grid.SetTextMatrix(row, 4, output.GetInformationString());
}

// A kind whose stored outputs this program could not create: one row that
// says so, with no kind or number behind it, so no command acts on it.
void FillKeptRow(GridData& grid, int row, qint32 kind, qint32 count) {
    grid.SetTextMatrix(row, 0, QString());
    grid.SetTextMatrix(row, 1, QString());
    grid.SetTextMatrix(row, kTypeCol, OutputTypeLogWord(kind));
    grid.SetTextMatrix(row, kStatusCol, QStringLiteral("Not loaded"));
    grid.SetCellBackColor(row, kStatusCol, StatusColorRed);
    grid.SetTextMatrix(row, 4,
                       QString::number(count) +
                           QStringLiteral(" stored outputs kept unchanged: no output class"));
}

} // namespace

int RowOf(const GridData& grid, qint32 outputType, qint32 outputNumber) {
    return grid.FindRow(0, outputType, 1, outputNumber);
}

void Rebuild(GridData& grid, clsZNTService& service) {
    int remembered = grid.Row();
    grid.SetRedraw(false);
    const std::vector<qint32> kept = service.KeptOutputKinds();
    const int total = service.TotalNumberOutputs() + int(kept.size());
    // The header takes one row more than the total: three outputs and one kept kind need five.
    // Going down to two rows first drops the rows behind row 1 with their colours.
    if (grid.Rows() != total + 1) {
        grid.SetRows(2);
        grid.SetRows(total + 1);
    }
    int row = 1;
    for (const qint32 kind : kRowOrder) {
        for (int j = 1; j <= service.OutputCount(kind) && row < grid.Rows(); ++j) {
            if (const OutputPtr output = service.Output(kind, j))
                FillRow(grid, row, kind, j, *output);
            // A number without an output still uses up its row, so the rows after it stay where
            // the count puts them.
            ++row;
        }
    }
    for (const qint32 kind : kept) {
        if (row < grid.Rows())
            FillKeptRow(grid, row, kind, service.KeptOutputCount(kind));
        ++row;
    }
    if (remembered == 0)
        remembered = 1;
    // With row 5 selected before and three outputs left, row 3 is selected; with no rows left,
    // only header row 0 remains.
    remembered = std::min(remembered, grid.Rows() - 1);
    grid.SetRow(remembered);
    grid.SetCol(0);
    grid.SetColSel(grid.Cols() - 1);
    grid.SetRedraw(true);
}

void RefreshStatus(GridData& grid, clsZNTService& service, qint32 outputType, qint32 outputNumber,
                   bool forceColour, qint32 colour) {
    const int row = RowOf(grid, outputType, outputNumber);
    if (row == 0)
        return;
    const OutputPtr output = service.Output(outputType, outputNumber);
    if (!output)
        return;
    // Both lookups come first, so an early return cannot leave redrawing switched off.
    grid.SetRedraw(false);
    const Selection kept = Remember(grid);
    qint32 statusColour = GridData::kNormalBackground;
    grid.SetTextMatrix(row, kStatusCol, output->GetStatusString(statusColour));
    grid.SetRow(row);
    grid.SetCol(kStatusCol);
    grid.SetCellBackColor(row, kStatusCol, forceColour ? colour : statusColour);
    PutBack(grid, kept);
    grid.SetRedraw(true);
}

void SetBackgroundKeepingSelection(GridData& grid, int row, int col, qint32 colour) {
    grid.SetRedraw(false);
    const Selection kept = Remember(grid);
    grid.SetRow(row);
    grid.SetCol(col);
    grid.SetCellBackColor(row, col, colour);
    PutBack(grid, kept);
    grid.SetRedraw(true);
}

void EndRunColour(GridData& grid, qint32 outputType, qint32 outputNumber) {
    const int row = RowOf(grid, outputType, outputNumber);
    if (row != 0 && grid.CellBackColor(row, kTypeCol) != kFinishedColour)
        SetBackgroundKeepingSelection(grid, row, kTypeCol, kFinishedColour);
}

// Goes by row instead of by key, so the rows of kept kinds are reset too.
void EndRunColours(GridData& grid) {
    for (int row = 1; row < grid.Rows(); ++row) {
        if (grid.CellBackColor(row, kTypeCol) != kFinishedColour)
            SetBackgroundKeepingSelection(grid, row, kTypeCol, kFinishedColour);
    }
}

void ShowUploadProgress(GridData& grid, clsZNTService& service, qint32 outputNumber,
                        double progress) {
    const int row = RowOf(grid, OutputTypeWeb, outputNumber);
    const OutputPtr output = service.Output(OutputTypeWeb, outputNumber);
    if (row == 0 || !output)
        return;
    grid.SetRedraw(false);
    // The progress is already a percentage: 42.5 becomes 42.50% in an English locale, in brackets
    // straight after the type text.
    const QString percent = QLocale().toString(progress, 'f', 2) + QLatin1Char('%');
    grid.SetTextMatrix(row, kTypeCol,
                       output->GetShortTypeDescription() + QLatin1Char('(') + percent +
                           QLatin1Char(')'));
    grid.SetRedraw(true);
}

} // namespace OutputsGrid
