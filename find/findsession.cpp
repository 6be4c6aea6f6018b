/*
 * Carries out find, list and replace actions on the table being edited and reports each as texts
 * and a found flag. An action first goes through prepare(), which remembers the query and builds a
 * matcher and a scope; a bad expression ends it there. Searches then move the current cell or fill
 * the match list, while replacements are written through the history. The remembered query is
 * shared with the search box, so that either kind of search can be repeated.
 */
#include "findsession.h"

#include "findtexts.h"
#include "matchlistmodel.h"
#include "replacecells.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QAbstractItemModel>
#include <QUndoStack>

namespace tabwick {

FindSession::FindSession(
    TableHistory &history, const QAbstractItemModel &tableModel, QObject *parent)
    : QObject(parent)
    , m_editor(history.editor())
    , m_history(history)
    , m_matchList(new MatchListModel(m_editor.table(), this))
{
    // Matches are places in the table: once rows or columns move they name other cells.
    for (const auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
             &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved })
        connect(&tableModel, signal, m_matchList, &MatchListModel::clear);
    connect(&tableModel, &QAbstractItemModel::modelReset, m_matchList, &MatchListModel::clear);
    connect(&tableModel, &QAbstractItemModel::layoutChanged, m_matchList, &MatchListModel::clear);
    // Once per step, not once per cell a Replace All writes.
    connect(
        &history.stack(), &QUndoStack::indexChanged, m_matchList, &MatchListModel::cellsChanged);
}

FindSession::Prepared FindSession::prepare(const FindQuery &query)
{
    // Stored before the expression is checked, so a query that fails is also the one
    // repeatedQuery() gives back.
    m_last = query;
    FindScope scope;
    scope.hiddenColumns = m_editor.hiddenColumns();
    // A table without a current cell has no row to look at, in any column.
    const std::optional<CellPosition> current = m_editor.currentCell();
    if (query.options.thisColumnOnly && current)
        scope.column = current->column;
    // Stays unset when no filter is in force. The scope points at the editor's own object and
    // holds no copy, so it is for use within one action.
    if (query.options.shownRowsOnly && m_editor.shownRows().isFiltered())
        scope.shownRows = &m_editor.shownRows();
    // A new matcher for each action starts its count of too complex cells at zero.
    return { CellMatcher(query, m_editor.table().encoding()), scope };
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

FindSession::Report FindSession::find(
    const FindQuery &query, FindDirection direction, WorkProgress *progress)
{
    const Prepared prepared = prepare(query);
    if (!prepared.matcher.expressionError().isEmpty())
        return badExpression(prepared.matcher);
    const std::optional<CellPosition> current = m_editor.currentCell();
    std::optional<CellPosition> match;
    StoppableRun run(progress);
    if (current) {
        match = findMatch(
            m_editor.table(), prepared.matcher, *current, direction, prepared.scope, &run);
    }
    // Asked before the match is looked at: a stopped search has not seen all its cells, so finding
    // none there does not mean that there are none.
    if (run.stopped())
        return { FindTexts::stopped(u"Find"), QString(), false };
    // Read only after the search, since the matcher adds to this count as it goes.
    const qint64 tooComplex = prepared.matcher.tooComplexCells();
    if (!match) {
        return { FindTexts::withTooComplex(FindTexts::NoMatchingCells.toString(), tooComplex),
            QString(), false };
    }
    m_editor.showCell(*match);
    Report report = found();
    report.status = FindTexts::withTooComplex(report.status, tooComplex);
    return report;
}

FindSession::Report FindSession::findAll(const FindQuery &query, WorkProgress *progress)
{
    const Prepared prepared = prepare(query);
    if (!prepared.matcher.expressionError().isEmpty()) {
        // A bad expression empties the list, whereas a stopped search returns before setMatches()
        // and leaves the earlier matches standing.
        m_matchList->clear();
        return badExpression(prepared.matcher);
    }
    StoppableRun run(progress);
    std::vector<CellPosition> matches
        = findAllMatches(m_editor.table(), prepared.matcher, prepared.scope, &run);
    if (run.stopped())
        return { FindTexts::stopped(u"Find All"), QString(), false };
    const qint64 tooComplex = prepared.matcher.tooComplexCells();
    // In table order, so the cells of a row lie together.
    qint64 rows = 0;
    // Counts a row at its first match: matches in rows 2, 2 and 5 add 1, 0 and 1, which makes 2
    // rows.
    for (size_t i = 0; i < matches.size(); ++i)
        rows += i == 0 || matches[i].row != matches[i - 1].row;
    // Taken before the vector is moved into the list, after which its size can no longer be relied
    // on.
    const qint64 cells = qint64(matches.size());
    // Done for an empty result too, so that matches of an earlier query do not stay listed.
    m_matchList->setMatches(std::move(matches));
    if (cells == 0) {
        return { FindTexts::withTooComplex(FindTexts::NoMatchingCells.toString(), tooComplex),
            QString(), false };
    }
    Report report = found();
    report.status = FindTexts::withTooComplex(FindTexts::matchingCells(cells, rows), tooComplex);
    return report;
}

FindSession::Report FindSession::replace(
    const FindQuery &query, QStringView replacement, WorkProgress *progress)
{
    const Prepared prepared = prepare(query);
    if (!prepared.matcher.expressionError().isEmpty())
        return badExpression(prepared.matcher);
    int replaced = 0;
    if (const std::optional<CellPosition> current = m_editor.currentCell()) {
        const ReplaceOutcome outcome
            = replaceInCell(m_history, prepared.matcher, replacement, *current);
        // A refusal goes into the second text of the report and ends the action here, so the
        // current cell does not move on.
        if (!outcome.refusal.isEmpty())
            return { QString(), outcome.refusal, false };
        replaced = outcome.cells;
    }
    // Runs after the replacement and from the same current cell. It prepares the query anew, so
    // its matcher shares no counts with the one used above.
    Report next = find(query, FindDirection::Next, progress);
    // The number replaced takes the place of the status only when there is a next match; otherwise
    // the status from find() stays, so the user learns that the search ended.
    if (next.found && replaced > 0)
        next.status = FindTexts::replacedCells(replaced);
    return next;
}

FindSession::Report FindSession::replaceAll(
    const FindQuery &query, QStringView replacement, WorkProgress *progress)
{
    const Prepared prepared = prepare(query);
    if (!prepared.matcher.expressionError().isEmpty())
        return badExpression(prepared.matcher);
    // The namespace is needed: inside the class the plain name means this method, which hides the
    // free function.
    const ReplaceOutcome outcome
        = tabwick::replaceAll(m_history, prepared.matcher, replacement, prepared.scope, progress);
    if (outcome.stopped)
        return { FindTexts::stopped(u"Replace All") + QStringLiteral("; nothing was replaced"),
            QString(), false };
    if (!outcome.refusal.isEmpty())
        return { QString(), outcome.refusal, false };
    // Replacing nothing counts as not found, though it is neither stopped nor refused.
    return { FindTexts::replacedCells(outcome.cells), QString(), outcome.cells > 0 };
}

void FindSession::showMatch(int line)
{
    // The list is cleared when the table's rows or columns move, so a line number is held against
    // its present length.
    if (line < 0 || line >= m_matchList->rowCount())
        return;
    m_editor.showCell(m_matchList->cellAt(line));
}

SearchOutcome FindSession::searchBox(const QString &text)
{
    const SearchOutcome outcome = searchGrid(m_editor, text);
    // Kept in the form prepare() would store, so that a repeat looks for whole cells and ignores
    // case, as the box does.
    m_last = FindQuery::searchBox(text);
    return outcome;
}

std::optional<FindQuery> FindSession::repeatedQuery(const QString &boxText, bool boxFocused) const
{
    // Text in the box wins while the box has the focus, or when nothing has been searched for yet.
    // Otherwise the last query is repeated, and with an empty box and no last query the result is
    // empty.
    if (!boxText.isEmpty() && (boxFocused || !m_last))
        return FindQuery::searchBox(boxText);
    return m_last;
}

} // namespace tabwick
