#pragma once

#include "cellposition.h"

#include <QByteArrayView>

#include <optional>

class QLabel;

namespace tabwick {

class CellTable;
class StringGrid;

// The first cell whose whole text equals `text` (ASCII letters in any case),
// scanning from `start` itself to the end of the table, then on from the
// first cell back to just before `start`.
std::optional<CellPosition> findCell(
    const CellTable &table, CellPosition start, QByteArrayView text);

// Moves the grid's current cell to the match, or reports that there is none.
// An empty text does nothing at all.
void searchGrid(StringGrid &grid, QLabel &documentStatus, QByteArrayView text);

} // namespace tabwick
