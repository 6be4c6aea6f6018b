#include "search.h"

#include "caseless.h"
#include "celltable.h"
#include "documentstatus.h"
#include "stringgrid.h"
#include "textcodec.h"

#include <QLabel>

#include <atomic>
#include <future>
#include <thread>

namespace tabwick {

namespace {

// Below this many rows one thread searches: a second one costs more than it saves.
constexpr int SearchInTwoFrom = 65536;
// How many rows the second thread searches between two looks at whether
// the first one has found its match.
constexpr int RowsBetweenLooks = 4096;

// The first column in [from, to) of `row` that matches; -1 when none does.
int matchInRow(const CellTable &table, int row, int from, int to, QByteArrayView text)
{
    // Most cells differ in length, which settles them without reading a byte.
    return table.findInRow(row, from, to, [text](QByteArrayView cell) {
        return cell.size() == text.size() && sameTextIgnoringCase(cell, text);
    });
}

// The first match in the whole rows `first` to `last` - 1 after `start`,
// counted on from it and wrapping round at the end of the table. Gives up,
// finding nothing, once `stop` is set.
std::optional<CellPosition> firstMatchInRows(const CellTable &table, int start, int first, int last,
    QByteArrayView text, const std::atomic<bool> *stop = nullptr)
{
    const int rows = table.rowCount();
    const int columns = table.columnCount();
    for (int step = first; step < last; ++step) {
        if (stop && step % RowsBetweenLooks == 0 && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const int row = (start + step) % rows;
        const int column = matchInRow(table, row, 0, columns, text);
        if (column >= 0)
            return CellPosition { column, row };
    }
    return std::nullopt;
}

// The first match in the rows after `start`, wrapping round. On a large
// table a second thread searches the later half meanwhile; a match in the
// earlier half comes first, and tells it to stop.
std::optional<CellPosition> firstMatchAfter(const CellTable &table, int start, QByteArrayView text)
{
    const int rows = table.rowCount();
    if (rows < SearchInTwoFrom || std::thread::hardware_concurrency() < 2)
        return firstMatchInRows(table, start, 1, rows, text);
    const int middle = rows / 2;
    std::atomic<bool> stop = false;
    auto later = std::async(std::launch::async,
        [&] { return firstMatchInRows(table, start, middle, rows, text, &stop); });
    if (auto match = firstMatchInRows(table, start, 1, middle, text)) {
        stop = true;
        return match;
    }
    return later.get();
}

} // namespace

std::optional<CellPosition> findCell(
    const CellTable &table, CellPosition start, QByteArrayView text)
{
    const int columns = table.columnCount();
    const int rows = table.rowCount();
    if (text.isEmpty() || rows == 0 || columns == 0)
        return std::nullopt;
    const auto inStartRow = [&](int from, int to) -> std::optional<CellPosition> {
        const int column = matchInRow(table, start.row, from, to, text);
        if (column < 0)
            return std::nullopt;
        return CellPosition { column, start.row };
    };
    if (auto match = inStartRow(start.column, columns))
        return match;
    if (auto match = firstMatchAfter(table, start.row, text))
        return match;
    return inStartRow(0, start.column);
}

bool searchGrid(StringGrid &grid, QLabel &documentStatus, QStringView text)
{
    if (text.isEmpty())
        return false;
    const EncodedText bytes = textToBytes(text, grid.textEncoding());
    std::optional<CellPosition> match;
    if (grid.hasCurrentCell() && !bytes.unencodable)
        match = findCell(grid.table(), { grid.currentColumn(), grid.currentRow() }, bytes.bytes);
    if (match) {
        grid.setCurrentColumn(match->column);
        grid.setCurrentRow(match->row);
    } else {
        documentStatus.setText(DocumentStatus::NoMatches.toString());
    }
    grid.setFocus();
    return match.has_value();
}

} // namespace tabwick
