#include "matchlistmodel.h"

#include "celltable.h"
#include "textcodec.h"

namespace tabwick {

MatchListModel::MatchListModel(const CellTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
}

void MatchListModel::setMatches(std::vector<CellPosition> matches)
{
    beginResetModel();
    m_matches = std::move(matches);
    endResetModel();
}

void MatchListModel::cellsChanged()
{
    if (m_matches.empty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
        { Qt::DisplayRole, Qt::AccessibleTextRole });
}

int MatchListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_matches.size());
}

int MatchListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MatchListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const CellPosition cell = m_matches[size_t(index.row())];
    QByteArrayView bytes;
    switch (index.column()) {
    case UnitColumn:
        bytes = m_table.cell(0, cell.row);
        break;
    case FieldColumn:
        bytes = m_table.cell(cell.column, 0);
        break;
    default:
        bytes = m_table.cell(cell.column, cell.row);
        break;
    }
    // A cut preview: a cell of megabytes would stall every repaint.
    return previewText(bytes, m_table.encoding());
}

QVariant MatchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case UnitColumn:
        return QStringLiteral("Unit");
    case FieldColumn:
        return QStringLiteral("Field");
    case TextColumn:
        return QStringLiteral("Text");
    }
    return {};
}

} // namespace tabwick
