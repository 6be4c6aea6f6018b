#pragma once

#include "cellposition.h"

#include <QByteArray>

#include <vector>

namespace tabwick {

// A change to the table as a value: what a step of the history does when it
// runs forward or back, enough to make that change again as a step of its
// own. Recovery after a crash replays these.
struct TableStep
{
    enum class Kind : quint8 {
        EditCell = 1, // `bytes` into the cell (column, row)
        Duplicate, // a copy of `row` at the end, as Duplicate makes it
        Insert, // an empty row at `row`, as Insert makes it
        Delete, // `row` taken out, as Delete does it
        PutRow, // a row of cells back at `row` (bytes joined, ends), header `fixedRows`
        EditCells, // into each of `cells`, in table order, its text: `bytes` one after another,
                   // each to its end
        PasteBlock, // as EditCells, `cells` a whole block row by row from (column, row)
        Reorder, // the rows sorted by `column`: new row i is old row `ends`[i], both
                 // counted from the first row a sort moves; (column, row) stays current
        InsertColumn, // a column at `column` whose cells from row 0 on are `bytes` one after
                      // another, each to its end in `ends` (rows past them empty, cells past
                      // the last row left out); `row` stays current
        DeleteColumn, // the column at `column` taken out; `row` stays current
        RenameField, // as EditCells, `cells` the name and description of one column
        DeleteRows, // `ends`[0] rows from `row` taken out
        PutRows, // rows at `row`, header `fixedRows`: their lines one after another in
                 // `bytes`, and in `ends` for each its cell count, then its cells' ends
        DuplicateRows, // copies of `ends`[0] rows from `row` at the end
        TakeCells, // the table grown at its end to `row` rows (each new one with at least one
                   // of `cells`) or cut back to them, and `cells` written as by EditCells;
                   // `column` is the first cell's. With `fixedRows` n > 0, n fields go in
                   // first: the first n of `cells` are their places (column, counted with
                   // the ones before it in; row, its count of cells from row 0 on), and the
                   // first texts their cells, field after field. With n < 0, -n fields
                   // come out after: the first -n of `cells` are their places (column, 0).
                   // Either way the places ascend and `column` is the first place's
    };

    Kind kind = Kind::EditCell;
    qint32 column = 0;
    qint32 row = 0;
    qint32 fixedRows = 0;
    QByteArray bytes;
    std::vector<quint32> ends;
    std::vector<CellPosition> cells;

    friend bool operator==(const TableStep &, const TableStep &) = default;
};

} // namespace tabwick
