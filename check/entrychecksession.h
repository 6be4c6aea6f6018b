#pragma once

#include "cellposition.h"
#include "entrycheck.h"
#include "referencefiles.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QString>

#include <span>

namespace tabwick {

class ProblemListModel;
class TableHistory;

// Check Entries on the table a history changes: checks fill the problem
// list, fixes are steps of the history, and each tells its outcome as the
// status line's text.
class EntryCheckSession : public QObject
{
    Q_OBJECT

public:
    // The lists as loaded at start-up; they are read here once.
    EntryCheckSession(
        TableHistory &history, const ReferenceLists &lists, QObject *parent = nullptr);
    ~EntryCheckSession() override;

    ProblemListModel &problemList() { return *m_problemList; }
    const QString &status() const { return m_status; }

    // Checks the table as it is now, unsaved edits included.
    void check();
    // Fixes the given lines of the list (or every line) that have a
    // suggestion, as one step, then checks again.
    void fix(std::span<const int> lines);
    void fixAll();
    // The table's rows or columns moved: the lines would name other cells.
    void forget();
    // Forgets the list whenever the rows or columns of `table`, a model of
    // the history's table, come, go or move.
    void forgetOnMovesOf(const QAbstractItemModel &table);

    CellPosition cellOf(int line) const;

Q_SIGNALS:
    void statusChanged(const QString &status);

private:
    void fixLines(std::span<const int> lines, const QString &nothingToFix);
    void showStatus(const QString &status);
    QString checkedStatus() const;

    TableHistory &m_history;
    const KnownEntries m_known;
    ProblemListModel *m_problemList;
    QString m_status;
};

} // namespace tabwick
