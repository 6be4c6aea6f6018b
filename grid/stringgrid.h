#pragma once

#include "celltable.h"
#include "shownrows.h"
#include "tableeditor.h"

#include <QTableView>

#include <functional>
#include <optional>

namespace tabwick {

class GridModel;
class UnitNameStrip;

// The string grid that holds the whole document: a table of byte cells with
// an optional fixed header row and one current cell. Every move of the
// current cell, by the user or by code, goes through selectCell(), which
// keeps it inside the table and out of the fixed rows and raises
// cellSelecting while the grid is shown. The grid has no cell editor.
class StringGrid : public QTableView, public TableEditor
{
    Q_OBJECT

public:
    explicit StringGrid(QWidget *parent = nullptr);
    ~StringGrid() override;

    const CellTable &table() const override { return m_table; }

    int rowCount() const { return m_table.rowCount(); }
    int columnCount() const { return m_table.columnCount(); }
    int fixedRows() const;
    int currentColumn() const { return m_column; }
    int currentRow() const { return m_row; }
    // False when no row below the fixed rows is shown, or there is no column.
    bool hasCurrentCell() const;

    QByteArrayView cell(int column, int row) const { return m_table.cell(column, row); }
    void setCell(int column, int row, QByteArrayView text) override;
    void setCells(int count, const CellTable::CellWrites &write) override;

    // How every view of the document shows its cells; no cell changes.
    TextEncoding textEncoding() const { return m_table.encoding(); }
    void setTextEncoding(TextEncoding encoding);
    // How the document's lines end when it is saved; no view shows it.
    void setLineEnd(LineEnd lineEnd) { m_table.setLineEnd(lineEnd); }

    // Size changes raise cellSelecting for the current cell afterwards.
    void setRowCount(int rows);
    void setColumnCount(int columns);
    // Makes the first row below the fixed rows current, without an event.
    void setFixedRows(int rows) override;

    // Setting the value the grid already has does nothing.
    void setCurrentColumn(int column);
    void setCurrentRow(int row);
    // Moves to the cell, clamped into the table, and raises cellSelecting
    // even when that cell is already current.
    void selectCell(int column, int row);

    // Row operations that move row handles; each changes the row count.
    void insertEmptyRow(int at) { insertRow(at, {}); }
    void insertRow(int at, const CellTable::RowCells &cells) override;
    void removeRow(int at) override;
    void appendCopyOfRow(int row) override;
    void insertRows(int at, const CellTable::RowBlock &rows) override;
    void removeRows(int first, int count) override;
    void appendCopiesOfRows(int first, int count) override;
    // The current cell stays on its field where it can.
    void insertColumn(int at, const CellTable::ColumnCells &cells) override;
    void removeColumn(int at) override;
    void insertColumns(std::span<const CellTable::PlacedColumn> columns) override;
    void removeColumns(std::span<const int> columns) override;
    void reorderRows(
        int first, std::span<const quint32> order, CellTable::Reorder direction) override;

    // Runs `change` with the grid hidden, so the moves it makes raise no
    // cellSelecting; the grid keeps the keyboard focus if it had it.
    void runQuietly(const std::function<void()> &change) override;
    void moveCurrentCell(CellPosition cell) override;
    void showCell(CellPosition cell) override { selectCell(cell.column, cell.row); }
    const UnitNameStrip &unitNames() const { return *m_unitNames; }

    std::optional<CellPosition> currentCell() const override;

    // The rows in sight below the fixed rows: all, or those a filter left.
    // The current row is always among them: a row made current is shown.
    const ShownRows &shownRows() const override { return m_shown; }
    // Shows the description rows and these unit rows, in table order. The
    // current unit stays when it is shown; else the first shown unit, or
    // the first shown row, becomes current.
    void showOnlyUnits(std::vector<int> unitRows);
    void showAllRows();
    // Hidden columns are a view: no cell changes and no step is made, and a
    // step that resets the views keeps them. Column 0 always shows, and so
    // does the current column: hiding it first moves the current cell to
    // the nearest shown column on its right, else on its left, and making a
    // hidden column current shows it. False when the column stays as it was.
    bool setColumnShown(int column, bool shown);
    void showAllColumns();
    std::vector<bool> hiddenColumns() const override;
    // Whole rows selected together: from the row where the selection began
    // to the current row. Only the current row while none is.
    struct RowRange
    {
        int first = 0;
        int count = 0;
    };
    RowRange selectedRows() const;
    // Makes `row` current and selects the whole rows from the current one
    // (or where the selection began) to it, as Shift+Up/Down and a
    // Shift+click on a unit name do. Any other move selects one cell again.
    void extendRowSelection(int row);

    // Raises nothing: callers hide the grid while they rebuild it.
    void replaceTable(CellTable table) override;
    // In view, so the selection follows every size change.
    void makeBlank(int columns) override;

Q_SIGNALS:
    // The grid is about to make (column, row) current; the current cell
    // still names the previous one. A receiver may clear canSelect.
    void cellSelecting(int column, int row, bool &canSelect);
    // The context menu is about to be built from the grid's actions, which
    // a receiver may bring up to date first.
    void contextMenuOpening();
    // The user asks to edit the current cell: F2, or a double click on a cell.
    void editRequested();
    // A key typed a letter, digit or sign while the grid had the focus.
    void typingStarted(const QString &text);
    // The number of whole rows selected changed.
    void rowSelectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyboardSearch(const QString &) override { }
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void updateGeometries() override;

private:
    // Resets the views around `change`, keeping the hidden columns.
    void resetKeepingHiddenColumns(const std::function<void()> &change);
    // Removes rows first..last through `remove`, telling the views.
    void removeTableRows(int first, int last, const std::function<void()> &remove);
    bool hasCells() const { return rowCount() > fixedRows() && columnCount() > 0; }
    void showRow(int row);
    void currentRowShownAgain();
    bool raiseCellSelecting(int column, int row);
    void rowCountChanged();
    void showFixedRows();
    void showCurrentCell();
    void dropRowSelection();
    void keepColumnZeroWhole(int scrolled);
    int unitNamesWidth() const;

    CellTable m_table;
    ShownRows m_shown;
    GridModel *m_model;
    // Made after the model: the view lays itself out on the way there.
    UnitNameStrip *m_unitNames = nullptr;
    int m_column = 0;
    int m_row = 0;
    // Where a selection of whole rows began, or -1 while one cell is selected.
    int m_rowAnchor = -1;
    bool m_extendingRows = false;
    // The horizontal scroll last kept, to tell which way the user scrolls.
    int m_scrolled = 0;
};

} // namespace tabwick
