#pragma once

#include "cellchanges.h"
#include "tablestep.h"

namespace tabwick {

class TableEditor;

// Writes the first `count` of `changes` as one change of the table, all of
// them or none, and returns what those cells held before, in the same
// order: the changes that write them back. Each cell is read once, as
// reading one in a row read from the file splits the row up to it.
CellChanges swapCells(TableEditor &editor, const CellChanges &changes, int count);

// Appends the changes to a step that writes cells: their texts one after
// another in `bytes`, each to its end in `ends`, their places in `cells`.
void appendCells(TableStep &step, const CellChanges &changes);

} // namespace tabwick
