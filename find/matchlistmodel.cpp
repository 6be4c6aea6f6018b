/*
 * Stores only cell positions and reads a line's text from the table when lineText() is called, so
 * the positions must stay inside the table until setMatches() replaces them.
 */
#include "matchlistmodel.h"

#include "celltable.h"

namespace tabwick {

MatchListModel::MatchListModel(const CellTable &table, QObject *parent)
    : CellListModel(
        { QStringLiteral("Unit"), QStringLiteral("Field"), QStringLiteral("Text") }, parent)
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
    // An empty list has no last line: rowCount() - 1 would be -1.
    if (m_matches.empty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
        { Qt::DisplayRole, Qt::AccessibleTextRole });
}

QString MatchListModel::lineText(int line, int column) const
{
    const CellPosition cell = m_matches[size_t(line)];
    switch (column) {
    case UnitColumn:
        // A match at column 3, row 7 shows the cells (0, 7), (3, 0) and (3, 7).
        return cellText(m_table, m_table.cell(0, cell.row));
    case FieldColumn:
        return cellText(m_table, m_table.cell(cell.column, 0));
    default:
        return cellText(m_table, m_table.cell(cell.column, cell.row));
    }
}

} // namespace tabwick
