#pragma once

#include "cellposition.h"
#include "celltable.h"
#include "shownrows.h"

#include <functional>
#include <optional>
#include <vector>

namespace tabwick {

// The changes the undo history makes to a table, and where it puts the
// current cell. The string grid makes them with its views told; a bare
// CellTableEditor makes them on a table alone.
class TableEditor
{
public:
    virtual ~TableEditor() = default;

    virtual const CellTable &table() const = 0;
    virtual void setCell(int column, int row, QByteArrayView text) = 0;
    virtual void setCells(int count, const CellTable::CellWrites &write) = 0;
    virtual void insertRow(int at, const CellTable::RowCells &cells) = 0;
    virtual void removeRow(int at) = 0;
    virtual void appendCopyOfRow(int row) = 0;
    // Several rows at once, each in one pass whatever their count.
    virtual void insertRows(int at, const CellTable::RowBlock &rows) = 0;
    virtual void removeRows(int first, int count) = 0;
    virtual void appendCopiesOfRows(int first, int count) = 0;
    // A column with its cells put in at `at`, or taken out.
    virtual void insertColumn(int at, const CellTable::ColumnCells &cells) = 0;
    virtual void removeColumn(int at) = 0;
    // Several at once, in one pass whatever their count (CellTable's rules).
    virtual void insertColumns(std::span<const CellTable::PlacedColumn> columns) = 0;
    virtual void removeColumns(std::span<const int> columns) = 0;
    virtual void reorderRows(
        int first, std::span<const quint32> order, CellTable::Reorder direction)
        = 0;
    virtual void setFixedRows(int rows) = 0;
    // Takes a whole new table; the current cell becomes the first cell below
    // its fixed rows.
    virtual void replaceTable(CellTable table) = 0;
    // Turns the table into a blank UTF-8 table of two rows and `columns`
    // columns with no fixed row; a view keeps the current cell where it fits.
    virtual void makeBlank(int columns) = 0;

    // Runs a change whose moves of the current cell nothing is told about.
    virtual void runQuietly(const std::function<void()> &change) = 0;
    // Makes the cell current, as a command does while it runs quietly.
    virtual void moveCurrentCell(CellPosition cell) = 0;
    // Makes the cell current and tells, as a selection by the user does.
    virtual void showCell(CellPosition cell) = 0;
    // The current cell, when the table has one.
    virtual std::optional<CellPosition> currentCell() const = 0;
    // The rows in sight below the fixed rows: all of them, or those a
    // filter left.
    virtual const ShownRows &shownRows() const = 0;
    // The rows a change over the units writes: every shown unit row, or
    // every unit row when no filter hides any.
    std::vector<int> shownUnitRows() const { return shownRows().shownUnitRows(); }
    // The columns a view hides, true by index (a column past the end is
    // shown); a search passes over them. A table no one shows hides none.
    virtual std::vector<bool> hiddenColumns() const { return {}; }
};

// Changes a table that no one shows. An editor that keeps a current cell
// beside the table can derive from it.
class CellTableEditor : public TableEditor
{
public:
    explicit CellTableEditor(CellTable table = {})
        : m_table(std::move(table))
        , m_shown(m_table)
    {
    }
    // Its shown rows refer to its own table.
    CellTableEditor(const CellTableEditor &) = delete;
    CellTableEditor &operator=(const CellTableEditor &) = delete;

    CellTable &table() { return m_table; }
    const CellTable &table() const override { return m_table; }
    void setCell(int column, int row, QByteArrayView text) override
    {
        m_table.setCell(column, row, text);
    }
    void setCells(int count, const CellTable::CellWrites &write) override
    {
        m_table.setCells(count, write);
    }
    void insertRow(int at, const CellTable::RowCells &cells) override
    {
        m_table.insertRow(at, cells);
    }
    void removeRow(int at) override { m_table.removeRow(at); }
    void appendCopyOfRow(int row) override { m_table.appendCopyOfRow(row); }
    void insertRows(int at, const CellTable::RowBlock &rows) override
    {
        m_table.insertRows(at, rows);
    }
    void removeRows(int first, int count) override { m_table.removeRows(first, count); }
    void appendCopiesOfRows(int first, int count) override
    {
        m_table.appendCopiesOfRows(first, count);
    }
    void insertColumn(int at, const CellTable::ColumnCells &cells) override
    {
        m_table.insertColumn(at, cells);
    }
    void removeColumn(int at) override { m_table.removeColumn(at); }
    void insertColumns(std::span<const CellTable::PlacedColumn> columns) override
    {
        m_table.insertColumns(columns);
    }
    void removeColumns(std::span<const int> columns) override { m_table.removeColumns(columns); }
    void reorderRows(
        int first, std::span<const quint32> order, CellTable::Reorder direction) override
    {
        m_table.reorderRows(first, order, direction);
    }
    void setFixedRows(int rows) override { m_table.setFixedRows(rows); }
    void replaceTable(CellTable table) override { m_table = std::move(table); }
    void makeBlank(int columns) override
    {
        CellTable blank(columns, 2);
        blank.setEncoding(TextEncoding::Utf8);
        blank.setLineEnd(LineEnd::LineFeed);
        m_table = std::move(blank);
    }
    void runQuietly(const std::function<void()> &change) override { change(); }
    void moveCurrentCell(CellPosition) override { }
    void showCell(CellPosition) override { }
    // A table no one shows has no current cell.
    std::optional<CellPosition> currentCell() const override { return std::nullopt; }
    // A table no one shows has every row in sight.
    const ShownRows &shownRows() const override { return m_shown; }

private:
    CellTable m_table;
    const ShownRows m_shown;
};

} // namespace tabwick
