#include "writecells.h"

#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <utility>
#include <vector>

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
        // Each cell is found once: finding one in a row read from the file
        // splits the row up to it.
        std::vector<QByteArrayView> present(size_t(m_changes.count()));
        qsizetype bytes = 0;
        for (int i = 0; i < m_changes.count(); ++i) {
            present[size_t(i)] = table.cell(m_changes.cell(i).column, m_changes.cell(i).row);
            bytes += present[size_t(i)].size();
        }
        CellChanges previous;
        previous.reserve(m_changes.count(), bytes);
        for (int i = 0; i < m_changes.count(); ++i)
            previous.add(m_changes.cell(i), present[size_t(i)]);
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

} // namespace

void writeCells(
    TableHistory &history, const QString &name, CellChanges changes, TableStep::Kind kind)
{
    if (!changes.isEmpty())
        history.push(new WriteCellsCommand(history, name, std::move(changes), kind));
}

} // namespace tabwick
