/*
 * Turns the held check into the texts of a four-column list, reading unit and field names from the
 * table as it is now but the entry from the check's own copy.
 */
#include "problemlistmodel.h"

#include "celltable.h"

namespace tabwick {

ProblemListModel::ProblemListModel(
    const CellTable &table, const KnownEntries &known, QObject *parent)
    : CellListModel({ QStringLiteral("Unit"), QStringLiteral("Field"), QStringLiteral("Entry"),
                        QStringLiteral("Problem") },
        parent)
    , m_table(table)
    , m_known(known)
{
}

void ProblemListModel::setCheck(EntryCheck check)
{
    // The line count changes with the check, so the swap happens inside a reset and views drop the
    // old lines.
    beginResetModel();
    m_check = std::move(check);
    endResetModel();
}

QString ProblemListModel::lineText(int line, int column) const
{
    const CellPosition cell = m_check.problem(line).cell;
    switch (column) {
    case UnitColumn:
        return cellText(m_table, 0, cell.row);
    case FieldColumn:
        return cellText(m_table, cell.column, 0);
    case EntryColumn:
        return cellText(m_table, m_check.pieceOf(line));
    default:
        return problemText(m_check, line, m_known, m_table.encoding());
    }
}

} // namespace tabwick
