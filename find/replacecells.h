#pragma once

#include "cellmatcher.h"
#include "cellposition.h"
#include "tablefind.h"

#include <QStringView>

#include <optional>

namespace tabwick {

class TableHistory;

// What a replacement did: how many cells it changed, or the character of the
// replacement that the document's encoding cannot hold, when it changed nothing.
struct ReplaceOutcome
{
    int cells = 0;
    std::optional<char32_t> unencodable;
};

// Replaces the matches in every matching cell of the scope as one step of
// the history, "Replace All (N cells)", which holds only the cells it changed.
// A cell whose bytes stay as they were is no change; no change adds no step.
ReplaceOutcome replaceAll(TableHistory &history, const CellMatcher &matcher,
    QStringView replacement, FindScope scope = {});

// Replaces the matches in one cell as one step, "Replace".
ReplaceOutcome replaceInCell(
    TableHistory &history, const CellMatcher &matcher, QStringView replacement, CellPosition cell);

} // namespace tabwick
