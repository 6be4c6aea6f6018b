#include "tablecommand.h"

#include "tableeditor.h"
#include "tablehistory.h"

#include <functional>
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
    apply(&TableCommand::forward);
}

void TableCommand::undo()
{
    apply(&TableCommand::backward);
}

void TableCommand::apply(CellPosition (TableCommand::*change)())
{
    // A history that rebuilds its stack moves steps that are done already.
    if (m_history.isRebuilding())
        return;
    CellPosition touched {};
    const auto run = [&] { touched = (this->*change)(); };
    // By reference: the std::function then holds no copy on the heap.
    editor().runQuietly(std::cref(run));
    if (m_done)
        editor().showCell(touched);
    m_done = true;
    m_history.account(m_accountedBytes, heldBytes());
}

} // namespace tabwick
