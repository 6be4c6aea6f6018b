#pragma once

#include <QByteArray>

namespace tabwick {

class CellTable;
struct ColumnKeyword;

// What the window shows about a cell that is being selected.
struct CellHelp
{
    QByteArray unitName; // column 0 of the cell's row
    QByteArray fieldName; // row 0 of the cell's column
    QByteArray description; // row 1 of the cell's column; empty without a row 1
    QByteArray text;
    const ColumnKeyword *keyword = nullptr; // the column's reference list, if any
};

CellHelp describeCell(const CellTable &table, int column, int row);

} // namespace tabwick
