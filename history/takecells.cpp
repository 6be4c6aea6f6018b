#include "takecells.h"

#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <algorithm>
#include <utility>

namespace tabwick {

namespace {

// Doing and undoing are the same swap: the table takes the row count and
// the cells the command holds, and the command keeps what the table had,
// the cells of the rows cut off included.
class TakeCellsCommand final : public TableCommand
{
public:
    TakeCellsCommand(TableHistory &history, const QString &text, int rows, CellChanges changes)
        : TableCommand(history, text)
        , m_rows(rows)
        , m_changes(std::move(changes))
    {
    }
    TableCommand *takeOver() override { return new TakeCellsCommand(std::move(*this)); }
    TableStep nextStep(bool) const override
    {
        TableStep step { TableStep::Kind::TakeCells, 0, m_rows, 0, {}, {}, {} };
        if (!m_changes.isEmpty())
            step.column = m_changes.cell(0).column;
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
        const int rowsNow = table.rowCount();
        const int kept = std::min(rowsNow, m_rows);
        int inKeptRows = 0;
        while (inKeptRows < m_changes.count() && m_changes.cell(inKeptRows).row < kept)
            ++inKeptRows;
        CellChanges previous = heldNow(inKeptRows);
        const CellPosition touched
            = m_changes.isEmpty() ? CellPosition { 0, std::max(m_rows - 1, 0) } : m_changes.cell(0);

        // All the cells or none: a write that fails leaves the table as it was.
        editor().setCells(inKeptRows, [this](int i) {
            return CellTable::CellWrite { m_changes.cell(i), m_changes.text(i) };
        });
        try {
            int next = inKeptRows;
            for (int row = rowsNow; row < m_rows; ++row)
                editor().insertRow(row, newRow(row, next));
        } catch (...) {
            while (editor().table().rowCount() > rowsNow)
                editor().removeRow(editor().table().rowCount() - 1);
            editor().setCells(inKeptRows, [&previous](int i) {
                return CellTable::CellWrite { previous.cell(i), previous.text(i) };
            });
            throw;
        }
        for (int row = rowsNow - 1; row >= m_rows; --row)
            editor().removeRow(row);
        m_rows = rowsNow;
        m_changes = std::move(previous);
        return touched;
    }

    // What the table holds now where the swap writes: the first `inKeptRows`
    // cells, and the whole of each row it cuts off (its name always, so that
    // the row comes back however empty it is).
    CellChanges heldNow(int inKeptRows) const
    {
        const CellTable &table = editor().table();
        CellChanges held;
        for (int i = 0; i < inKeptRows; ++i) {
            const CellPosition cell = m_changes.cell(i);
            held.add(cell, table.cell(cell.column, cell.row));
        }
        for (int row = m_rows; row < table.rowCount(); ++row) {
            int column = 0;
            table.findInRow(row, 0, table.columnCount(), [&](QByteArrayView text) {
                if (column == 0 || !text.isEmpty())
                    held.add({ column, row }, text);
                ++column;
                return false;
            });
            if (column == 0)
                held.add({ 0, row }, {});
        }
        return held;
    }

    // The cells of new row `row`, from change `next` on, joined as a row
    // taken out of a table is; `next` moves past them.
    CellTable::RowCells newRow(int row, int &next) const
    {
        CellTable::RowCells cells;
        int column = 0;
        for (; next < m_changes.count() && m_changes.cell(next).row == row; ++next) {
            for (; column <= m_changes.cell(next).column; ++column) {
                if (column > 0)
                    cells.bytes += ',';
                if (column == m_changes.cell(next).column)
                    cells.bytes += m_changes.text(next);
                cells.ends.push_back(quint32(cells.bytes.size()));
            }
        }
        return cells;
    }

    int m_rows;
    CellChanges m_changes;
};

} // namespace

void takeCells(TableHistory &history, const QString &name, int rows, CellChanges changes)
{
    if (changes.isEmpty() && rows == history.editor().table().rowCount())
        return;
    history.push(new TakeCellsCommand(history, name, rows, std::move(changes)));
}

} // namespace tabwick
