#pragma once

class clsZNTService;
class GridData;

// Refills the items grid from the service: previous slots 50 down to 1, the
// current item, next slots 1 to 50, then coming soon, presenter and show.
// The row that was current stays current (within the rows), with the whole
// row selected. Returns the row of the current item.
int FillItemsGrid(GridData& grid, const clsZNTService& service);
