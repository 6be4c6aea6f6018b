/*
 * Looks up the search box's text from the editor's current cell on, with searchGrid() turning the
 * result of findCell() into a cell or a status. Only an empty text returns neither.
 */
#include "search.h"

#include "cellmatcher.h"
#include "celltable.h"
#include "documentstatus.h"
#include "tableeditor.h"
#include "tablefind.h"

namespace tabwick {

std::optional<CellPosition> findCell(
    const CellTable &table, CellPosition start, QStringView text, std::vector<bool> hiddenColumns)
{
    const CellMatcher matcher(FindQuery::searchBox(text.toString()), table.encoding());
    // Since the start cell is tried first, searching again from a match returns the same cell and
    // does not move on.
    return findMatch(table, matcher, start, FindDirection::Next,
        { .column = std::nullopt,
            .fixedRowsToo = true,
            .startCellFirst = true,
            .hiddenColumns = std::move(hiddenColumns) });
}

SearchOutcome searchGrid(const TableEditor &editor, QStringView text)
{
    if (text.isEmpty())
        return {};
    const std::optional<CellPosition> current = editor.currentCell();
    // Without a current cell there is nowhere to start, and the outcome is the no-match status.
    if (current) {
        if (const std::optional<CellPosition> match
            = findCell(editor.table(), *current, text, editor.hiddenColumns()))
            return { match, QString() };
    }
    return { std::nullopt, DocumentStatus::NoMatches.toString() };
}

} // namespace tabwick
