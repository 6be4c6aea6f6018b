#include "takecells.h"

#include "cellswap.h"
#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <algorithm>
#include <utility>

namespace tabwick {

namespace {

// Doing and undoing are the same swap: the table takes the row count and
// the cells the command holds, and the command keeps what the table had,
// the cells of the rows cut off included. Taken fields go in before the
// cells are written, whose places count them, and come out after.
class TakeCellsCommand final : public TableCommand
{
public:
    TakeCellsCommand(TableHistory &history, const QString &text, int rows, CellChanges changes,
        std::vector<TakenField> fields, bool fieldsIn)
        : TableCommand(history, text)
        , m_rows(rows)
        , m_changes(std::move(changes))
        , m_fields(std::move(fields))
        , m_fieldsIn(fieldsIn)
    {
    }
    TableCommand *takeOver() override { return new TakeCellsCommand(std::move(*this)); }
    TableStep nextStep(bool) const override
    {
        const int fields = int(m_fields.size());
        TableStep step { TableStep::Kind::TakeCells, 0, m_rows, m_fieldsIn ? -fields : fields, {},
            {}, {} };
        for (const TakenField &field : m_fields) {
            const qsizetype offset = step.bytes.size();
            step.cells.push_back({ field.column, m_fieldsIn ? 0 : int(field.cells.ends.size()) });
            if (m_fieldsIn)
                continue;
            step.bytes += field.cells.bytes;
            for (const quint32 end : field.cells.ends)
                step.ends.push_back(quint32(offset + end));
        }
        appendCells(step, m_changes);
        if (!step.cells.empty())
            step.column = step.cells.front().column;
        return step;
    }

protected:
    CellPosition forward() override { return move(); }
    CellPosition backward() override { return move(); }
    qsizetype heldBytes() const override
    {
        qsizetype bytes = m_changes.heldBytes();
        for (const TakenField &field : m_fields)
            bytes += field.cells.bytes.size()
                + qsizetype(field.cells.ends.size() * sizeof(quint32));
        return bytes;
    }

private:
    CellPosition move()
    {
        CellPosition touched { 0, std::max(m_rows - 1, 0) };
        if (!m_changes.isEmpty())
            touched = m_changes.cell(0);
        else if (!m_fields.empty())
            touched = { m_fields.front().column, 0 };
        if (m_fieldsIn) {
            swap();
            try {
                takeFieldsOut();
            } catch (...) {
                swap();
                throw;
            }
        } else {
            putFieldsIn();
            try {
                swap();
            } catch (...) {
                takeFieldsOut();
                throw;
            }
        }
        return touched;
    }

    // All the fields or none, as the columns go in or out in one change.
    void putFieldsIn()
    {
        if (!m_fields.empty())
            editor().insertColumns(m_fields);
        for (TakenField &field : m_fields)
            field.cells = {};
        m_fieldsIn = true;
    }
    void takeFieldsOut()
    {
        std::vector<CellTable::ColumnCells> cells;
        std::vector<int> columns;
        cells.reserve(m_fields.size());
        for (const TakenField &field : m_fields) {
            cells.push_back(editor().table().columnCells(field.column));
            columns.push_back(field.column);
        }
        if (!columns.empty())
            editor().removeColumns(columns);
        for (size_t i = 0; i < m_fields.size(); ++i)
            m_fields[i].cells = std::move(cells[i]);
        m_fieldsIn = false;
    }

    void swap()
    {
        const int rowsNow = editor().table().rowCount();
        const int kept = std::min(rowsNow, m_rows);
        int inKeptRows = 0;
        while (inKeptRows < m_changes.count() && m_changes.cell(inKeptRows).row < kept)
            ++inKeptRows;
        CellChanges previous = swapCells(editor(), m_changes, inKeptRows);
        try {
            addRowsCutOff(previous);
            int next = inKeptRows;
            for (int row = rowsNow; row < m_rows; ++row)
                editor().insertRow(row, newRow(row, next));
        } catch (...) {
            while (editor().table().rowCount() > rowsNow)
                editor().removeRow(editor().table().rowCount() - 1);
            swapCells(editor(), previous, inKeptRows);
            throw;
        }
        for (int row = rowsNow - 1; row >= m_rows; --row)
            editor().removeRow(row);
        m_rows = rowsNow;
        m_changes = std::move(previous);
    }

    // Adds to `held` the whole of each row the swap cuts off (its name
    // always, so that the row comes back however empty it is).
    void addRowsCutOff(CellChanges &held) const
    {
        const CellTable &table = editor().table();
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
    // In order of their columns.
    std::vector<TakenField> m_fields;
    // Whether the fields stand in the table, so that the next move takes them out.
    bool m_fieldsIn;
};

void pushTake(TableHistory &history, const QString &name, int rows, CellChanges changes,
    std::vector<TakenField> fields, bool fieldsIn)
{
    if (changes.isEmpty() && fields.empty() && rows == history.editor().table().rowCount())
        return;
    history.push(new TakeCellsCommand(
        history, name, rows, std::move(changes), std::move(fields), fieldsIn));
}

} // namespace

void takeCells(TableHistory &history, const QString &name, int rows, CellChanges changes,
    std::vector<TakenField> fields)
{
    pushTake(history, name, rows, std::move(changes), std::move(fields), false);
}

void takeCellsDroppingFields(TableHistory &history, const QString &name, int rows,
    CellChanges changes, const std::vector<int> &fieldColumns)
{
    std::vector<TakenField> fields;
    fields.reserve(fieldColumns.size());
    for (const int column : fieldColumns)
        fields.push_back({ column, {} });
    pushTake(history, name, rows, std::move(changes), std::move(fields), true);
}

} // namespace tabwick
