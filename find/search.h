#pragma once

#include "cellposition.h"

#include <QStringView>

#include <optional>

class QLabel;

namespace tabwick {

class CellTable;
class StringGrid;

// The first cell whose whole text equals `text` in the table's encoding
// (ASCII letters in any case), scanning from `start` itself to the end of
// the table, then on from the first cell back to just before `start`.
std::optional<CellPosition> findCell(const CellTable &table, CellPosition start, QStringView text);

// Moves the grid's current cell to the first cell that holds `text` in the
// document's encoding and returns true, or reports that there is none; text
// the encoding cannot hold is in no cell. An empty text does nothing at all.
bool searchGrid(StringGrid &grid, QLabel &documentStatus, QStringView text);

} // namespace tabwick
