#pragma once

#include "cellposition.h"
#include "tablestep.h"

#include <QUndoCommand>

namespace tabwick {

class TableEditor;
class TableHistory;

// One change to the table as the history keeps it. The first redo() is the
// command itself and leaves the controls around the grid alone, as every
// command does; each later undo() or redo() selects the cell it touched, so
// the controls show what came back. Nothing is told of the moves a change
// makes on its way.
class TableCommand : public QUndoCommand
{
public:
    ~TableCommand() override;

    void redo() final;
    void undo() final;

    // A command in this one's state that takes over what it holds, for a
    // history that rebuilds its stack and then deletes this one.
    virtual TableCommand *takeOver() = 0;

    // The change this command's next redo() (forward) or undo() makes, as a
    // step of its own.
    virtual TableStep nextStep(bool forward) const = 0;

protected:
    TableCommand(TableHistory &history, const QString &text);
    TableCommand(TableCommand &&other);

    TableEditor &editor() const;

    // Each makes its change and returns the cell to select afterwards.
    virtual CellPosition forward() = 0;
    virtual CellPosition backward() = 0;
    // The bytes the command keeps so that it can go the other way.
    virtual qsizetype heldBytes() const { return 0; }

private:
    friend class TableHistory;

    void apply(bool forward);

    TableHistory &m_history;
    qsizetype m_accountedBytes = 0;
    bool m_done = false;
};

} // namespace tabwick
