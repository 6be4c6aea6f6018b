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
    if (QString refusal = quoteCellsToReadBack(table, changes); !refusal.isEmpty())
        return { 0, std::move(refusal) };
    const int cells = changes.count();
    writeCells(history, stepName(cells), std::move(changes));
    return { cells, QString() };
}

QString unencodableReplacement(const TableHistory &history, char32_t character)
{
    return unencodableMessage(character, history.editor().table().encoding());
}

} // namespace

ReplaceOutcome replaceAll(
    TableHistory &history, const CellMatcher &matcher, QStringView replacement, FindScope scope)
{
    const CellMatcher::Replacement with = matcher.prepareReplacement(replacement);
    if (with.unencodable)
        return { 0, unencodableReplacement(history, *with.unencodable) };
    return push(history, replacementsIn(history.editor().table(), matcher, with, scope),
        [](int cells) { return FindTexts::replaceAllStep(cells); });
}

ReplaceOutcome replaceInCell(
    TableHistory &history, const CellMatcher &matcher, QStringView replacement, CellPosition cell)
{
    const CellMatcher::Replacement with = matcher.prepareReplacement(replacement);
    if (with.unencodable)
        return { 0, unencodableReplacement(history, *with.unencodable) };
    const QByteArrayView text = history.editor().table().cell(cell.column, cell.row);
    CellChanges changes;
    if (matcher.matches(text)) {
        const QByteArray replaced = matcher.replaced(text, with);
        if (replaced != text)
            changes.add(cell, replaced);
    }
    return push(history, std::move(changes), [](int) { return FindTexts::ReplaceStep.toString(); });
}

} // namespace tabwick
