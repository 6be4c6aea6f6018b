#include "replacecells.h"

#include "findtexts.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "writecells.h"

#include <utility>

namespace tabwick {

namespace {

ReplaceOutcome push(TableHistory &history, const QString &name, CellChanges changes)
{
    const int cells = changes.count();
    writeCells(history, name, std::move(changes));
    return { cells, std::nullopt };
}

} // namespace

ReplaceOutcome replaceAll(
    TableHistory &history, const CellMatcher &matcher, QStringView replacement, FindScope scope)
{
    const CellMatcher::Replacement with = matcher.prepareReplacement(replacement);
    if (with.unencodable)
        return { 0, with.unencodable };
    CellChanges changes = replacementsIn(history.editor().table(), matcher, with, scope);
    const QString name = FindTexts::replaceAllStep(changes.count());
    return push(history, name, std::move(changes));
}

ReplaceOutcome replaceInCell(
    TableHistory &history, const CellMatcher &matcher, QStringView replacement, CellPosition cell)
{
    const CellMatcher::Replacement with = matcher.prepareReplacement(replacement);
    if (with.unencodable)
        return { 0, with.unencodable };
    const QByteArrayView text = history.editor().table().cell(cell.column, cell.row);
    CellChanges changes;
    if (matcher.matches(text)) {
        const QByteArray replaced = matcher.replaced(text, with);
        if (replaced != text)
            changes.add(cell, replaced);
    }
    return push(history, FindTexts::ReplaceStep.toString(), std::move(changes));
}

} // namespace tabwick
