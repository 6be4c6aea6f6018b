#include "stepreplay.h"

#include "cellchanges.h"
#include "cellwrite.h"
#include "clipboardcells.h"
#include "fieldcommands.h"
#include "findtexts.h"
#include "rowblockcommands.h"
#include "rowcommands.h"
#include "sortrows.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "tablestep.h"
#include "takecells.h"
#include "taketheirs.h"
#include "writecells.h"

#include <algorithm>
#include <optional>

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

// Texts one after another, as several cells' are: each ends at or after the
// one before it, the last at the end of the bytes.
bool textEndsFit(const std::vector<quint32> &ends, qsizetype bytes)
{
    return std::is_sorted(ends.begin(), ends.end())
        && (ends.empty() ? bytes == 0 : qint64(ends.back()) == bytes);
}

// Cells inside the table's columns and its first `rows` rows, each named
// once, in table order: a step that writes a cell twice could not be undone
// by putting back what each cell had.
bool cellsFit(const TableStep &step, int columns, int rows)
{
    const auto inTableOrder = [](CellPosition a, CellPosition b) {
        return a.row < b.row || (a.row == b.row && a.column < b.column);
    };
    return step.ends.size() == step.cells.size() && textEndsFit(step.ends, step.bytes.size())
        && std::adjacent_find(step.cells.begin(), step.cells.end(),
               [&](CellPosition a, CellPosition b) { return !inTableOrder(a, b); })
        == step.cells.end()
        && std::all_of(step.cells.begin(), step.cells.end(), [&](CellPosition cell) {
               return cell.column >= 0 && cell.column < columns && cell.row >= 0
                   && cell.row < rows;
           });
}

bool cellsFit(const TableStep &step, const CellTable &table)
{
    return !step.cells.empty() && cellsFit(step, table.columnCount(), table.rowCount());
}

// A take split into the fields it puts in or takes out and the rest, a take
// of cells alone whose texts and ends are its own.
struct TakeParts
{
    std::vector<TakenField> fields;
    bool fieldsIn = false; // the fields stand in the table and come out after the cells
    int columns = 0; // the table's, once the fields put in are in
    TableStep cells;
};

// The parts of a take whose fields lie inside the table, each after the one
// before it and never at column 0, the names; a field put in holds no more
// cells than the table has rows.
std::optional<TakeParts> takeParts(const TableStep &step, const CellTable &table)
{
    const qint64 fields = qAbs(qint64(step.fixedRows));
    if (fields > qint64(step.cells.size()) || !textEndsFit(step.ends, step.bytes.size()))
        return std::nullopt;
    TakeParts parts;
    parts.fieldsIn = step.fixedRows < 0;
    parts.columns = table.columnCount() + (parts.fieldsIn ? 0 : int(fields));
    size_t ends = 0;
    int previous = 0;
    for (qint64 i = 0; i < fields; ++i) {
        // A field put in goes where the table has columns by then.
        const CellPosition place = step.cells[size_t(i)];
        const qint64 last = parts.fieldsIn ? table.columnCount() - 1 : table.columnCount() + i;
        if (place.column <= previous || place.column > last)
            return std::nullopt;
        previous = place.column;
        TakenField field { place.column, {} };
        if (parts.fieldsIn ? place.row != 0
                           : place.row < 0 || place.row > table.rowCount()
                    || size_t(place.row) > step.ends.size() - ends)
            return std::nullopt;
        const quint32 start = ends == 0 ? 0 : step.ends[ends - 1];
        for (int row = 0; row < place.row; ++row)
            field.cells.ends.push_back(step.ends[ends++] - start);
        const quint32 end = ends == 0 ? 0 : step.ends[ends - 1];
        field.cells.bytes = step.bytes.sliced(start, end - start);
        parts.fields.push_back(std::move(field));
    }
    const quint32 start = ends == 0 ? 0 : step.ends[ends - 1];
    parts.cells = { TableStep::Kind::TakeCells, step.column, step.row, 0,
        step.bytes.sliced(start), {}, { step.cells.begin() + fields, step.cells.end() } };
    for (size_t i = ends; i < step.ends.size(); ++i)
        parts.cells.ends.push_back(step.ends[i] - start);
    return parts;
}

// Each row a take adds has a cell of its own: the rows it adds are bounded
// by the cells it holds, and none comes in empty of what it was taken for.
bool newRowsHaveCells(const TableStep &step, int rowsBefore)
{
    int nextNewRow = rowsBefore;
    for (const CellPosition cell : step.cells) {
        if (cell.row == nextNewRow)
            ++nextNewRow;
        else if (cell.row > nextNewRow)
            return false;
    }
    return nextNewRow == std::max(step.row, rowsBefore);
}

// The width of the block the cells make, row by row from (column, row), or 0
// when they make none.
int blockWidth(const TableStep &step)
{
    int width = 1;
    while (size_t(width) < step.cells.size() && step.cells[size_t(width)].row == step.row)
        ++width;
    if (step.cells.size() % size_t(width) != 0)
        return 0;
    for (size_t i = 0; i < step.cells.size(); ++i) {
        const CellPosition expected { step.column + int(i % size_t(width)),
            step.row + int(i / size_t(width)) };
        if (step.cells[i] != expected)
            return 0;
    }
    return width;
}

// Rows as a block holds them: for each row its cell count, then its cells'
// ends as endsFit() wants them in its own line, the lines using up the bytes.
bool rowBlockFits(const TableStep &step)
{
    const std::vector<quint32> &layout = step.ends;
    qint64 bytes = 0;
    for (size_t at = 0; at < layout.size();) {
        const quint32 cells = layout[at++];
        if (cells > layout.size() - at)
            return false;
        const std::vector<quint32> ends(
            layout.begin() + qsizetype(at), layout.begin() + qsizetype(at + cells));
        const qint64 size = ends.empty() ? 0 : ends.back();
        if (bytes + size > step.bytes.size() || !endsFit(ends, size))
            return false;
        bytes += size;
        at += cells;
    }
    return !layout.empty() && bytes == step.bytes.size();
}

CellTable::RowBlock rowBlockOf(const TableStep &step)
{
    CellTable::RowBlock rows;
    rows.bytes = step.bytes;
    rows.layout = step.ends;
    for (size_t at = 0; at < step.ends.size(); at += 1 + step.ends[at])
        ++rows.rowCount;
    return rows;
}

// A count of rows from `row` on, all inside the table.
bool rowRangeFits(const TableStep &step, const CellTable &table)
{
    return step.ends.size() == 1 && step.ends[0] > 0 && step.row >= 0
        && qint64(step.row) + step.ends[0] <= table.rowCount() && step.bytes.isEmpty()
        && step.cells.empty();
}

// Whether the step's place lies in the table, and its cells add up.
bool fits(const TableStep &step, const CellTable &table)
{
    // The column is where the step leaves the current cell; several cells
    // each have their own.
    const bool columnInside = step.column >= 0 && step.column < table.columnCount();
    const bool onRow = step.row >= 0 && step.row < table.rowCount();
    // A new row may also go at the end: a table without rows gets its first one there.
    const bool atPlace = step.row >= 0 && step.row <= table.rowCount();
    switch (step.kind) {
    case TableStep::Kind::EditCell:
    case TableStep::Kind::Duplicate:
    case TableStep::Kind::Delete:
        return columnInside && onRow;
    case TableStep::Kind::Insert:
        return columnInside && atPlace;
    case TableStep::Kind::PutRow:
        return columnInside && atPlace && step.fixedRows >= 0 && step.fixedRows <= 1
            && endsFit(step.ends, step.bytes.size());
    case TableStep::Kind::EditCells:
        return columnInside && cellsFit(step, table);
    case TableStep::Kind::PasteBlock:
        return cellsFit(step, table) && blockWidth(step) > 0;
    case TableStep::Kind::Reorder:
        return columnInside && onRow && step.bytes.isEmpty() && step.cells.empty()
            && step.ends.size() == size_t(table.rowCount() - firstSortedRow(table))
            && RowOrder::isPermutation(step.ends);
    case TableStep::Kind::InsertColumn:
        return step.column >= 0 && step.column <= table.columnCount() && onRow
            && textEndsFit(step.ends, step.bytes.size()) && step.cells.empty();
    case TableStep::Kind::DeleteColumn:
        return step.column >= 1 && columnInside && onRow && step.bytes.isEmpty()
            && step.ends.empty() && step.cells.empty();
    case TableStep::Kind::RenameField:
        return columnInside && cellsFit(step, table) && step.cells.size() <= 2
            && std::all_of(step.cells.begin(), step.cells.end(), [&](CellPosition cell) {
                   return cell.column == step.cells.front().column && cell.row <= 1;
               });
    case TableStep::Kind::DeleteRows:
        return columnInside && rowRangeFits(step, table);
    case TableStep::Kind::PutRows:
        return columnInside && atPlace && step.fixedRows >= 0 && step.fixedRows <= 1
            && step.cells.empty() && rowBlockFits(step);
    case TableStep::Kind::DuplicateRows:
        return columnInside && rowRangeFits(step, table);
    case TableStep::Kind::TakeCells: {
        const std::optional<TakeParts> parts = takeParts(step, table);
        // Never down to the fixed header row alone: that would unfix it for good.
        return parts && step.column >= 0 && step.column < parts->columns
            && step.row > table.fixedRows()
            && (step.row != table.rowCount() || !step.cells.empty())
            && cellsFit(parts->cells, parts->columns, step.row)
            && newRowsHaveCells(parts->cells, table.rowCount());
    }
    }
    return false;
}

// A take's changes as its name counts them: cells written in rows the
// table has, and rows added.
qint64 takenChanges(const TableStep &step, const CellTable &table)
{
    const auto inTable = std::count_if(step.cells.begin(), step.cells.end(),
        [&](CellPosition cell) { return cell.row < table.rowCount(); });
    return inTable + std::max(step.row - table.rowCount(), 0);
}

CellChanges cellChanges(const TableStep &step)
{
    CellChanges changes;
    quint32 start = 0;
    for (size_t i = 0; i < step.cells.size(); ++i) {
        changes.add(step.cells[i], QByteArrayView(step.bytes).sliced(start, step.ends[i] - start));
        start = step.ends[i];
    }
    return changes;
}

} // namespace

bool replayStep(TableHistory &history, const TableStep &step)
{
    if (!fits(step, history.editor().table()))
        return false;
    const CellPosition at { step.column, step.row };
    switch (step.kind) {
    case TableStep::Kind::EditCell:
        writeCell(history, step.column, step.row, step.bytes);
        break;
    case TableStep::Kind::Duplicate:
        duplicateRow(history, at);
        break;
    case TableStep::Kind::Insert:
        insertRow(history, at);
        break;
    case TableStep::Kind::Delete:
        deleteRow(history, at);
        break;
    case TableStep::Kind::PutRow:
        putRow(history, at, { step.bytes, step.ends }, step.fixedRows);
        break;
    case TableStep::Kind::EditCells: {
        CellChanges changes = cellChanges(step);
        writeCells(history, FindTexts::replaceAllStep(changes.count()), std::move(changes));
        break;
    }
    case TableStep::Kind::PasteBlock:
        pasteBlock(history, blockWidth(step), cellChanges(step));
        break;
    case TableStep::Kind::Reorder:
        reorderRows(history, step.column, RowOrder::copyOf(step.ends), at);
        break;
    case TableStep::Kind::InsertColumn:
        insertField(history, step.column, { step.bytes, step.ends }, step.row);
        break;
    case TableStep::Kind::DeleteColumn:
        deleteField(history, step.column, step.row);
        break;
    case TableStep::Kind::RenameField:
        renameField(history, cellChanges(step));
        break;
    case TableStep::Kind::DeleteRows:
        deleteRows(history, step.row, int(step.ends[0]), step.column);
        break;
    case TableStep::Kind::PutRows:
        putRows(history, at, rowBlockOf(step), step.fixedRows);
        break;
    case TableStep::Kind::DuplicateRows:
        duplicateRows(history, step.row, int(step.ends[0]));
        break;
    case TableStep::Kind::TakeCells: {
        TakeParts parts = *takeParts(step, history.editor().table());
        const QString name = takeStepName(
            takenChanges(parts.cells, history.editor().table()) + qint64(parts.fields.size()));
        if (!parts.fieldsIn) {
            takeCells(history, name, step.row, cellChanges(parts.cells), std::move(parts.fields));
            break;
        }
        std::vector<int> columns;
        for (const TakenField &field : parts.fields)
            columns.push_back(field.column);
        takeCellsDroppingFields(history, name, step.row, cellChanges(parts.cells), columns);
        break;
    }
    }
    return true;
}

} // namespace tabwick
