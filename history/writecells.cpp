#include "writecells.h"

#include "cellswap.h"
#include "tablecommand.h"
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
        appendCells(step, m_changes);
        return step;
    }

protected:
    CellPosition forward() override { return swap(); }
    CellPosition backward() override { return swap(); }
    qsizetype heldBytes() const override { return m_changes.heldBytes(); }

private:
    CellPosition swap()
    {
        m_changes = swapCells(editor(), m_changes, m_changes.count());
        return m_changes.cell(0);
    }

    CellChanges m_changes;
    TableStep::Kind m_kind;
};

} // namespace

void writeCells(
    TableHistory &history, const QString &name, CellChanges changes, TableStep::Kind kind)
{
    if (!changes.isEmpty())
        history.push(new WriteCellsCommand(history, name, std::move(changes), kind));
}

} // namespace tabwick
