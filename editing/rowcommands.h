#pragma once

namespace tabwick {

class TableHistory;

// Whole-row commands at the grid's current row, across every column, each a
// step of the history. The grid is hidden while they work, so the moves they
// cause leave the controls around it alone; afterwards the document status
// reads unsaved.
void duplicateRow(TableHistory &history);
void insertRow(TableHistory &history);
void deleteRow(TableHistory &history);

} // namespace tabwick
