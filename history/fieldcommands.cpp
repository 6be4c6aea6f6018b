#include "fieldcommands.h"

#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "textcodec.h"
#include "writecells.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tabwick {

namespace {

QString fieldName(const CellTable &table, QByteArrayView name)
{
    return previewText(name, table.encoding());
}

// Insert Field and Delete Field are each other's inverse: one puts the
// column in with the cells it holds, the other takes them out.
class ColumnCommand : public TableCommand
{
protected:
    ColumnCommand(TableHistory &history, const QString &text, int column, int row,
        CellTable::ColumnCells &&cells)
        : TableCommand(history, text)
        , m_column(column)
        , m_row(row)
        , m_cells(std::move(cells))
    {
    }

    CellPosition putColumn()
    {
        editor().insertColumn(m_column, m_cells);
        m_cells = {};
        editor().moveCurrentCell({ m_column, m_row });
        return { m_column, m_row };
    }

    // Takes the column out and makes `current` current, or the field now
    // at the column's place when there is none.
    CellPosition takeColumn(std::optional<CellPosition> current = std::nullopt)
    {
        m_cells = editor().table().columnCells(m_column);
        editor().removeColumn(m_column);
        const CellPosition next = current.value_or(
            CellPosition { std::min(m_column, editor().table().columnCount() - 1), m_row });
        editor().moveCurrentCell(next);
        return next;
    }

    int column() const { return m_column; }
    int row() const { return m_row; }

    qsizetype heldBytes() const override
    {
        return m_cells.bytes.size() + qsizetype(m_cells.ends.size() * sizeof(quint32));
    }

    TableStep putStep() const
    {
        return { TableStep::Kind::InsertColumn, m_column, m_row, 0, m_cells.bytes, m_cells.ends,
            {} };
    }
    TableStep takeStep() const
    {
        return { TableStep::Kind::DeleteColumn, m_column, m_row, 0, {}, {}, {} };
    }

private:
    int m_column;
    int m_row;
    CellTable::ColumnCells m_cells;
};

class InsertColumnCommand final : public ColumnCommand
{
public:
    InsertColumnCommand(TableHistory &history, int at, CellTable::ColumnCells cells, int row)
        : ColumnCommand(history,
            QStringLiteral("Insert Field ") + fieldName(history.editor().table(), cells.cell(0)),
            at, row, std::move(cells))
    {
    }
    TableCommand *takeOver() override { return new InsertColumnCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override { return forward ? putStep() : takeStep(); }

protected:
    CellPosition forward() override { return putColumn(); }
    // The field goes in right of the current one, which is current again.
    CellPosition backward() override
    {
        return takeColumn(CellPosition { std::max(column() - 1, 0), row() });
    }
};

class DeleteColumnCommand final : public ColumnCommand
{
public:
    DeleteColumnCommand(TableHistory &history, int column, int row)
        : ColumnCommand(history,
            QStringLiteral("Delete Field ")
                + fieldName(history.editor().table(), history.editor().table().cell(column, 0)),
            column, row, CellTable::ColumnCells())
    {
    }
    TableCommand *takeOver() override { return new DeleteColumnCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override { return forward ? takeStep() : putStep(); }

protected:
    CellPosition forward() override { return takeColumn(); }
    CellPosition backward() override { return putColumn(); }
};

} // namespace

void insertField(TableHistory &history, int at, CellTable::ColumnCells cells, int row)
{
    at = std::clamp(at, 0, history.editor().table().columnCount());
    history.push(new InsertColumnCommand(history, at, std::move(cells), row));
}

void deleteField(TableHistory &history, int column, int row)
{
    // Column 0 holds the unit names: it stays.
    if (column >= 1 && column < history.editor().table().columnCount())
        history.push(new DeleteColumnCommand(history, column, row));
}

void renameField(TableHistory &history, CellChanges changes)
{
    if (changes.isEmpty())
        return;
    const CellTable &table = history.editor().table();
    const int column = changes.cell(0).column;
    const QByteArrayView oldName = table.cell(column, 0);
    const QByteArrayView newName = changes.cell(0).row == 0 ? changes.text(0) : oldName;
    writeCells(history,
        QStringLiteral("Rename Field %1 to %2")
            .arg(fieldName(table, oldName), fieldName(table, newName)),
        std::move(changes), TableStep::Kind::RenameField);
}

} // namespace tabwick
