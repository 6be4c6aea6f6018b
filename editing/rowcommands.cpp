/*
 * Changes whole rows of the grid, each command passing through runHidden(), which hides the grid
 * around the change and then sets the status text. Without a current cell, duplicating and
 * deleting leave the rows alone, while inserting still adds one.
 */
#include "rowcommands.h"

#include "documentstatus.h"
#include "stringgrid.h"

#include <QLabel>

namespace tabwick {

namespace {

template <typename Command>
void runHidden(StringGrid &grid, QLabel &documentStatus, Command command)
{
    grid.hide();
    command();
    grid.show();
    documentStatus.setText(DocumentStatus::UnsavedChanges.toString());
}

} // namespace

void duplicateRow(StringGrid &grid, QLabel &documentStatus)
{
    runHidden(grid, documentStatus, [&] {
        if (!grid.hasCurrentCell())
            return;
        // The row count before appending is the index the copy will get: with 5 rows, the copy
        // becomes row 5.
        const int copy = grid.rowCount();
        grid.appendCopyOfRow(grid.currentRow());
        grid.setCurrentColumn(0);
        grid.setCurrentRow(copy);
    });
}

void insertRow(StringGrid &grid, QLabel &documentStatus)
{
    // Without rows there is no current row: the table gets its first one.
    runHidden(grid, documentStatus,
        [&] { grid.insertEmptyRow(grid.hasCurrentCell() ? grid.currentRow() : grid.rowCount()); });
}

void deleteRow(StringGrid &grid, QLabel &documentStatus)
{
    runHidden(grid, documentStatus, [&] {
        if (grid.hasCurrentCell())
            grid.removeRow(grid.currentRow());
    });
}

} // namespace tabwick
