#pragma once

#include "cellchanges.h"
#include "cellmatcher.h"
#include "cellposition.h"
#include "workprogress.h"

#include <optional>
#include <vector>

namespace tabwick {

class CellTable;
class ShownRows;

enum class FindDirection { Next, Previous };

// Rows below the fixed rows, in every column or only in `column`. The fixed
// header row is looked at only with `fixedRowsToo`: the current cell cannot
// be there, but the search box finds field names as well. The search box
// also finds the cell it starts from, before any other: `startCellFirst`.
// With `shownRows`, only the rows it shows below the fixed rows.
// Columns a view hides (true by index) are never looked at: no search
// lands on or changes a cell the user cannot see.
struct FindScope
{
    std::optional<int> column;
    const ShownRows *shownRows = nullptr;
    bool fixedRowsToo = false;
    bool startCellFirst = false;
    std::vector<bool> hiddenColumns {};
};

// Passes a run's progress on to `shown` (none: nothing is shown and the run
// never stops), remembering whether it was told to stop.
class StoppableRun final : public WorkProgress
{
public:
    explicit StoppableRun(WorkProgress *shown)
        : m_shown(shown)
    {
    }
    bool keepGoing(qint64 done, qint64 total) override
    {
        m_stopped = m_stopped || (m_shown && !m_shown->keepGoing(done, total));
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    WorkProgress *m_shown;
    bool m_stopped = false;
};

// Each scan below tells `progress` how many of the rows it has looked at,
// from the thread that called it, and gives up when told to stop: it then
// returns what it found so far. Cells the matcher's expression gave up on
// are counted in the matcher (for findMatch(), those before the match).

// The first matching cell after (Next) or before (Previous) `from` in table
// order, rows down and columns left to right, wrapping round the table;
// `from` itself only with `startCellFirst`, and then first of all. On large
// tables a second thread takes half the rows.
std::optional<CellPosition> findMatch(const CellTable &table, const CellMatcher &matcher,
    CellPosition from, FindDirection direction, FindScope scope = {},
    WorkProgress *progress = nullptr);

// Every matching cell, in table order.
std::vector<CellPosition> findAllMatches(const CellTable &table, const CellMatcher &matcher,
    FindScope scope = {}, WorkProgress *progress = nullptr);

// The matching cells whose bytes a replacement changes, with their new bytes,
// in table order.
CellChanges replacementsIn(const CellTable &table, const CellMatcher &matcher,
    const CellMatcher::Replacement &replacement, FindScope scope = {},
    WorkProgress *progress = nullptr);

} // namespace tabwick
