#pragma once

#include "tablestep.h"

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QUndoStack>

namespace tabwick {

class TableCommand;
class TableEditor;

// The undo history of the table: every change is a TableCommand pushed here,
// which runs it. The document status follows the history: back at the state
// last read or saved it reads as it did then, anywhere else it reads unsaved.
// When the steps hold more bytes than the budget, the oldest are dropped
// until they hold at most three quarters of it.
class TableHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype DefaultByteBudget = qsizetype(256) * 1024 * 1024;

    enum class Move { Push, Undo, Redo };

    explicit TableHistory(
        TableEditor &editor, qsizetype byteBudget = DefaultByteBudget, QObject *parent = nullptr);
    ~TableHistory() override;

    TableEditor &editor() const { return m_editor; }
    QUndoStack &stack() { return m_stack; }

    // Runs the command, which becomes the newest step.
    void push(TableCommand *command);
    // A row command reads as a change even when it found no row to change.
    void showUnsavedChanges();
    // Tells the document status again, over a message that took its place.
    void showStatus();

    // A new history starts at a table just read, or at a new blank table,
    // which no file holds.
    void startAfterRead();
    void startAfterNew();
    // The current state is the one on disk now.
    void markSaved();

    // True when dropping the table would lose work: it is not at the state
    // last read or saved. A blank table with no step since counts as its own
    // start, though the status reads unsaved there as no file holds it.
    bool holdsUnsavedWork() const { return !m_stack.isClean(); }

    qsizetype heldBytes() const { return m_heldBytes; }
    bool isRebuilding() const { return m_rebuilding; }

Q_SIGNALS:
    // The document status panel's new text.
    void statusChanged(const QString &status);
    // A move of the history once made: a new step, an undo or a redo, with
    // the change it made to the table as a step of its own. Not told while
    // the history rebuilds its stack, which changes no cell.
    void moved(tabwick::TableHistory::Move move, const tabwick::TableStep &change);
    // A new history began at a table just read or a new blank one.
    void started();
    // The table may read differently: a step was made, undone or redone, or
    // a new history began. Told once the change is complete.
    void changed();
    // The table as it stands is the one on disk now.
    void saved();

private:
    friend class TableCommand;

    bool movesObserved() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&TableHistory::moved));
    }
    // Moves a command's count of held bytes to `now`.
    void account(qsizetype &accounted, qsizetype now);
    void dropOldestSteps();
    void clear();

    TableEditor &m_editor;
    const qsizetype m_byteBudget;
    qsizetype m_heldBytes = 0;
    QString m_cleanStatus;
    bool m_rebuilding = false;
    bool m_dropPending = false;
    // Last, so that its commands, which report to m_heldBytes, go first.
    QUndoStack m_stack;
};

} // namespace tabwick
