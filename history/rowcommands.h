#pragma once

#include "cellposition.h"
#include "celltable.h"

#include <optional>

namespace tabwick {

class TableHistory;

// Whole-row commands at the current cell's row, across every column, each a
// step of the history. The moves they cause are not shown, so the controls
// around the grid keep describing the cell selected before; afterwards the
// document status reads unsaved, even when there was no row to change.
// Without a current cell, Insert adds a row at the end and the others do
// nothing.
void duplicateRow(TableHistory &history, std::optional<CellPosition> current);
void insertRow(TableHistory &history, std::optional<CellPosition> current);
void deleteRow(TableHistory &history, std::optional<CellPosition> current);

// Puts a row of cells in at `at`, as undoing Delete does, with the header row
// fixed as `fixedRows` says: the same change as a step of its own.
void putRow(TableHistory &history, CellPosition at, CellTable::RowCells cells, int fixedRows);

} // namespace tabwick
