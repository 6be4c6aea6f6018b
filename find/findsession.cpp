#include "findsession.h"

#include "findtexts.h"
#include "matchlistmodel.h"
#include "replacecells.h"
#include "stringgrid.h"
#include "tablehistory.h"

#include <QUndoStack>

namespace tabwick {

FindSession::FindSession(StringGrid &grid, TableHistory &history, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_history(history)
    , m_matchList(new MatchListModel(grid.table(), this))
{
    // Matches are places in the table: once rows or columns move they name other cells.
    QAbstractItemModel *table = grid.model();
    for (const auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
             &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved })
        connect(table, signal, m_matchList, &MatchListModel::clear);
    connect(table, &QAbstractItemModel::modelReset, m_matchList, &MatchListModel::clear);
    connect(table, &QAbstractItemModel::layoutChanged, m_matchList, &MatchListModel::clear);
    // Once per step, not once per cell a Replace All writes.
    connect(
        &history.stack(), &QUndoStack::indexChanged, m_matchList, &MatchListModel::cellsChanged);
}

FindSession::Prepared FindSession::prepare(const FindQuery &query)
{
    m_last = query;
    FindScope scope;
    if (query.options.thisColumnOnly)
        scope.column = m_grid.currentColumn();
    return { CellMatcher(query, m_grid.textEncoding()), scope };
}

FindSession::Report FindSession::badExpression(const CellMatcher &matcher) const
{
    return { matcher.expressionError(), QString(), false };
}

FindSession::Report FindSession::found()
{
    // A found cell mends a " No matches found" left by an earlier search.
    m_history.showStatus();
    return { QString(), QString(), true };
}

FindSession::Report FindSession::find(const FindQuery &query, FindDirection direction)
{
    const Prepared prepared = prepare(query);
    if (!prepared.matcher.expressionError().isEmpty())
        return badExpression(prepared.matcher);
    const std::optional<CellPosition> current = m_grid.currentCell();
    std::optional<CellPosition> match;
    if (current)
        match = findMatch(m_grid.table(), prepared.matcher, *current, direction, prepared.scope);
    if (!match)
        return { FindTexts::NoMatchingCells.toString(), QString(), false };
    m_grid.selectCell(match->column, match->row);
    return found();
}

FindSession::Report FindSession::findAll(const FindQuery &query)
{
    const Prepared prepared = prepare(query);
    if (!prepared.matcher.expressionError().isEmpty()) {
        m_matchList->clear();
        return badExpression(prepared.matcher);
    }
    std::vector<CellPosition> matches
        = findAllMatches(m_grid.table(), prepared.matcher, prepared.scope);
    // In table order, so the cells of a row lie together.
    qint64 rows = 0;
    for (size_t i = 0; i < matches.size(); ++i)
        rows += i == 0 || matches[i].row != matches[i - 1].row;
    const qint64 cells = qint64(matches.size());
    m_matchList->setMatches(std::move(matches));
    if (cells == 0)
        return { FindTexts::NoMatchingCells.toString(), QString(), false };
    Report report = found();
    report.status = FindTexts::matchingCells(cells, rows);
    return report;
}

FindSession::Report FindSession::replace(const FindQuery &query, QStringView replacement)
{
    const Prepared prepared = prepare(query);
    if (!prepared.matcher.expressionError().isEmpty())
        return badExpression(prepared.matcher);
    int replaced = 0;
    if (const std::optional<CellPosition> current = m_grid.currentCell()) {
        const ReplaceOutcome outcome
            = replaceInCell(m_history, prepared.matcher, replacement, *current);
        if (!outcome.refusal.isEmpty())
            return { QString(), outcome.refusal, false };
        replaced = outcome.cells;
    }
    Report next = find(query, FindDirection::Next);
    if (next.found && replaced > 0)
        next.status = FindTexts::replacedCells(replaced);
    return next;
}

FindSession::Report FindSession::replaceAll(const FindQuery &query, QStringView replacement)
{
    const Prepared prepared = prepare(query);
    if (!prepared.matcher.expressionError().isEmpty())
        return badExpression(prepared.matcher);
    const ReplaceOutcome outcome
        = tabwick::replaceAll(m_history, prepared.matcher, replacement, prepared.scope);
    if (!outcome.refusal.isEmpty())
        return { QString(), outcome.refusal, false };
    return { FindTexts::replacedCells(outcome.cells), QString(), outcome.cells > 0 };
}

void FindSession::showMatch(int line)
{
    if (line < 0 || line >= m_matchList->rowCount())
        return;
    const CellPosition cell = m_matchList->cellAt(line);
    m_grid.selectCell(cell.column, cell.row);
}

} // namespace tabwick
