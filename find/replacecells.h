#pragma once

#include "cellmatcher.h"
#include "cellposition.h"
#include "tablefind.h"
#include "workprogress.h"

#include <QString>
#include <QStringView>

namespace tabwick {

class TableHistory;

// What a replacement did: how many cells it changed, or why it changed
// nothing, for a message box: a character of the replacement that the
// document's encoding cannot hold, or the first cell whose new text would not
// read back as itself, or a cell the expression was too complex for. `stopped`
// when the progress stopped it: nothing changed.
struct ReplaceOutcome
{
    int cells = 0;
    QString refusal;
    bool stopped = false;
};

// Replaces the matches in every matching cell of the scope as one step of
// the history, "Replace All (N cells)", which holds only the cells it changed.
// A new text is wrapped in double quotes where only that makes it read back
// as itself (quoteForReading); when one cannot, no cell changes. A cell whose
// bytes stay as they were is no change; no change adds no step. A cell the
// expression was too complex for changes nothing at all.
ReplaceOutcome replaceAll(TableHistory &history, const CellMatcher &matcher,
    QStringView replacement, FindScope scope = {}, WorkProgress *progress = nullptr);

// Replaces the matches in one cell as one step, "Replace", by the same rules.
ReplaceOutcome replaceInCell(
    TableHistory &history, const CellMatcher &matcher, QStringView replacement, CellPosition cell);

} // namespace tabwick
