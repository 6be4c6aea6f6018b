#include "cellwrite.h"

#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <utility>

namespace tabwick {

namespace {

// Doing and undoing are the same swap: the cell takes the text the command
// holds, and the command keeps the cell's text from before.
class EditCellCommand final : public TableCommand
{
public:
    EditCellCommand(TableHistory &history, int column, int row, const QByteArray &text)
        : TableCommand(history, QStringLiteral("Edit Cell"))
        , m_cell { column, row }
        , m_other(text)
    {
    }
    TableCommand *takeOver() override { return new EditCellCommand(std::move(*this)); }
    TableStep nextStep(bool) const override
    {
        return { TableStep::Kind::EditCell, m_cell.column, m_cell.row, 0, m_other, {}, {} };
    }

protected:
    CellPosition forward() override { return swap(); }
    CellPosition backward() override { return swap(); }
    qsizetype heldBytes() const override { return m_other.size(); }

private:
    CellPosition swap()
    {
        QByteArray previous = editor().table().cell(m_cell.column, m_cell.row).toByteArray();
        editor().setCell(m_cell.column, m_cell.row, m_other);
        m_other = std::move(previous);
        return m_cell;
    }

    CellPosition m_cell;
    QByteArray m_other;
};

} // namespace

void writeCell(TableHistory &history, int column, int row, const QByteArray &text)
{
    if (history.editor().table().cell(column, row) == text)
        return;
    history.push(new EditCellCommand(history, column, row, text));
}

} // namespace tabwick
