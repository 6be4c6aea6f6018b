#include "replacecells.h"

#include "cellchanges.h"
#include "findtexts.h"
#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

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
            editor().setCell(cell.column, cell.row, m_changes.text(i));
        }
        m_changes = std::move(previous);
        return m_changes.cell(0);
    }

    CellChanges m_changes;
    TableStep::Kind m_kind;
};

ReplaceOutcome push(TableHistory &history, const QString &name, CellChanges changes)
{
    const int cells = changes.count();
    writeCells(history, name, std::move(changes));
    return { cells, std::nullopt };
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
