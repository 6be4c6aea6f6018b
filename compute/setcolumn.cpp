/*
 * Runs an expression over the chosen rows and puts the values into one column as a single history
 * step. Evaluating, dropping unchanged cells and quoting all come before the one write, so each
 * early return leaves the table as it was.
 */
#include "setcolumn.h"

#include "countedtext.h"
#include "sortrows.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "typedcell.h"
#include "writecells.h"

namespace tabwick {

QString setColumnStepName(const CellTable &table, int column, qsizetype rows)
{
    return QStringLiteral("Set %1 in %2")
        .arg(sortFieldName(table, column), counted(rows, u"row", u"rows"));
}

SetColumnOutcome setColumn(TableHistory &history, int column, std::span<const int> rows,
    QStringView expression, WorkProgress *progress)
{
    const CellTable &table = history.editor().table();
    ColumnResults results = evaluateColumn(table, column, rows, expression, { progress, {} });
    switch (results.status) {
    case ColumnResults::Status::Done:
        break;
    case ColumnResults::Status::Failed:
        return { results.error + QStringLiteral("\r\rNothing has been changed."), false };
    case ColumnResults::Status::Stopped:
    case ColumnResults::Status::TimedOut:
        return { {}, true };
    }
    CellChanges changes;
    // Compared before quoting, while the table still holds the old bytes.
    for (int i = 0; i < results.cells.count(); ++i) {
        const CellPosition cell = results.cells.cell(i);
        if (results.cells.text(i) != table.cell(cell.column, cell.row))
            changes.add(cell, results.cells.text(i));
    }
    if (QString refusal = quoteCellsToReadBack(table, changes); !refusal.isEmpty())
        return { refusal, false };
    // The name counts the rows the expression ran on, not the cells that changed: 498 rows with 3
    // new values still count as 498.
    writeCells(
        history, setColumnStepName(table, column, qsizetype(rows.size())), std::move(changes));
    return {};
}

} // namespace tabwick
