#include "rowblockcommands.h"

#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <utility>

namespace tabwick {

namespace {

QString rowsStepText(const QString &verb, int count)
{
    return QStringLiteral("%1 %2 Rows").arg(verb).arg(count);
}

// Putting rows in and taking them out are each other's inverse, as for one
// row: the rows go back with their cells and with the header row fixed as
// it was before they went.
class RowBlockCommand : public TableCommand
{
protected:
    RowBlockCommand(TableHistory &history, const QString &verb, CellPosition at, int count,
        CellTable::RowBlock rows, int fixedRows)
        : TableCommand(history, rowsStepText(verb, count))
        , m_at(at)
        , m_count(count)
        , m_rows(std::move(rows))
        , m_fixedRows(fixedRows)
    {
    }

    CellPosition putRows()
    {
        m_at.row = editor().table().insertionIndex(m_at.row);
        m_fixedBeforePut = editor().table().fixedRows();
        editor().insertRows(m_at.row, m_rows);
        editor().setFixedRows(m_fixedRows);
        m_rows = {};
        return m_at;
    }

    CellPosition takeRowsBack()
    {
        const CellPosition at = takeRows();
        editor().setFixedRows(m_fixedBeforePut);
        return at;
    }

    CellPosition takeRows()
    {
        m_rows = editor().table().rowBlock(m_at.row, m_count);
        m_fixedRows = editor().table().fixedRows();
        editor().removeRows(m_at.row, m_count);
        // The shown row now at the first one's place (or the next shown
        // one), the same when redone: a row a filter hides stays hidden.
        const CellPosition next { m_at.column, editor().shownRows().nearestShown(m_at.row) };
        editor().moveCurrentCell(next);
        return next;
    }

    qsizetype heldBytes() const override
    {
        return m_rows.bytes.size() + qsizetype(m_rows.layout.size() * sizeof(quint32));
    }

    TableStep putStep() const
    {
        return { TableStep::Kind::PutRows, m_at.column, m_at.row, m_fixedRows, m_rows.bytes,
            m_rows.layout, {} };
    }
    TableStep takeStep() const
    {
        return { TableStep::Kind::DeleteRows, m_at.column, m_at.row, 0, {}, { quint32(m_count) },
            {} };
    }

private:
    CellPosition m_at;
    int m_count;
    CellTable::RowBlock m_rows;
    int m_fixedRows;
    int m_fixedBeforePut = 0;
};

class PutRowsCommand final : public RowBlockCommand
{
public:
    PutRowsCommand(TableHistory &history, CellPosition at, CellTable::RowBlock rows, int fixedRows)
        : RowBlockCommand(
            history, QStringLiteral("Insert"), at, rows.rowCount, std::move(rows), fixedRows)
    {
    }
    TableCommand *takeOver() override { return new PutRowsCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override { return forward ? putStep() : takeStep(); }

protected:
    CellPosition forward() override { return putRows(); }
    CellPosition backward() override { return takeRowsBack(); }
};

class DeleteRowsCommand final : public RowBlockCommand
{
public:
    DeleteRowsCommand(TableHistory &history, CellPosition first, int count)
        : RowBlockCommand(history, QStringLiteral("Delete"), first, count, {},
            history.editor().table().fixedRows())
    {
    }
    TableCommand *takeOver() override { return new DeleteRowsCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override { return forward ? takeStep() : putStep(); }

protected:
    CellPosition forward() override { return takeRows(); }
    CellPosition backward() override { return putRows(); }
};

// The copies go to the end; going back drops them, so the command keeps no bytes.
class DuplicateRowsCommand final : public TableCommand
{
public:
    DuplicateRowsCommand(TableHistory &history, int first, int count)
        : TableCommand(history, rowsStepText(QStringLiteral("Duplicate"), count))
        , m_first(first)
        , m_count(count)
        , m_copies(editor().table().rowCount())
    {
    }
    TableCommand *takeOver() override { return new DuplicateRowsCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override
    {
        if (forward)
            return { TableStep::Kind::DuplicateRows, 0, m_first, 0, {}, { quint32(m_count) }, {} };
        return { TableStep::Kind::DeleteRows, 0, m_copies, 0, {}, { quint32(m_count) }, {} };
    }

protected:
    CellPosition forward() override
    {
        editor().appendCopiesOfRows(m_first, m_count);
        editor().moveCurrentCell({ 0, m_copies });
        return { 0, m_copies };
    }

    CellPosition backward() override
    {
        editor().removeRows(m_copies, m_count);
        return { 0, m_first };
    }

private:
    int m_first;
    int m_count;
    int m_copies;
};

bool isRowRange(const CellTable &table, int first, int count)
{
    return first >= 0 && count > 0 && first + count <= table.rowCount();
}

} // namespace

void deleteRows(TableHistory &history, int first, int count, int column)
{
    if (isRowRange(history.editor().table(), first, count))
        history.push(new DeleteRowsCommand(history, { column, first }, count));
    history.showUnsavedChanges();
}

void putRows(TableHistory &history, CellPosition at, CellTable::RowBlock rows, int fixedRows)
{
    if (rows.rowCount > 0)
        history.push(new PutRowsCommand(history, at, std::move(rows), fixedRows));
}

void duplicateRows(TableHistory &history, int first, int count)
{
    if (isRowRange(history.editor().table(), first, count))
        history.push(new DuplicateRowsCommand(history, first, count));
    history.showUnsavedChanges();
}

} // namespace tabwick
