#pragma once

#include "cellchanges.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>
#include <span>

namespace tabwick {

class CellTable;
class WorkProgress;

// How a run of an expression over many rows may end early.
struct RunLimits
{
    // Asked now and then whether to go on; nullptr never stops the run.
    WorkProgress *progress = nullptr;
    // A run that takes longer is stopped: the preview's, while the user types.
    std::optional<std::chrono::milliseconds> timeLimit;
};

// What an expression gave for the rows it ran on.
struct ColumnResults
{
    enum class Status { Done, Failed, Stopped, TimedOut };
    Status status = Status::Done;
    // Failed: why, naming the unit and field; lines separated by carriage
    // returns, as message boxes take them.
    QString error;
    // Done: the new bytes for the column's cell of each row, in the rows' order.
    CellChanges cells;
};

// Runs `expression`, JavaScript, once for each of `rows` and gives the bytes
// its value becomes in the cell of `column`. The field names of row 0 that
// are plain identifiers are variables, and field("any name") reads any
// field; a cell is a number when all of its text reads as one, else text.
// A number value is written as numberText() writes it, true and false as 1
// and 0, a text in the document's encoding. The run fails at the first row
// whose value is no number (NaN: naming the first cell the expression read
// there that holds no number), infinite, neither a number nor a text, or a
// text the encoding cannot hold. It runs on a thread of its own, so an
// expression that never ends is stopped by `limits`.
ColumnResults evaluateColumn(const CellTable &table, int column, std::span<const int> rows,
    QStringView expression, const RunLimits &limits = {});

// Whether a field name is a variable of expressions: an ASCII identifier
// that is no word of JavaScript's own and no function of the expressions.
bool isVariableName(QStringView name);

} // namespace tabwick
