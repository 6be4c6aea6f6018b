#pragma once

#include "cellmatcher.h"
#include "tablefind.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tabwick {

class MatchListModel;
class StringGrid;
class TableHistory;

// Find and Replace on the grid: what is found becomes the current cell
// through the grid's selection, changes are steps of the history, and each
// call returns the text for a status line. It remembers the last search,
// from the search box or the window, for F3 to repeat.
class FindSession : public QObject
{
    Q_OBJECT

public:
    FindSession(StringGrid &grid, TableHistory &history, QObject *parent = nullptr);

    struct Report
    {
        QString status;
        // A replacement refused: why, for a message box.
        QString refusal;
        bool found = false;
    };

    Report find(const FindQuery &query, FindDirection direction);
    // Fills the match list; the list empties when rows or columns come or go.
    Report findAll(const FindQuery &query);
    // Replaces in the current cell when it matches, then finds the next match.
    Report replace(const FindQuery &query, QStringView replacement);
    Report replaceAll(const FindQuery &query, QStringView replacement);

    MatchListModel &matchList() { return *m_matchList; }
    // Makes the cell of a line of the match list current.
    void showMatch(int line);

    // The last search, which F3 repeats; the search box's too.
    void remember(const FindQuery &query) { m_last = query; }
    const std::optional<FindQuery> &lastQuery() const { return m_last; }

private:
    // The matcher and scope for the query, or the status naming a bad expression.
    struct Prepared
    {
        CellMatcher matcher;
        FindScope scope;
    };
    Prepared prepare(const FindQuery &query);
    Report badExpression(const CellMatcher &matcher) const;
    Report found();

    StringGrid &m_grid;
    TableHistory &m_history;
    MatchListModel *m_matchList;
    std::optional<FindQuery> m_last;
};

} // namespace tabwick
