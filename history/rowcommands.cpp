#include "rowcommands.h"

#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QStringBuilder>

#include <charconv>
#include <iterator>
#include <utility>

namespace tabwick {

using namespace Qt::StringLiterals;

namespace {

// Every step is named as it is made, so the name takes one allocation.
QString rowStepText(QLatin1StringView verb, int row)
{
    char number[12];
    const char *end = std::to_chars(std::begin(number), std::end(number), row).ptr;
    return verb % " Row "_L1 % QLatin1StringView(number, end);
}

// Insert and Delete are each other's inverse: one puts a row in at its
// index, the other takes it out, keeping its cells and whether the header
// row was fixed before it went.
class RowCommand : public TableCommand
{
protected:
    RowCommand(TableHistory &history, QLatin1StringView verb, int column, int row)
        : TableCommand(history, rowStepText(verb, row))
        , m_column(column)
        , m_row(row)
    {
    }

    RowCommand(TableHistory &history, QLatin1StringView verb, int column, int row,
        CellTable::RowCells cells, int fixedRows)
        : RowCommand(history, verb, column, row)
    {
        m_cells = std::move(cells);
        m_fixedRows = fixedRows;
    }

    CellPosition putRow()
    {
        // A row never goes above the fixed rows; it is taken back from where it went.
        m_row = editor().table().insertionIndex(m_row);
        m_fixedBeforePut = editor().table().fixedRows();
        editor().insertRow(m_row, m_cells);
        editor().setFixedRows(m_fixedRows);
        m_cells = {};
        return { m_column, m_row };
    }

    // Takes out the row putRow() put in, with the header fixed as before it.
    CellPosition takeRowBack()
    {
        const CellPosition at = takeRow();
        editor().setFixedRows(m_fixedBeforePut);
        return at;
    }

    CellPosition takeRow()
    {
        m_cells = editor().table().rowCells(m_row);
        m_fixedRows = editor().table().fixedRows();
        editor().removeRow(m_row);
        return { m_column, m_row };
    }

    qsizetype heldBytes() const override
    {
        return m_cells.bytes.size() + qsizetype(m_cells.ends.size() * sizeof(quint32));
    }

    // Putting the row in: an empty one that leaves the header as it is, is
    // what Insert does.
    TableStep putStep() const
    {
        if (m_cells.ends.empty() && m_fixedRows == editor().table().fixedRows())
            return { TableStep::Kind::Insert, m_column, m_row, 0, {}, {}, {} };
        return { TableStep::Kind::PutRow, m_column, m_row, m_fixedRows, m_cells.bytes, m_cells.ends,
            {} };
    }
    TableStep takeStep() const
    {
        return { TableStep::Kind::Delete, m_column, m_row, 0, {}, {}, {} };
    }

private:
    int m_column;
    int m_row;
    CellTable::RowCells m_cells;
    int m_fixedRows = editor().table().fixedRows();
    int m_fixedBeforePut = 0;
};

class InsertRowCommand final : public RowCommand
{
public:
    InsertRowCommand(TableHistory &history, int column, int row)
        : RowCommand(history, "Insert"_L1, column, row)
    {
    }
    InsertRowCommand(
        TableHistory &history, CellPosition at, CellTable::RowCells cells, int fixedRows)
        : RowCommand(history, "Insert"_L1, at.column, at.row, std::move(cells), fixedRows)
    {
    }
    TableCommand *takeOver() override { return new InsertRowCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override { return forward ? putStep() : takeStep(); }

protected:
    CellPosition forward() override { return putRow(); }
    CellPosition backward() override { return takeRowBack(); }
};

class DeleteRowCommand final : public RowCommand
{
public:
    DeleteRowCommand(TableHistory &history, int column, int row)
        : RowCommand(history, "Delete"_L1, column, row)
    {
    }
    TableCommand *takeOver() override { return new DeleteRowCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override { return forward ? takeStep() : putStep(); }

protected:
    // The next shown row becomes current, first time and redone alike: a
    // filter's hidden row stays hidden.
    CellPosition forward() override
    {
        const CellPosition at = takeRow();
        return { at.column, editor().shownRows().nearestShown(at.row) };
    }
    CellPosition backward() override { return putRow(); }
};

// The copy goes to the end of the table and becomes current at column 0;
// going back drops the last row, so the command keeps no bytes.
class DuplicateRowCommand final : public TableCommand
{
public:
    DuplicateRowCommand(TableHistory &history, int column, int row)
        : TableCommand(history, rowStepText("Duplicate"_L1, row))
        , m_column(column)
        , m_row(row)
        , m_copy(editor().table().rowCount())
    {
    }
    TableCommand *takeOver() override { return new DuplicateRowCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override
    {
        if (forward)
            return { TableStep::Kind::Duplicate, m_column, m_row, 0, {}, {}, {} };
        return { TableStep::Kind::Delete, 0, m_copy, 0, {}, {}, {} };
    }

protected:
    CellPosition forward() override
    {
        editor().appendCopyOfRow(m_row);
        editor().moveCurrentCell({ 0, m_copy });
        return { 0, m_copy };
    }

    CellPosition backward() override
    {
        editor().removeRow(m_copy);
        return { m_column, m_row };
    }

private:
    int m_column;
    int m_row;
    int m_copy;
};

} // namespace

void duplicateRow(TableHistory &history, std::optional<CellPosition> current)
{
    if (current)
        history.push(new DuplicateRowCommand(history, current->column, current->row));
    history.showUnsavedChanges();
}

void insertRow(TableHistory &history, std::optional<CellPosition> current)
{
    // Without rows there is no current row: the table gets its first one.
    const CellPosition at
        = current.value_or(CellPosition { 0, history.editor().table().rowCount() });
    history.push(new InsertRowCommand(history, at.column, at.row));
    history.showUnsavedChanges();
}

void deleteRow(TableHistory &history, std::optional<CellPosition> current)
{
    if (current)
        history.push(new DeleteRowCommand(history, current->column, current->row));
    history.showUnsavedChanges();
}

void putRow(TableHistory &history, CellPosition at, CellTable::RowCells cells, int fixedRows)
{
    history.push(new InsertRowCommand(history, at, std::move(cells), fixedRows));
    history.showUnsavedChanges();
}

} // namespace tabwick
