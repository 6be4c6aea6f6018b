#pragma once

#include "columnexpression.h"

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace tabwick {

class CellTable;
class TableHistory;
class WorkProgress;

// The step's name, "Set cost in 498 rows".
QString setColumnStepName(const CellTable &table, int column, qsizetype rows);

// What became of Set Column.
struct SetColumnOutcome
{
    // Why nothing was written, for a message box; empty when it ran.
    QString refusal;
    // Stopped through the progress before anything was written.
    bool stopped = false;
};

// Writes the value of `expression` for each of `rows` (in table order) into
// its cell of `column`, as one step of the history, each cell quoted to read
// back as itself. A run that fails, stops or would write a cell no quoting
// keeps whole writes nothing. Cells that keep their bytes are no change.
SetColumnOutcome setColumn(TableHistory &history, int column, std::span<const int> rows,
    QStringView expression, WorkProgress *progress);

} // namespace tabwick
