#pragma once

namespace tabwick {

// A cell of the table by column and row, both counted from 0.
struct CellPosition
{
    int column;
    int row;
    friend bool operator==(CellPosition, CellPosition) = default;
};

} // namespace tabwick
