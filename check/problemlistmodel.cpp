#include "problemlistmodel.h"

#include "celltable.h"
#include "textcodec.h"

namespace tabwick {

ProblemListModel::ProblemListModel(
    const CellTable &table, const KnownEntries &known, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_known(known)
{
}

void ProblemListModel::setCheck(EntryCheck check)
{
    beginResetModel();
    m_check = std::move(check);
    endResetModel();
}

int ProblemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_check.count();
}

int ProblemListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProblemListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const int line = index.row();
    const CellPosition cell = m_check.problem(line).cell;
    const TextEncoding encoding = m_table.encoding();
    const auto tableText = [&](int column, int row) {
        const bool inside = row < m_table.rowCount() && column < m_table.columnCount();
        return previewText(inside ? m_table.cell(column, row) : QByteArrayView(), encoding);
    };
    switch (index.column()) {
    case UnitColumn:
        return tableText(0, cell.row);
    case FieldColumn:
        return tableText(cell.column, 0);
    case EntryColumn:
        return previewText(m_check.pieceOf(line), encoding);
    default:
        return problemText(m_check, line, m_known, encoding);
    }
}

QVariant ProblemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case UnitColumn:
        return QStringLiteral("Unit");
    case FieldColumn:
        return QStringLiteral("Field");
    case EntryColumn:
        return QStringLiteral("Entry");
    case ProblemColumn:
        return QStringLiteral("Problem");
    }
    return {};
}

} // namespace tabwick
