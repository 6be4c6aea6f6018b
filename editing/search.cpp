#include "search.h"

#include "caseless.h"
#include "celltable.h"
#include "documentstatus.h"
#include "stringgrid.h"
#include "textcodec.h"

#include <QLabel>

namespace tabwick {

namespace {

// The first column in [from, to) of `row` that matches; -1 when none does.
int matchInRow(const CellTable &table, int row, int from, int to, QByteArrayView text)
{
    // Most cells differ in length, which settles them without reading a byte.
    return table.findInRow(row, from, to, [text](QByteArrayView cell) {
        return cell.size() == text.size() && sameTextIgnoringCase(cell, text);
    });
}

} // namespace

std::optional<CellPosition> findCell(
    const CellTable &table, CellPosition start, QByteArrayView text)
{
    const int columns = table.columnCount();
    const int rows = table.rowCount();
    if (text.isEmpty() || rows == 0 || columns == 0)
        return std::nullopt;
    const auto found = [&](int row, int from, int to) -> std::optional<CellPosition> {
        const int column = matchInRow(table, row, from, to, text);
        if (column < 0)
            return std::nullopt;
        return CellPosition { column, row };
    };
    if (auto match = found(start.row, start.column, columns))
        return match;
    for (int row = start.row + 1; row < rows; ++row) {
        if (auto match = found(row, 0, columns))
            return match;
    }
    for (int row = 0; row < start.row; ++row) {
        if (auto match = found(row, 0, columns))
            return match;
    }
    return found(start.row, 0, start.column);
}

void searchGrid(StringGrid &grid, QLabel &documentStatus, QStringView text)
{
    if (text.isEmpty())
        return;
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
}

} // namespace tabwick
