#pragma once

#include "cellchanges.h"
#include "tablestep.h"

#include <QString>

namespace tabwick {

class TableHistory;

// Writes each cell its text as one step named `name`, kept in the journal as
// a step of `kind` (EditCells, or PasteBlock for a whole block of cells). No
// cells, no step.
void writeCells(TableHistory &history, const QString &name, CellChanges changes,
    TableStep::Kind kind = TableStep::Kind::EditCells);

} // namespace tabwick
