#pragma once

#include "cellchanges.h"
#include "celltable.h"

#include <QString>

#include <vector>

namespace tabwick {

class TableHistory;

// A field a take puts in: the column it goes in at, counted with the fields
// put in before it, and its cells from row 0 on (rows past them empty).
using TakenField = CellTable::PlacedColumn;

// Puts `fields` in, in order of their columns, then grows the table at its
// end to `rows` rows, or cuts it back to them, and writes each cell its
// text, as one step named `name`: how another file's fields, units and
// cells are taken across. The cells' places count the fields put in; they
// come in table order inside the `rows` rows, and each new row has at
// least one of them.
void takeCells(TableHistory &history, const QString &name, int rows, CellChanges changes,
    std::vector<TakenField> fields = {});

// The same step the other way round, as a journal replays a take's undo:
// the cells written and the rows grown or cut, then the fields at
// `fieldColumns` (ascending, none of them column 0) taken out.
void takeCellsDroppingFields(TableHistory &history, const QString &name, int rows,
    CellChanges changes, const std::vector<int> &fieldColumns);

} // namespace tabwick
