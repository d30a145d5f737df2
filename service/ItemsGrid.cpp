/*
 * Rebuilds the items grid from a service in one pass with redraw off. Rows run from the highest
 * previous slot down to the current item, on to the highest next slot, and end with three fixed
 * rows. The returned row of the current item saves a caller from searching for it.
 */
#include "service/ItemsGrid.h"

#include "core/Service.h"
#include "service/GridData.h"

#include <algorithm>

namespace {

constexpr int N = clsZNTService::NUMBER_OF_ITEM_SLOTS;
const QString kNoSlot = QStringLiteral("--");

void SetRow(GridData& grid, int row, const QString& typeRef, const QString& type,
            const QString& number, const QString& cart, const QString& information) {
    grid.SetTextMatrix(row, 0, typeRef);
    grid.SetTextMatrix(row, 1, type);
    grid.SetTextMatrix(row, 2, number);
    grid.SetTextMatrix(row, 3, cart);
    grid.SetTextMatrix(row, 4, information);
}

// A null item is shown as a default-constructed one, so an empty slot still gets its row.
void SetItemRow(GridData& grid, int row, const QString& typeRef, const QString& type,
                const QString& number, const ItemInfoPtr& item) {
    const clsZNTItemInfo blank;
    const clsZNTItemInfo& shown = item ? *item : blank;
    SetRow(grid, row, typeRef, type, number, QString::number(shown.CartNumber), shown.ItemName);
}

QString WithReference(const QString& name, const QString& reference) {
    return name + QStringLiteral(" (") + reference + QLatin1Char(')');
}

} // namespace

int FillItemsGrid(GridData& grid, const clsZNTService& service) {
    // Read before SetRows(1), which would clamp it to 0.
    const int remembered = grid.Row();
    grid.SetRedraw(false);
    grid.SetRows(1);
    // One header, N previous, one current, N next and three more rows: 105 with N = 50.
    grid.SetRows(2 * N + 5);

    for (int i = 1; i <= N; ++i) {
        // Slot 1 sits just above the current row: with N = 50, i = 1 gives row 50 and i = 50 gives
        // row 1.
        SetItemRow(grid, N + 1 - i, QStringLiteral("2"), QStringLiteral("Previous"),
                   QString::number(i), service.PreviousItem(i));
    }
    const int currentRow = N + 1;
    SetItemRow(grid, currentRow, QStringLiteral("0"), QStringLiteral("Current"), kNoSlot,
               service.CurrentItem());
    for (int i = 1; i <= N; ++i) {
        SetItemRow(grid, N + 1 + i, QStringLiteral("1"), QStringLiteral("Next"), QString::number(i),
                   service.NextItem(i));
    }
    int row = 2 * N + 2;
    SetItemRow(grid, row++, QStringLiteral("3"), QStringLiteral("Coming"), kNoSlot,
               service.ComingSoonItem());
    SetRow(grid, row++, QStringLiteral("0"), QStringLiteral("Presenter"), kNoSlot,
           QStringLiteral("n/a"),
           WithReference(service.PresenterFullName, service.PresenterReference));
    SetRow(grid, row, QStringLiteral("0"), QStringLiteral("Show"), kNoSlot, QStringLiteral("n/a"),
           WithReference(service.ShowTitle, service.ShowReference));

    // Row 0 is the header, so a grid that had no current data row starts at row 1.
    grid.SelectWholeRow(std::clamp(remembered == 0 ? 1 : remembered, 0, grid.Rows() - 1));
    grid.SetRedraw(true);
    return currentRow;
}
