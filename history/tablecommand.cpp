#include "tablecommand.h"

#include "tableeditor.h"
#include "tablehistory.h"

#include <functional>
#include <optional>
#include <utility>

namespace tabwick {

TableCommand::TableCommand(TableHistory &history, const QString &text)
    : QUndoCommand(text)
    , m_history(history)
{
}

TableCommand::TableCommand(TableCommand &&other)
    : QUndoCommand(other.text())
    , m_history(other.m_history)
    , m_accountedBytes(std::exchange(other.m_accountedBytes, 0))
    , m_done(other.m_done)
{
}

TableCommand::~TableCommand()
{
    m_history.account(m_accountedBytes, 0);
}

TableEditor &TableCommand::editor() const
{
    return m_history.editor();
}

void TableCommand::redo()
{
    apply(true);
}

void TableCommand::undo()
{
    apply(false);
}

void TableCommand::apply(bool forward)
{
    // A history that rebuilds its stack moves steps that are done already.
    if (m_history.isRebuilding())
        return;
    // Asked before the change, which may let go of what the step needs.
    std::optional<TableStep> change;
    if (m_history.movesObserved())
        change = nextStep(forward);
    CellPosition touched {};
    const auto run = [&] { touched = forward ? this->forward() : backward(); };
    // By reference: the std::function then holds no copy on the heap.
    editor().runQuietly(std::cref(run));
    const TableHistory::Move move = !m_done ? TableHistory::Move::Push
        : forward                           ? TableHistory::Move::Redo
                                            : TableHistory::Move::Undo;
    if (m_done)
        editor().showCell(touched);
    m_done = true;
    m_history.account(m_accountedBytes, heldBytes());
    if (change)
        Q_EMIT m_history.moved(move, *change);
}

} // namespace tabwick
