#include "replacecells.h"

#include "cellchanges.h"
#include "cellwrite.h"
#include "editline.h"
#include "findtexts.h"
#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <optional>
#include <utility>

namespace tabwick {

namespace {

// Doing and undoing are the same swap: each cell takes the bytes the command
// holds for it, and the command keeps the bytes the cell had.
class WriteCellsCommand final : public TableCommand
{
public:
    WriteCellsCommand(
        TableHistory &history, const QString &text, CellChanges changes, TableStep::Kind kind)
        : TableCommand(history, text)
        , m_changes(std::move(changes))
        , m_kind(kind)
    {
    }
    TableCommand *takeOver() override { return new WriteCellsCommand(std::move(*this)); }
    TableStep nextStep(bool) const override
    {
        const CellPosition first = m_changes.cell(0);
        TableStep step { m_kind, first.column, first.row, 0, {}, {}, {} };
        for (int i = 0; i < m_changes.count(); ++i) {
            step.bytes += m_changes.text(i);
            step.ends.push_back(quint32(step.bytes.size()));
            step.cells.push_back(m_changes.cell(i));
        }
        return step;
    }

protected:
    CellPosition forward() override { return swap(); }
    CellPosition backward() override { return swap(); }
    qsizetype heldBytes() const override { return m_changes.heldBytes(); }

private:
    CellPosition swap()
    {
        const CellTable &table = editor().table();
        CellChanges previous;
        qsizetype bytes = 0;
        for (int i = 0; i < m_changes.count(); ++i)
            bytes += table.cell(m_changes.cell(i).column, m_changes.cell(i).row).size();
        previous.reserve(m_changes.count(), bytes);
        for (int i = 0; i < m_changes.count(); ++i) {
            const CellPosition cell = m_changes.cell(i);
            previous.add(cell, table.cell(cell.column, cell.row));
        }
        // All the cells or none: a write that fails leaves the table as it was.
        editor().setCells(m_changes.count(), [this](int i) {
            return CellTable::CellWrite { m_changes.cell(i), m_changes.text(i) };
        });
        m_changes = std::move(previous);
        return m_changes.cell(0);
    }

    CellChanges m_changes;
    TableStep::Kind m_kind;
};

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

void writeCells(
    TableHistory &history, const QString &name, CellChanges changes, TableStep::Kind kind)
{
    if (!changes.isEmpty())
        history.push(new WriteCellsCommand(history, name, std::move(changes), kind));
}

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
