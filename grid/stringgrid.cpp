#include "stringgrid.h"

#include "gridmodel.h"
#include "unitnamestrip.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace tabwick {

namespace {
constexpr int DefaultColumnWidth = 128;
constexpr int DefaultRowHeight = 24;

// A key that types letters, digits or signs, not a shortcut: no Ctrl, Alt
// or Meta, and no blank or control character.
bool typesText(const QKeyEvent &event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event.text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint() && !c.isSpace();
    });
}
}

StringGrid::StringGrid(QWidget *parent)
    : QTableView(parent)
    , m_table(1, 2)
    , m_shown(m_table)
    , m_model(new GridModel(m_table, m_shown, this))
{
    setModel(m_model);
    // The row header, shown only while column 0 is out of sight, is the
    // unit-name strip.
    m_unitNames = new UnitNameStrip(this);
    setVerticalHeader(m_unitNames);
    connect(m_unitNames, &UnitNameStrip::shiftClicked, this,
        [this](int section) { extendRowSelection(section + fixedRows()); });
    if (auto *corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        m_unitNames->nameColumnZeroIn(*corner);
    connect(
        horizontalScrollBar(), &QScrollBar::valueChanged, this, &StringGrid::keepColumnZeroWhole);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
        [this] { keepColumnZeroWhole(horizontalScrollBar()->value()); });
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    // One fixed height for every row: scrolling a million rows then costs
    // nothing per row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight);

    // The fixed header row is drawn by the horizontal header, whose section
    // borders the user drags to resize columns.
    horizontalHeader()->setDefaultSectionSize(DefaultColumnWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(DefaultRowHeight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    showFixedRows();
    showCurrentCell();
}

StringGrid::~StringGrid() = default;

int StringGrid::fixedRows() const
{
    return m_table.fixedRows();
}

bool StringGrid::hasCurrentCell() const
{
    return m_shown.count() > 0 && columnCount() > 0;
}

void StringGrid::setCell(int column, int row, QByteArrayView text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    m_table.setCell(column, row, text);
    m_model->cellChanged(column, row);
}

void StringGrid::setCells(int count, const CellTable::CellWrites &write)
{
    m_table.setCells(count, write);
    // The views hear of the block the cells span once: a signal for each
    // cell would cost more than the writes themselves.
    std::optional<CellPosition> topLeft;
    CellPosition bottomRight {};
    for (int i = 0; i < count; ++i) {
        const CellPosition cell = write(i).cell;
        if (cell.row < 0 || cell.row >= rowCount() || cell.column < 0
            || cell.column >= columnCount())
            continue;
        if (!topLeft) {
            topLeft = bottomRight = cell;
            continue;
        }
        topLeft = CellPosition { std::min(topLeft->column, cell.column),
            std::min(topLeft->row, cell.row) };
        bottomRight
            = { std::max(bottomRight.column, cell.column), std::max(bottomRight.row, cell.row) };
    }
    if (topLeft)
        m_model->cellsChanged(*topLeft, bottomRight);
}

void StringGrid::setTextEncoding(TextEncoding encoding)
{
    if (encoding == textEncoding())
        return;
    m_table.setEncoding(encoding);
    m_model->allCellsChanged();
}

void StringGrid::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    const int old = rowCount();
    if (rows == old)
        return;
    if (rows > old) {
        m_model->beginInsertShownRows(m_shown.count(), rows - std::max(old, fixedRows()));
        m_table.setRowCount(rows);
        m_shown.rowCountChanged(old);
        m_model->endInsertRows();
    } else {
        removeTableRows(rows, old - 1, [&] {
            m_table.setRowCount(rows);
            m_shown.rowCountChanged(old);
        });
    }
    rowCountChanged();
}

void StringGrid::setColumnCount(int columns)
{
    columns = std::max(columns, 0);
    const int old = columnCount();
    if (columns == old)
        return;
    if (columns > old) {
        m_model->beginInsertTableColumns(old, columns - 1);
        m_table.setColumnCount(columns);
        m_model->endInsertColumns();
    } else {
        m_model->beginRemoveTableColumns(columns, old - 1);
        m_table.setColumnCount(columns);
        m_model->endRemoveColumns();
    }
    m_column = std::clamp(m_column, 0, std::max(columns - 1, 0));
    showCurrentCell();
    raiseCellSelecting(m_column, m_row);
}

void StringGrid::setFixedRows(int rows)
{
    if (m_table.allowedFixedRows(rows) == fixedRows())
        return;
    resetKeepingHiddenColumns([&] {
        const int old = fixedRows();
        m_table.setFixedRows(rows);
        m_shown.fixedRowsChanged(old);
    });
    dropRowSelection();
    m_row = m_shown.count() > 0 ? m_shown.tableRow(0) : fixedRows();
    showFixedRows();
    showCurrentCell();
}

void StringGrid::setCurrentColumn(int column)
{
    if (column != m_column)
        selectCell(column, m_row);
}

void StringGrid::setCurrentRow(int row)
{
    if (row != m_row)
        selectCell(m_column, row);
}

void StringGrid::selectCell(int column, int row)
{
    if (!hasCells())
        return;
    column = std::clamp(column, 0, columnCount() - 1);
    row = std::clamp(row, fixedRows(), rowCount() - 1);
    if (!raiseCellSelecting(column, row))
        return;
    showRow(row);
    m_column = column;
    m_row = row;
    if (!m_extendingRows)
        dropRowSelection();
    showCurrentCell();
}

StringGrid::RowRange StringGrid::selectedRows() const
{
    if (!hasCurrentCell())
        return {};
    if (m_rowAnchor < 0)
        return { m_row, 1 };
    return { std::min(m_rowAnchor, m_row), std::abs(m_rowAnchor - m_row) + 1 };
}

void StringGrid::extendRowSelection(int row)
{
    if (!hasCurrentCell())
        return;
    const int anchor = m_rowAnchor >= 0 ? m_rowAnchor : m_row;
    // Selected rows follow each other in the table: a span over rows a
    // filter hides would take rows the user cannot see.
    const int low = std::min(anchor, row);
    const int high = std::max(anchor, row);
    if (m_shown.shownAbove(high + 1) - m_shown.shownAbove(low) != high - low + 1) {
        selectCell(m_column, row);
        return;
    }
    const int before = selectedRows().count;
    m_extendingRows = true;
    const auto done = qScopeGuard([this] { m_extendingRows = false; });
    selectCell(m_column, row);
    m_rowAnchor = anchor;
    showCurrentCell();
    if (selectedRows().count != before)
        Q_EMIT rowSelectionChanged();
}

void StringGrid::dropRowSelection()
{
    if (m_rowAnchor < 0)
        return;
    const bool several = m_rowAnchor != m_row;
    m_rowAnchor = -1;
    if (several)
        Q_EMIT rowSelectionChanged();
}

void StringGrid::insertRow(int at, const CellTable::RowCells &cells)
{
    at = m_table.insertionIndex(at);
    // The views are told only of a row that can go in.
    m_table.makeRoomForRow(cells);
    m_model->beginInsertShownRows(m_shown.shownAbove(at), 1);
    m_table.insertRow(at, cells);
    m_shown.rowInserted(at);
    m_model->endInsertRows();
    rowCountChanged();
}

void StringGrid::removeRow(int at)
{
    removeRows(at, 1);
}

void StringGrid::appendCopyOfRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_table.makeRoomForRow({});
    const int old = rowCount();
    m_model->beginInsertShownRows(m_shown.count(), 1);
    m_table.appendCopyOfRow(row);
    m_shown.rowCountChanged(old);
    m_model->endInsertRows();
    rowCountChanged();
}

void StringGrid::insertRows(int at, const CellTable::RowBlock &rows)
{
    if (rows.rowCount <= 0)
        return;
    at = m_table.insertionIndex(at);
    m_table.makeRoomForRows(rows);
    m_model->beginInsertShownRows(m_shown.shownAbove(at), rows.rowCount);
    m_table.insertRows(at, rows);
    m_shown.rowsInserted(at, rows.rowCount);
    m_model->endInsertRows();
    rowCountChanged();
}

void StringGrid::removeRows(int first, int count)
{
    if (first < 0 || count <= 0 || first + count > rowCount())
        return;
    removeTableRows(first, first + count - 1, [&] {
        m_table.removeRows(first, count);
        m_shown.rowsRemoved(first, count);
    });
    // A unit that moves up into the descriptions' place is shown as they are.
    for (int row = fixedRows(); row < std::min(m_table.firstUnitRow(), rowCount()); ++row)
        showRow(row);
    rowCountChanged();
}

void StringGrid::appendCopiesOfRows(int first, int count)
{
    if (first < 0 || count <= 0 || first + count > rowCount())
        return;
    m_table.makeRoomForRows({ {}, {}, count });
    const int old = rowCount();
    m_model->beginInsertShownRows(m_shown.count(), count);
    m_table.appendCopiesOfRows(first, count);
    m_shown.rowCountChanged(old);
    m_model->endInsertRows();
    rowCountChanged();
}

void StringGrid::insertColumn(int at, const CellTable::ColumnCells &cells)
{
    const CellTable::PlacedColumn column { std::clamp(at, 0, columnCount()), cells };
    insertColumns({ &column, 1 });
}

void StringGrid::removeColumn(int at)
{
    if (at >= 0 && at < columnCount())
        removeColumns({ &at, 1 });
}

// The table changes first, all of it or none: the views then hear of it
// column by column.
void StringGrid::insertColumns(std::span<const CellTable::PlacedColumn> columns)
{
    const int before = columnCount();
    m_table.insertColumns(columns);
    // The current cell stays on its field, as one column after another moves it.
    std::vector<int> places;
    for (const CellTable::PlacedColumn &column : columns) {
        places.push_back(column.column);
        if (m_column >= column.column && before + int(places.size()) > 1)
            ++m_column;
    }
    m_model->tellColumnsChanged(before, places, GridModel::ColumnChange::Inserted);
    showCurrentCell();
    raiseCellSelecting(m_column, m_row);
}

void StringGrid::removeColumns(std::span<const int> columns)
{
    const int before = columnCount();
    m_table.removeColumns(columns);
    for (auto column = columns.rbegin(); column != columns.rend(); ++column) {
        if (m_column > *column)
            --m_column;
    }
    m_column = std::clamp(m_column, 0, std::max(columnCount() - 1, 0));
    m_model->tellColumnsChanged(
        before, { columns.begin(), columns.end() }, GridModel::ColumnChange::Removed);
    showCurrentCell();
    raiseCellSelecting(m_column, m_row);
}

void StringGrid::reorderRows(
    int first, std::span<const quint32> order, CellTable::Reorder direction)
{
    m_model->reorderRows([&] {
        m_table.reorderRows(first, order, direction);
        m_shown.rowsReordered(first, order, direction);
    });
    dropRowSelection();
    // The current row's place may hold a hidden row now; the command that
    // sorts puts the current cell back on its row.
    m_row = m_shown.nearestShown(m_row);
    showCurrentCell();
}

void StringGrid::showOnlyUnits(std::vector<int> unitRows)
{
    resetKeepingHiddenColumns([&] { m_shown.showUnits(std::move(unitRows)); });
    if (!m_shown.isShown(m_row) && m_shown.count() > 0) {
        const int firstUnit = m_shown.shownAbove(m_table.firstUnitRow());
        m_row = m_shown.tableRow(std::min(firstUnit, m_shown.count() - 1));
    }
    currentRowShownAgain();
}

void StringGrid::showAllRows()
{
    if (!m_shown.isFiltered())
        return;
    resetKeepingHiddenColumns([&] { m_shown.showAll(); });
    currentRowShownAgain();
}

void StringGrid::currentRowShownAgain()
{
    showCurrentCell();
    raiseCellSelecting(m_column, m_row);
}

void StringGrid::replaceTable(CellTable table)
{
    // Another document: every row and column shows again.
    m_model->reset([&] {
        m_table = std::move(table);
        m_shown.showAll();
    });
    showAllColumns();
    m_rowAnchor = -1;
    m_column = 0;
    m_row = fixedRows();
    showFixedRows();
    showCurrentCell();
}

void StringGrid::makeBlank(int columns)
{
    showAllRows();
    // What a user types into a new document is stored as UTF-8.
    setTextEncoding(TextEncoding::Utf8);
    setLineEnd(LineEnd::LineFeed);
    setFixedRows(0);
    setRowCount(2);
    setColumnCount(1);
    setCell(0, 0, {});
    setCell(0, 1, {});
    setColumnCount(columns);
    showAllColumns();
}

void StringGrid::runQuietly(const std::function<void()> &change)
{
    const bool wasHidden = isHidden();
    const bool hadFocus = hasFocus();
    // Also when the change fails: the grid never stays hidden by it.
    const auto restore = qScopeGuard([&] {
        setHidden(wasHidden);
        if (hadFocus)
            setFocus();
    });
    hide();
    change();
}

void StringGrid::moveCurrentCell(CellPosition cell)
{
    setCurrentColumn(cell.column);
    setCurrentRow(cell.row);
}

std::optional<CellPosition> StringGrid::currentCell() const
{
    if (!hasCurrentCell())
        return std::nullopt;
    return CellPosition { m_column, m_row };
}

bool StringGrid::setColumnShown(int column, bool shown)
{
    if (column <= 0 || column >= columnCount() || isColumnHidden(column) != shown)
        return false;
    if (!shown && column == m_column && hasCurrentCell()) {
        const auto isShown = [this](int c) { return !isColumnHidden(c); };
        int neighbour = column + 1;
        while (neighbour < columnCount() && !isShown(neighbour))
            ++neighbour;
        if (neighbour == columnCount()) {
            neighbour = column - 1;
            while (!isShown(neighbour))
                --neighbour;
        }
        selectCell(neighbour, m_row);
        // Text typed for the cell that cannot be written keeps it current.
        if (m_column == column)
            return false;
    }
    setColumnHidden(column, !shown);
    return true;
}

void StringGrid::showAllColumns()
{
    for (int column = 1; column < columnCount(); ++column) {
        if (isColumnHidden(column))
            setColumnHidden(column, false);
    }
}

std::vector<bool> StringGrid::hiddenColumns() const
{
    std::vector<bool> hidden(static_cast<size_t>(columnCount()));
    for (int column = 1; column < columnCount(); ++column)
        hidden[size_t(column)] = isColumnHidden(column);
    return hidden;
}

void StringGrid::resetKeepingHiddenColumns(const std::function<void()> &change)
{
    // A reset of the views shows every column again.
    const std::vector<bool> hidden = hiddenColumns();
    m_model->reset(change);
    for (int column = 1; column < std::min(int(hidden.size()), columnCount()); ++column) {
        if (hidden[size_t(column)])
            setColumnHidden(column, true);
    }
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    static constexpr std::pair<int, CursorAction> Moves[] = {
        { Qt::Key_Up, MoveUp },
        { Qt::Key_Down, MoveDown },
        { Qt::Key_Left, MoveLeft },
        { Qt::Key_Right, MoveRight },
        { Qt::Key_PageUp, MovePageUp },
        { Qt::Key_PageDown, MovePageDown },
        { Qt::Key_Home, MoveHome },
        { Qt::Key_End, MoveEnd },
    };
    const auto move = std::find_if(std::begin(Moves), std::end(Moves),
        [event](const auto &m) { return m.first == event->key(); });
    if (move == std::end(Moves)) {
        // No cell editor and no type-to-find: the edit line takes the typing,
        // and other keys are left to the window.
        if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier)
            Q_EMIT editRequested();
        else if (typesText(*event))
            Q_EMIT typingStarted(event->text());
        else
            event->ignore();
        return;
    }
    const QModelIndex target = moveCursor(move->second, event->modifiers());
    const bool extendsRows = (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        && event->modifiers() == Qt::ShiftModifier;
    if (target.isValid() && extendsRows)
        extendRowSelection(m_shown.tableRow(target.row()));
    else if (target.isValid())
        selectCell(target.column(), m_shown.tableRow(target.row()));
    event->accept();
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex target = indexAt(event->position().toPoint());
        // Shift and a click on a unit name selects whole rows.
        if (target.isValid() && target.column() == 0 && event->modifiers() == Qt::ShiftModifier)
            extendRowSelection(m_shown.tableRow(target.row()));
        else if (target.isValid())
            selectCell(target.column(), m_shown.tableRow(target.row()));
    }
    event->accept();
}

void StringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging selects no range of cells.
    event->accept();
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        Q_EMIT editRequested();
}

void StringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!m_unitNames)
        return;
    // Whenever the columns are wider than the view, there is room to scroll
    // column 0 wholly out, with the strip standing beside the rest.
    const int fullWidth
        = viewport()->width() + (m_unitNames->isHidden() ? 0 : m_unitNames->width());
    const int overflow = horizontalHeader()->length() - fullWidth;
    horizontalScrollBar()->setMaximum(
        overflow > 0 ? std::max(overflow + unitNamesWidth(), columnWidth(0)) : 0);
}

// Column 0 is shown whole or not at all: a scroll that would cut it goes on
// past it, or back to the left edge. Once it is out of sight the unit-name
// strip stands where it was, as the grid's row header, and the other columns
// scroll beside the strip, never under it.
void StringGrid::keepColumnZeroWhole(int scrolled)
{
    const int columnZero = columnWidth(0);
    if (scrolled > 0 && scrolled < columnZero) {
        horizontalScrollBar()->setValue(scrolled > m_scrolled ? columnZero : 0);
        return;
    }
    m_scrolled = scrolled;
    if (m_unitNames->follow(scrolled > 0 ? unitNamesWidth() : 0))
        updateGeometries();
}

int StringGrid::unitNamesWidth() const
{
    return std::min(columnWidth(0), UnitNameStrip::WidestStrip);
}

bool StringGrid::event(QEvent *event)
{
    // The menu key reaches the grid itself, a right click its viewport.
    if (event->type() == QEvent::ContextMenu)
        Q_EMIT contextMenuOpening();
    return QTableView::event(event);
}

bool StringGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ContextMenu)
        Q_EMIT contextMenuOpening();
    return QTableView::viewportEvent(event);
}

void StringGrid::removeTableRows(int first, int last, const std::function<void()> &remove)
{
    if (!m_table.removalUnfixesHeader(first, last)) {
        const int at = m_shown.shownAbove(first);
        const int shown = m_shown.shownAbove(last + 1) - at;
        if (shown == 0) {
            // Hidden rows go: the shown ones keep their places in the view.
            m_model->reorderRows(remove);
            return;
        }
        m_model->beginRemoveShownRows(at, shown);
        remove();
        m_model->endRemoveRows();
        return;
    }
    resetKeepingHiddenColumns([&] {
        const int fixed = fixedRows();
        remove();
        m_shown.fixedRowsChanged(fixed);
    });
    showFixedRows();
}

bool StringGrid::raiseCellSelecting(int column, int row)
{
    bool canSelect = true;
    if (!isHidden() && hasCells())
        Q_EMIT cellSelecting(column, row, canSelect);
    return canSelect;
}

void StringGrid::rowCountChanged()
{
    dropRowSelection();
    m_row = m_shown.nearestShown(m_row);
    showCurrentCell();
    raiseCellSelecting(m_column, m_row);
}

void StringGrid::showRow(int row)
{
    if (m_shown.isShown(row))
        return;
    m_model->beginInsertShownRows(m_shown.shownAbove(row), 1);
    m_shown.show(row);
    m_model->endInsertRows();
}

void StringGrid::showFixedRows()
{
    horizontalHeader()->setVisible(fixedRows() > 0);
}

void StringGrid::showCurrentCell()
{
    if (!hasCurrentCell()) {
        selectionModel()->clear();
        return;
    }
    // The current cell is never in a hidden column.
    if (isColumnHidden(m_column))
        setColumnHidden(m_column, false);
    const QModelIndex current = m_model->index(m_shown.indexOf(m_row), m_column);
    if (m_rowAnchor < 0) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    } else {
        // One range however many rows: selecting stays cheap.
        const RowRange rows = selectedRows();
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        selectionModel()->select(
            QItemSelection(m_model->index(m_shown.indexOf(rows.first), 0),
                m_model->index(m_shown.indexOf(rows.first + rows.count - 1), columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
    }
    scrollTo(current);
}

} // namespace tabwick
