#pragma once

#include "cellmatcher.h"
#include "search.h"
#include "tablefind.h"
#include "workprogress.h"

#include <QObject>
#include <QString>

class QAbstractItemModel;

#include <optional>

namespace tabwick {

class MatchListModel;
class TableEditor;
class TableHistory;

// Find and Replace on the history's table: what is found becomes the current
// cell as a selection by the user does, changes are steps of the history,
// and each call returns the text for a status line. It remembers the last
// search, from the search box or the window, for F3 to repeat.
class FindSession : public QObject
{
    Q_OBJECT

public:
    // `tableModel` shows the table: its rows and columns coming or going empty
    // the match list.
    FindSession(
        TableHistory &history, const QAbstractItemModel &tableModel, QObject *parent = nullptr);

    struct Report
    {
        QString status;
        // A replacement refused: why, for a message box.
        QString refusal;
        bool found = false;
    };

    // Each search runs over the table telling `progress`, which may stop it:
    // it then changes nothing (the current cell, the match list, the table)
    // and says so. Cells the expression was too complex for are named too.
    Report find(const FindQuery &query, FindDirection direction, WorkProgress *progress = nullptr);
    // Fills the match list; the list empties when rows or columns come or go.
    Report findAll(const FindQuery &query, WorkProgress *progress = nullptr);
    // Replaces in the current cell when it matches, then finds the next match.
    Report replace(
        const FindQuery &query, QStringView replacement, WorkProgress *progress = nullptr);
    Report replaceAll(
        const FindQuery &query, QStringView replacement, WorkProgress *progress = nullptr);

    MatchListModel &matchList() { return *m_matchList; }
    // Makes the cell of a line of the match list current.
    void showMatch(int line);

    // The search box's search from the current cell, remembered for F3.
    SearchOutcome searchBox(const QString &text);
    // What F3 repeats: the search box's text while the box has the focus or
    // when nothing was searched yet, else the last search.
    std::optional<FindQuery> repeatedQuery(const QString &boxText, bool boxFocused) const;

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

    TableEditor &m_editor;
    TableHistory &m_history;
    MatchListModel *m_matchList;
    // The last search, the window's or the search box's, which F3 repeats.
    std::optional<FindQuery> m_last;
};

} // namespace tabwick
