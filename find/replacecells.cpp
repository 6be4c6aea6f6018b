#include "replacecells.h"

#include "cellchanges.h"
#include "typedcell.h"
#include "editline.h"
#include "findtexts.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "writecells.h"

#include <optional>
#include <utility>

namespace tabwick {

namespace {

// Quotes each new text for reading (quoteForReading); a text that comes out
// as the bytes its cell holds is no change. Or, with `changes` as they were,
// the message that names the first cell whose text cannot be quoted so.
QString quoteReplacements(const CellTable &table, CellChanges &changes)
{
    std::optional<int> firstWrapped;
    for (int i = 0; i < changes.count(); ++i) {
        const CellQuoting quoting = cellQuoting(changes.text(i));
        if (isRefused(quoting))
            return unreadableMessage(table, changes.cell(i), quoting);
        if (quoting == CellQuoting::Wrapped && !firstWrapped)
            firstWrapped = i;
    }
    if (!firstWrapped)
        return {};
    CellChanges quoted;
    for (int i = 0; i < changes.count(); ++i) {
        const CellPosition cell = changes.cell(i);
        if (i < *firstWrapped) {
            quoted.add(cell, changes.text(i));
            continue;
        }
        QByteArray text = changes.text(i).toByteArray();
        quoteForReading(text);
        if (text != table.cell(cell.column, cell.row))
            quoted.add(cell, text);
    }
    changes = std::move(quoted);
    return {};
}

ReplaceOutcome push(TableHistory &history, CellChanges changes, QString (*stepName)(int cells))
{
    const CellTable &table = history.editor().table();
    if (QString refusal = quoteReplacements(table, changes); !refusal.isEmpty())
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
