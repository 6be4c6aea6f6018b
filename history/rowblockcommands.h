#pragma once

#include "cellposition.h"
#include "celltable.h"

namespace tabwick {

class TableHistory;

// Commands on several rows at once, each one step of the history whatever
// the number of rows, made in one pass over the rows: "Delete 20 Rows",
// "Insert 20 Rows", "Duplicate 20 Rows". `column` is the current column,
// which each keeps.

// Takes out the rows [first, first + count); the row then at `first` (or
// the last row) becomes current, and after an undo the first row put back.
void deleteRows(TableHistory &history, int first, int count, int column);
// Puts the block's rows in at `at.row`, with the header row fixed as
// `fixedRows` says.
void putRows(TableHistory &history, CellPosition at, CellTable::RowBlock rows, int fixedRows);
// Copies of the rows [first, first + count) at the end; the first copy
// becomes current at column 0, as Duplicate makes it, and after an undo
// column 0 of the first row copied.
void duplicateRows(TableHistory &history, int first, int count);

} // namespace tabwick
