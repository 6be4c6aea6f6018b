#include "tablestep.h"

#include "cellwrite.h"
#include "rowcommands.h"
#include "tableeditor.h"
#include "tablehistory.h"

namespace tabwick {

namespace {

// Cell ends as a row taken out of a table has them: each cell ends after the
// one before it and its comma, the last at the end of the bytes.
bool endsFit(const std::vector<quint32> &ends, qsizetype bytes)
{
    if (ends.empty())
        return bytes == 0;
    qint64 earliest = 0;
    for (const quint32 end : ends) {
        if (qint64(end) < earliest)
            return false;
        earliest = qint64(end) + 1;
    }
    return qint64(ends.back()) == bytes;
}

} // namespace

bool replayStep(TableHistory &history, const TableStep &step)
{
    const CellTable &table = history.editor().table();
    const bool columnInside = step.column >= 0 && step.column < table.columnCount();
    const bool rowInside = step.row >= 0 && step.row < table.rowCount();
    const CellPosition at { step.column, step.row };
    // The column is where the step leaves the current cell.
    if (!columnInside)
        return false;
    switch (step.kind) {
    case TableStep::Kind::EditCell:
        if (!rowInside)
            return false;
        writeCell(history, step.column, step.row, step.bytes);
        return true;
    case TableStep::Kind::Duplicate:
        if (!rowInside)
            return false;
        duplicateRow(history, at);
        return true;
    case TableStep::Kind::Insert:
        // At the end too: a table without rows gets its first one there.
        if (step.row < 0 || step.row > table.rowCount())
            return false;
        insertRow(history, at);
        return true;
    case TableStep::Kind::Delete:
        if (!rowInside)
            return false;
        deleteRow(history, at);
        return true;
    case TableStep::Kind::PutRow:
        if (step.row < 0 || step.row > table.rowCount() || step.fixedRows < 0 || step.fixedRows > 1
            || !endsFit(step.ends, step.bytes.size()))
            return false;
        putRow(history, at, { step.bytes, step.ends }, step.fixedRows);
        return true;
    }
    return false;
}

} // namespace tabwick
