#pragma once

#include "celltable.h"

#include <span>
#include <vector>

namespace tabwick {

// The rows below the fixed rows that the grid shows, in table order: all of
// them, or those a filter left in sight. A filter is a view: it keeps up
// with every change of the table (a row put in is shown, a sort moves the
// shown rows with the rest) and changes no byte. The rows between the fixed
// rows and the first unit, the descriptions, are shown under any filter.
// Without a filter nothing is stored, so every look-up is a sum.
class ShownRows
{
public:
    explicit ShownRows(const CellTable &table)
        : m_table(table)
    {
    }

    bool isFiltered() const { return m_filtered; }
    // How many rows below the fixed rows are shown.
    int count() const;
    // The table row shown `index` rows below the fixed rows.
    int tableRow(int index) const;
    // How far below the fixed rows a table row is shown, or -1 for a fixed
    // or hidden row.
    int indexOf(int row) const;
    bool isShown(int row) const { return indexOf(row) >= 0; }
    // Where a row put in at `at` is shown: how many shown rows lie above it.
    int shownAbove(int row) const;
    // The shown row at or below `row`, else the last shown row; while no
    // row is shown, `row` kept inside the table, so that the current row
    // is one when Show All brings the rows back.
    int nearestShown(int row) const;

    // The table rows a change over the units writes: every shown unit row,
    // or every unit row without a filter.
    std::vector<int> shownUnitRows() const;
    int shownUnitCount() const;
    // How many unit rows there are, shown or not.
    int unitCount() const { return int(std::max(m_table.rowCount() - m_table.firstUnitRow(), 0)); }

    // Shows the description rows and these unit rows, which must be in
    // table order.
    void showUnits(std::vector<int> unitRows);
    void showAll();
    // Shows one more row; a fixed or shown row stays as it is.
    void show(int row);

    // Each is told once the table has changed.
    void rowsInserted(int at, int count);
    void rowInserted(int at) { rowsInserted(at, 1); }
    // A unit that moves up into the descriptions' place stays as it was:
    // the caller shows it.
    void rowsRemoved(int first, int count);
    void rowRemoved(int at) { rowsRemoved(at, 1); }
    void rowsReordered(int first, std::span<const quint32> order, CellTable::Reorder direction);
    // Rows added at the end are shown, rows taken from it go.
    void rowCountChanged(int oldCount);
    // Rows that stop being fixed are shown; rows that become fixed leave.
    void fixedRowsChanged(int oldFixed);

private:
    void showDescriptions();

    const CellTable &m_table;
    bool m_filtered = false;
    // Under a filter: the shown table rows, ascending, all below the fixed rows.
    std::vector<int> m_rows;
};

// Every unit row of the table, shown or not.
std::vector<int> unitRows(const CellTable &table);

} // namespace tabwick
