/*
 * Keeps the user's unwritten text apart from the cell's own and writes it on demand. The view's
 * modified flag is what tells the two apart: addEntry and startTyping set it after showing their
 * text, and write clears it.
 */
#include "pendingedit.h"

#include "elementpicker.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "typedcell.h"

namespace tabwick {

PendingEdit::PendingEdit(TableHistory &history, EditLineView &line)
    : m_history(history)
    , m_line(line)
{
}

bool PendingEdit::holds() const
{
    return m_line.isModified() && !m_line.isReadOnly();
}

bool PendingEdit::mustBeWritten() const
{
    return holds() && m_history.editor().currentCell();
}

void PendingEdit::showCell(QByteArrayView cell)
{
    m_line.show(editLineText(cell, m_history.editor().table().encoding()));
}

bool PendingEdit::addEntry(int selected, const ReferenceLists &lists)
{
    const TableEditor &editor = m_history.editor();
    const std::optional<CellPosition> cell = editor.currentCell();
    if (!cell)
        return false;
    // Built from the table's stored bytes, not from what the line shows at the moment.
    const std::optional<QByteArray> entry
        = pickedText(editor.table(), cell->column, cell->row, selected, lists);
    if (!entry)
        return false;
    showCell(*entry);
    m_line.setModified(true);
    return true;
}

bool PendingEdit::canStartTyping() const
{
    return m_history.editor().currentCell() && !m_line.isReadOnly();
}

void PendingEdit::startTyping(const QString &typed)
{
    // Marked complete because a cut text would make the line read-only.
    m_line.show({ typed, true });
    m_line.setModified(true);
}

void PendingEdit::showUnlessHeld(QByteArrayView cell)
{
    if (!holds())
        showCell(cell);
}

void PendingEdit::giveUp()
{
    const TableEditor &editor = m_history.editor();
    if (const std::optional<CellPosition> cell = editor.currentCell())
        showCell(editor.table().cell(cell->column, cell->row));
}

PendingEdit::Written PendingEdit::write()
{
    const std::optional<CellPosition> cell = m_history.editor().currentCell();
    if (!cell || m_line.isReadOnly())
        return {};
    // Written, it is the cell's text, in double quotes when it needed them:
    // the step's change shows it again.
    m_line.setModified(false);
    // The flag has to be clear by now: while holds() is true, showUnlessHeld ignores the cell's
    // new bytes.
    const TypedCellOutcome outcome = writeTypedCell(m_history, *cell, m_line.text());
    if (!outcome.refusal.isEmpty()) {
        // The refused text is pending again, so holds() reports it.
        m_line.setModified(true);
        return { false, outcome.refusal };
    }
    // Also reported when the text equalled the cell's bytes and no step was added.
    return { true, {} };
}

} // namespace tabwick
