#pragma once

#include "cellchanges.h"
#include "cellmatcher.h"
#include "cellposition.h"

#include <optional>
#include <vector>

namespace tabwick {

class CellTable;

enum class FindDirection { Next, Previous };

// Rows below the fixed rows, in every column or only in `column`. The fixed
// header row is looked at only with `fixedRowsToo`: the current cell cannot
// be there, but the search box finds field names as well. The search box
// also finds the cell it starts from, before any other: `startCellFirst`.
// Columns a view hides (true by index) are never looked at: no search
// lands on or changes a cell the user cannot see.
struct FindScope
{
    std::optional<int> column;
    bool fixedRowsToo = false;
    bool startCellFirst = false;
    std::vector<bool> hiddenColumns {};
};

// The first matching cell after (Next) or before (Previous) `from` in table
// order, rows down and columns left to right, wrapping round the table;
// `from` itself only with `startCellFirst`, and then first of all. On large
// tables a second thread takes half the rows.
std::optional<CellPosition> findMatch(const CellTable &table, const CellMatcher &matcher,
    CellPosition from, FindDirection direction, FindScope scope = {});

// Every matching cell, in table order.
std::vector<CellPosition> findAllMatches(
    const CellTable &table, const CellMatcher &matcher, FindScope scope = {});

// The matching cells whose bytes a replacement changes, with their new bytes,
// in table order.
CellChanges replacementsIn(const CellTable &table, const CellMatcher &matcher,
    const CellMatcher::Replacement &replacement, FindScope scope = {});

} // namespace tabwick
