#include "search.h"

#include "cellmatcher.h"
#include "celltable.h"
#include "documentstatus.h"
#include "stringgrid.h"
#include "tablefind.h"

#include <QLabel>

namespace tabwick {

std::optional<CellPosition> findCell(const CellTable &table, CellPosition start, QStringView text)
{
    const CellMatcher matcher(FindQuery::searchBox(text.toString()), table.encoding());
    return findMatch(table, matcher, start, FindDirection::Next,
        { .column = std::nullopt, .fixedRowsToo = true, .startCellFirst = true });
}

bool searchGrid(StringGrid &grid, QLabel &documentStatus, QStringView text)
{
    if (text.isEmpty())
        return false;
    std::optional<CellPosition> match;
    if (grid.hasCurrentCell())
        match = findCell(grid.table(), { grid.currentColumn(), grid.currentRow() }, text);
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
