#include "gridmodel.h"

#include "celltable.h"
#include "textcodec.h"

#include <algorithm>

namespace tabwick {

GridModel::GridModel(const CellTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
}

int GridModel::fixedRows() const
{
    return m_table.fixedRows();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(m_table.rowCount() - fixedRows(), 0);
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return previewText(m_table.cell(index.column(), index.row() + fixedRows()), m_table.encoding());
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

void GridModel::beginInsertTableRows(int first, int last)
{
    beginInsertRows({}, first - fixedRows(), last - fixedRows());
}

void GridModel::beginRemoveTableRows(int first, int last)
{
    beginRemoveRows({}, first - fixedRows(), last - fixedRows());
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
    Q_EMIT dataChanged(index(std::max(topLeft.row - fixedRows(), 0), topLeft.column),
        index(bottomRight.row - fixedRows(), bottomRight.column),
        { Qt::DisplayRole, Qt::AccessibleTextRole });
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
