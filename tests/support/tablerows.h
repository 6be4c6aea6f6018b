#pragma once

#include "celltable.h"

#include <QByteArray>

#include <vector>

// A table's cells, row by row.
using Rows = std::vector<std::vector<QByteArray>>;

// A table of these rows, as many columns as the first row has, the first
// `fixedRows` of them fixed.
inline tabwick::CellTable tableOf(const Rows &rows, int fixedRows = 1)
{
    tabwick::CellTable table(int(rows.front().size()), int(rows.size()));
    for (size_t row = 0; row < rows.size(); ++row) {
        for (size_t column = 0; column < rows[row].size(); ++column)
            table.setCell(int(column), int(row), rows[row][column]);
    }
    table.setFixedRows(fixedRows);
    return table;
}
