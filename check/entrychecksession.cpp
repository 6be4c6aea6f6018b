/*
 * Runs the entry check over the history's table and leaves the result in the list model, which
 * holds the copy that fixing, the status text and cell lookup read. A fix goes through the history
 * and is followed by a new check, so the list matches the edited table. When rows or columns move
 * the result is dropped, because its problems name cells by position.
 */
#include "entrychecksession.h"

#include "countedtext.h"
#include "problemlistmodel.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <numeric>
#include <vector>

namespace tabwick {

EntryCheckSession::EntryCheckSession(
    TableHistory &history, const ReferenceLists &lists, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_known(lists)
    , m_problemList(new ProblemListModel(history.editor().table(), m_known, this))
{
}

EntryCheckSession::~EntryCheckSession() = default;

void EntryCheckSession::check()
{
    m_problemList->setCheck(checkEntries(m_history.editor().table(), m_known));
    showStatus(checkedStatus());
}

QString EntryCheckSession::checkedStatus() const
{
    const EntryCheck &check = m_problemList->check();
    // Asked before the count: a table without keyword columns has no problems either, and would be
    // reported as all known.
    if (!check.keywordColumns())
        return QStringLiteral(
            "No field is named mounts, sub_units, light, upgrades, cargo_import or cargo");
    if (check.count() == 0)
        return QStringLiteral("All entries are known");
    return counted(check.count(), u"problem", u"problems") + QStringLiteral(" in ")
        + counted(check.units(), u"unit", u"units");
}

void EntryCheckSession::fix(std::span<const int> lines)
{
    fixLines(lines, QStringLiteral("Nothing to fix: no chosen line has a suggestion"));
}

void EntryCheckSession::fixLines(std::span<const int> lines, const QString &nothingToFix)
{
    const int fixed = fixEntries(m_history, m_problemList->check(), lines, m_known);
    // With nothing fixed the table is unchanged, so the list still holds and is kept.
    if (fixed == 0) {
        showStatus(nothingToFix);
        return;
    }
    // The fixed lines are gone from the table, so the check runs before the counts are read; the
    // status set below replaces the one check() shows.
    check();
    showStatus(QStringLiteral("Fixed ") + counted(fixed, u"entry", u"entries")
        + QStringLiteral("; ") + checkedStatus());
}

void EntryCheckSession::fixAll()
{
    std::vector<int> lines(size_t(m_problemList->check().count()));
    std::iota(lines.begin(), lines.end(), 0);
    fixLines(lines, QStringLiteral("Nothing to fix: no line has a suggestion"));
}

void EntryCheckSession::forget()
{
    // Leaving early keeps the status of a check that found nothing, and lets a second signal for
    // the same change pass without effect.
    if (m_problemList->check().count() == 0)
        return;
    m_problemList->setCheck({});
    showStatus(QStringLiteral("Rows or columns changed since the check: Check Again"));
}

void EntryCheckSession::forgetOnMovesOf(const QAbstractItemModel &table)
{
    for (const auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
             &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved })
        connect(&table, signal, this, &EntryCheckSession::forget);
    connect(&table, &QAbstractItemModel::modelReset, this, &EntryCheckSession::forget);
    connect(&table, &QAbstractItemModel::layoutChanged, this, &EntryCheckSession::forget);
}

CellPosition EntryCheckSession::cellOf(int line) const
{
    // `line` has to be a line of the current list, which forget() empties.
    return m_problemList->check().problem(line).cell;
}

void EntryCheckSession::showStatus(const QString &status)
{
    m_status = status;
    Q_EMIT statusChanged(status);
}

} // namespace tabwick
