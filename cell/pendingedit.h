#pragma once

#include "editline.h"
#include "referencefiles.h"

#include <QByteArrayView>
#include <QString>

namespace tabwick {

class TableHistory;

// The line editor that shows the current cell's text and takes the user's.
class EditLineView
{
public:
    virtual ~EditLineView() = default;
    virtual QString text() const = 0;
    // Changed by the user, or given an entry, since it last showed a cell.
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    virtual bool isReadOnly() const = 0;
    // Shows a cell's text; a cut one is read-only.
    virtual void show(const EditLineText &shown) = 0;
};

// Text typed into the edit line, or an entry added there, and not yet
// written into its cell, which is the current cell of the history's table.
class PendingEdit
{
public:
    PendingEdit(TableHistory &history, EditLineView &line);

    // The line holds the user's text for the cell, not the cell's own.
    bool holds() const;
    // What the line holds must be written before the current cell changes
    // or a command reads or changes the table; without a cell there is
    // nowhere to write it, and nothing to keep it for.
    bool mustBeWritten() const;

    // Shows a cell's bytes as the cell's own text.
    void showCell(QByteArrayView cell);
    // Adds the entry `selected` of the current column's reference list as
    // the user's text, not yet written: it goes into the cell with the next
    // move. False when there is no current cell or no such entry.
    bool addEntry(int selected, const ReferenceLists &lists);
    // Begins the cell's new text with what the user typed in the grid.
    // False when the line shows no cell, or a cut one, to write it into.
    bool canStartTyping() const;
    void startTyping(const QString &typed);
    // Shows a cell's bytes unless the line holds the user's text.
    void showUnlessHeld(QByteArrayView cell);
    // Gives up the user's text: the line shows the current cell's again.
    void giveUp();

    // What writing the line into the current cell did.
    struct Written
    {
        bool written = false;
        // Why the text was refused, for a message box; the cell keeps its
        // bytes and the line its text, to be put right.
        QString refusal;
    };
    // Writes the line into the current cell as one step; nothing without a
    // current cell or from a line showing a cut cell.
    Written write();

private:
    TableHistory &m_history;
    EditLineView &m_line;
};

} // namespace tabwick
