#pragma once

#include <QString>

#include <span>

namespace tabwick {

class CellTable;
class TableHistory;
struct TableComparison;

// What a take did.
struct TakeOutcome
{
    // Cells written, units added and fields put in.
    int taken = 0;
    // Why nothing was taken, for a message box; empty when the take was made.
    QString refusal;
};

// The name of the step that takes `changes` changes: "Take 15 changes".
QString takeStepName(qint64 changes);

// Takes the given lines of a comparison of the history's table with
// `there` across, as one step: a changed cell gets there's text, a unit only
// there is added at the end with its cells placed by field name, a field
// only there is put in beside the field it follows there, with there's
// cells for the units both tables hold. Texts go into this table's encoding
// and are quoted to read back; a text it cannot hold refuses the whole take.
// Lines of what only this table holds are left.
TakeOutcome takeTheirs(TableHistory &history, const CellTable &there,
    const TableComparison &comparison, std::span<const int> lines);

} // namespace tabwick
