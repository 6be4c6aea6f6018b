#pragma once

#include "cellposition.h"
#include "celltable.h"

#include <QLatin1StringView>

#include <QString>
#include <QStringView>

namespace tabwick {

class CellChanges;
class CellTable;
class TableHistory;

// A cell's text as the grid shows it, decoded in the document's encoding.
QString copiedCell(const CellTable &table, CellPosition cell);
// A row as the bytes it is saved as, decoded the same way.
QString copiedRow(const CellTable &table, int row);
// The rows [first, first + count) the same way, one line each, the
// document's line end between them.
QString copiedRows(const CellTable &table, int first, int count);

// The type under which the program puts copied rows on the clipboard, beside
// their text, so that a paste knows them as rows even when there is one.
inline constexpr QLatin1StringView RowsMimeType("application/x-tabwick-rows");

// Whether plain text reads as rows of a file rather than as cells: several
// lines without tabs, the first of them split by a comma.
bool looksLikeRows(QStringView text);

// Rows made from lines of comma-separated cells, or why there are none.
struct PastedRows
{
    CellTable::RowBlock rows;
    QString refusal;
};

// Splits each line into cells by the reader's rule, in the document's
// encoding. Refused: a line whose cell count is not the table's column count
// (the message names both), a character the encoding cannot hold, a cell
// that would not read back as itself.
PastedRows rowsFromText(const CellTable &table, QStringView text);

// What became of a paste.
struct PasteOutcome
{
    // Why nothing was pasted, for a message box: a character the document's
    // encoding cannot hold, or the first cell whose text would not read back
    // as itself. Empty when the text was pasted.
    QString refusal;
    // The block as it came, and how much of it lay beyond the table.
    int blockColumns = 1;
    int blockRows = 1;
    int columnsLeftOut = 0;
    int rowsLeftOut = 0;
};

// Pastes text at `at` by the edit line's rules (writeTypedCell), a cell
// wrapped in double quotes where it must be. One line without tabs is one
// cell, written as "Edit Cell"; lines of tab-separated cells (a block from a
// spreadsheet) fill the cells rightwards and downwards as one step "Paste W
// x H cells", a line's missing cells written empty. A line feed, a carriage
// return and the two together each end a line; a final one ends the last
// line. What lies beyond the table's last column or row is left out. Cells
// that keep their bytes add no step; text with no characters changes nothing.
PasteOutcome pasteText(TableHistory &history, CellPosition at, QStringView text);

// Writes a block of cells, `columns` wide, given row by row from its
// top-left cell, as one step "Paste W x H cells".
void pasteBlock(TableHistory &history, int columns, CellChanges cells);

// Says how much of the block was left out, or nothing when it all fitted.
QString leftOutMessage(const PasteOutcome &outcome);

} // namespace tabwick
