/*
 * Carries out a replacement as one step of the history. The changes are first collected without
 * touching the table, then push() quotes them where needed and writes them. Each refusal or stop
 * returns before writeCells(), so the table is changed completely or not at all.
 */
#include "replacecells.h"

#include "cellchanges.h"
#include "editline.h"
#include "findtexts.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "typedcell.h"
#include "writecells.h"

#include <utility>

namespace tabwick {

namespace {

ReplaceOutcome push(TableHistory &history, CellChanges changes, QString (*stepName)(int cells))
{
    const CellTable &table = history.editor().table();
    // Quoting may alter the new texts held in changes, so it has to come before the write.
    if (QString refusal = quoteCellsToReadBack(table, changes); !refusal.isEmpty())
        return { 0, std::move(refusal), false };
    // Counted here because changes is moved away by the call that also needs the number for the
    // step's name.
    const int cells = changes.count();
    writeCells(history, stepName(cells), std::move(changes));
    return { cells, QString(), false };
}

QString unencodableReplacement(const TableHistory &history, char32_t character)
{
    return unencodableMessage(character, history.editor().table().encoding());
}

} // namespace

ReplaceOutcome replaceAll(TableHistory &history, const CellMatcher &matcher,
    QStringView replacement, FindScope scope, WorkProgress *progress)
{
    const CellMatcher::Replacement with = matcher.prepareReplacement(replacement);
    if (with.unencodable)
        return { 0, unencodableReplacement(history, *with.unencodable), false };
    // The matcher keeps counting from one call to the next, so only the difference belongs to this
    // run: 5 before and 7 after means 2 cells.
    const qint64 tooComplexBefore = matcher.tooComplexCells();
    StoppableRun run(progress);
    CellChanges changes = replacementsIn(history.editor().table(), matcher, with, scope, &run);
    // A stopped run has covered only part of the scope, so its changes must not reach push().
    if (run.stopped())
        return { 0, QString(), true };
    if (const qint64 tooComplex = matcher.tooComplexCells() - tooComplexBefore)
        return { 0, FindTexts::nothingReplacedTooComplex(tooComplex), false };
    return push(
        history, std::move(changes), [](int cells) { return FindTexts::replaceAllStep(cells); });
}

ReplaceOutcome replaceInCell(
    TableHistory &history, const CellMatcher &matcher, QStringView replacement, CellPosition cell)
{
    const CellMatcher::Replacement with = matcher.prepareReplacement(replacement);
    if (with.unencodable)
        return { 0, unencodableReplacement(history, *with.unencodable), false };
    const QByteArrayView text = history.editor().table().cell(cell.column, cell.row);
    const qint64 tooComplexBefore = matcher.tooComplexCells();
    CellChanges changes;
    // A cell that does not match, or whose bytes come out the same, leaves changes empty, and
    // push() then reports 0 cells.
    if (matcher.matches(text)) {
        const QByteArray replaced = matcher.replaced(text, with);
        if (replaced != text)
            changes.add(cell, replaced);
    }
    // Read after both matcher calls, so that a cell counted in either one refuses the replacement.
    if (const qint64 tooComplex = matcher.tooComplexCells() - tooComplexBefore)
        return { 0, FindTexts::nothingReplacedTooComplex(tooComplex), false };
    return push(history, std::move(changes), [](int) { return FindTexts::ReplaceStep.toString(); });
}

} // namespace tabwick
