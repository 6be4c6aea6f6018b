#pragma once

#include "cellposition.h"
#include "cellquoting.h"

#include <QString>
#include <QStringView>

namespace tabwick {

class CellChanges;
class CellTable;
class TableHistory;

// What became of text the user gave for one cell.
struct TypedCellOutcome
{
    // Why nothing was written, for a message box; empty when it was.
    QString refusal;
    // The cell holds the text wrapped in double quotes.
    bool wrapped = false;
};

// Writes text typed into the edit line, or pasted, into one cell by the edit
// line's rules: in the document's encoding, line breaks dropped, and wrapped
// in double quotes when only that makes it read back as itself
// (quoteForReading). Text the cell holds already is no change, never refused.
TypedCellOutcome writeTypedCell(TableHistory &history, CellPosition cell, QStringView text);

// The cell as a message names it, unit "Fighter", field "mounts"; by its
// row's or column's number where that name is empty.
QString cellName(const CellTable &table, CellPosition cell);
// Why no writing of a text reads back as one cell, in plain words.
QString unreadableReason(CellQuoting quoting);

// Tells the user why a cell's new text was refused, naming the cell by its
// unit and field: no writing of it would read back as that one cell.
QString unreadableMessage(const CellTable &table, CellPosition cell, CellQuoting quoting);

// Puts each new text of a step that writes many cells in double quotes where
// only that makes it read back as itself; a text that then equals its cell's
// bytes is no change. Returns the message naming the first cell no quoting
// helps, with `changes` left as they were, or nothing.
QString quoteCellsToReadBack(const CellTable &table, CellChanges &changes);

} // namespace tabwick
