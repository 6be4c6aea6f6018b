#pragma once

class QLabel;

namespace tabwick {

class StringGrid;

// Whole-row commands at the grid's current row, across every column. The
// grid is hidden while they work, so the moves they cause leave the
// controls around it alone; afterwards the document status reads unsaved.
void duplicateRow(StringGrid &grid, QLabel &documentStatus);
void insertRow(StringGrid &grid, QLabel &documentStatus);
void deleteRow(StringGrid &grid, QLabel &documentStatus);

} // namespace tabwick
