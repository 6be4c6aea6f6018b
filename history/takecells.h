#pragma once

#include "cellchanges.h"

#include <QString>

namespace tabwick {

class TableHistory;

// Grows the table at its end to `rows` rows, or cuts it back to them, and
// writes each cell its text, as one step named `name`: how another file's
// units and cells are taken across. The cells come in table order inside
// the `rows` rows, and each new row has at least one of them.
void takeCells(TableHistory &history, const QString &name, int rows, CellChanges changes);

} // namespace tabwick
