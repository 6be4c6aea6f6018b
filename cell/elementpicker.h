#pragma once

#include "referencefiles.h"

#include <QByteArray>

#include <optional>

namespace tabwick {

class CellTable;

// The text the picker puts into the edit line for the cell (column, row)
// with drop-down entry `selected` (-1: none): the cell's stored text plus
// that entry's value from the list its column's field name selects. Only the
// stored text for a column without a list; nothing when a list column has no
// value at that position.
std::optional<QByteArray> pickedText(
    const CellTable &table, int column, int row, int selected, const ReferenceLists &lists);

} // namespace tabwick
