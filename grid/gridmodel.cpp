#include "gridmodel.h"

#include "celltable.h"
#include "shownrows.h"
#include "textcodec.h"

#include <algorithm>

namespace tabwick {

GridModel::GridModel(const CellTable &table, const ShownRows &shown, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_shown(shown)
{
}

int GridModel::fixedRows() const
{
    return m_table.fixedRows();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown.count();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_toldColumns >= 0 ? m_toldColumns : m_table.columnCount();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return previewText(
        m_table.cell(index.column(), m_shown.tableRow(index.row())), m_table.encoding());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || fixedRows() == 0 || section < 0
        || section >= m_table.columnCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return previewText(m_table.cell(section, 0), m_table.encoding());
}

void GridModel::beginInsertShownRows(int at, int count)
{
    beginInsertRows({}, at, at + count - 1);
}

void GridModel::beginRemoveShownRows(int at, int count)
{
    beginRemoveRows({}, at, at + count - 1);
}

void GridModel::beginInsertTableColumns(int first, int last)
{
    beginInsertColumns({}, first, last);
}

void GridModel::beginRemoveTableColumns(int first, int last)
{
    beginRemoveColumns({}, first, last);
}

void GridModel::cellsChanged(CellPosition topLeft, CellPosition bottomRight)
{
    if (topLeft.row < fixedRows())
        Q_EMIT headerDataChanged(Qt::Horizontal, topLeft.column, bottomRight.column);
    if (bottomRight.row < fixedRows())
        return;
    // The shown rows of the block, which a filter may leave with gaps.
    const int first = m_shown.shownAbove(std::max(topLeft.row, fixedRows()));
    const int last = m_shown.shownAbove(bottomRight.row + 1) - 1;
    if (first > last)
        return;
    Q_EMIT dataChanged(index(first, topLeft.column), index(last, bottomRight.column),
        { Qt::DisplayRole, Qt::AccessibleTextRole });
}

void GridModel::tellColumnsChanged(
    int columnsBefore, const std::vector<int> &places, ColumnChange kind)
{
    m_toldColumns = columnsBefore;
    if (kind == ColumnChange::Inserted) {
        for (const int place : places) {
            beginInsertColumns({}, place, place);
            ++m_toldColumns;
            endInsertColumns();
        }
    } else {
        for (auto place = places.rbegin(); place != places.rend(); ++place) {
            beginRemoveColumns({}, *place, *place);
            --m_toldColumns;
            endRemoveColumns();
        }
    }
    m_toldColumns = -1;
    if (!places.empty() && places.front() < m_table.columnCount() && m_table.rowCount() > 0) {
        cellsChanged(
            { places.front(), 0 }, { m_table.columnCount() - 1, m_table.rowCount() - 1 });
    }
}

void GridModel::allCellsChanged()
{
    if (columnCount() == 0)
        return;
    if (fixedRows() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
            { Qt::DisplayRole, Qt::AccessibleTextRole });
}

} // namespace tabwick
