#pragma once

#include "cellchanges.h"
#include "celltable.h"

namespace tabwick {

class TableHistory;

// Whole fields, each one step of the history: a column put in with its
// cells, a column taken out, a field's name and description written anew.
// `row` is the current row, which each keeps.

// "Insert Field NAME": the column goes in at `at` with `cells` (row 0 its
// name), right of the current field, and becomes current; its undo makes
// the field left of it current again.
void insertField(TableHistory &history, int at, CellTable::ColumnCells cells, int row);
// "Delete Field NAME": the column at `column` taken out; the field after it,
// or the one before when it was the last, becomes current. Column 0, the
// unit names, is never taken out.
void deleteField(TableHistory &history, int column, int row);
// "Rename Field OLD to NEW": writes `changes`, which lie in rows 0 and 1 of
// one column. No changes, no step.
void renameField(TableHistory &history, CellChanges changes);

} // namespace tabwick
