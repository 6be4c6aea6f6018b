/*
 * Serves a flat list to Qt views, with its size taken from a subclass's line count and the column
 * names given at construction. A view's request for a text passes through data() to the subclass's
 * lineText(), which can use cellText() to turn a cell's bytes into a preview in the table's
 * encoding.
 */
#include "celllistmodel.h"

#include "celltable.h"
#include "textcodec.h"

namespace tabwick {

CellListModel::CellListModel(QList<QString> columnNames, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columnNames(std::move(columnNames))
{
}

int CellListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : lineCount();
}

int CellListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnNames.size());
}

QVariant CellListModel::data(const QModelIndex &index, int role) const
{
    // Also turns away a row or column past the present counts, so lineText() gets only places that
    // exist.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return lineText(index.row(), index.column());
}

QVariant CellListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_columnNames.size())
        return {};
    return m_columnNames[section];
}

QString CellListModel::cellText(const CellTable &table, int column, int row)
{
    // Only the upper ends are tested: neither number may be negative.
    const bool inside = row < table.rowCount() && column < table.columnCount();
    return cellText(table, inside ? table.cell(column, row) : QByteArrayView());
}

QString CellListModel::cellText(const CellTable &table, QByteArrayView bytes)
{
    return previewText(bytes, table.encoding());
}

} // namespace tabwick
