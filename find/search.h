#pragma once

#include "cellposition.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace tabwick {

class CellTable;
class TableEditor;

// The first cell whose whole text equals `text` in the table's encoding
// (ASCII letters in any case), scanning from `start` itself to the end of
// the table, then on from the first cell back to just before `start`,
// passing over the hidden columns.
std::optional<CellPosition> findCell(const CellTable &table, CellPosition start, QStringView text,
    std::vector<bool> hiddenColumns = {});

// What the search box found: the cell to make current, or the status that
// says there is none.
struct SearchOutcome
{
    std::optional<CellPosition> cell;
    QString status;
};

// The first cell from the current cell on that holds `text` in the
// document's encoding; text the encoding cannot hold is in no cell. An empty
// text finds nothing and has nothing to say.
SearchOutcome searchGrid(const TableEditor &editor, QStringView text);

} // namespace tabwick
