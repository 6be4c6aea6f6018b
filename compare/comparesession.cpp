/*
 * Holds a second table read from a file and keeps the list of its differences from the history's
 * table. Reading a file and taking changes both lead to a fresh comparison, which replaces the
 * whole list and then announces a status text. The list's lines name cells by row and column
 * number, so they hold only until rows or columns move; the list is then emptied.
 */
#include "comparesession.h"

#include "countedtext.h"
#include "differencelistmodel.h"
#include "documentfile.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "taketheirs.h"

#include <QLocale>
#include <QStringList>

#include <numeric>
#include <vector>

namespace tabwick {

// The list model is handed m_other, which is declared before it and so already constructed here.
CompareSession::CompareSession(TableHistory &history, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_differenceList(new DifferenceListModel(history.editor().table(), m_other, this))
{
}

CompareSession::~CompareSession() = default;

void CompareSession::compareWith(const QString &path)
{
    // Read whole before anything changes: a failed read leaves the last comparison.
    CellTableEditor reader;
    readCsvFile(reader, path);
    // The old lines were found against the old other table, so they go before that table is
    // replaced.
    m_differenceList->setComparison({});
    m_other = std::move(reader.table());
    m_otherPath = path;
    compare();
}

void CompareSession::compareAgain()
{
    // The path is empty until a first read has succeeded.
    if (!m_otherPath.isEmpty())
        compareWith(m_otherPath);
}

void CompareSession::compare()
{
    m_differenceList->setComparison(compareTables(m_history.editor().table(), m_other));
    showStatus(comparedStatus());
}

QString CompareSession::comparedStatus() const
{
    using Kind = TableDifference::Kind;
    const TableComparison &comparison = m_differenceList->comparison();
    // The noun goes with the first count of units and of fields shown.
    QStringList parts;
    // With 3 units changed, 1 unit only here and 2 fields only there, the parts join to "3 units
    // changed, 1 only here, 2 fields only there". Zero counts are left out and do not use up the
    // noun.
    const auto add
        = [&parts](int n, QStringView one, QStringView many, const QString &what, bool &named) {
              if (n == 0)
                  return;
              parts.append(named ? QLocale(QLocale::English).toString(n) + u' ' + what
                                 : counted(n, one, many) + u' ' + what);
              named = true;
          };
    bool unitsNamed = false;
    add(comparison.changedUnits, u"unit", u"units", QStringLiteral("changed"), unitsNamed);
    add(comparison.count(Kind::UnitOnlyHere), u"unit", u"units", QStringLiteral("only here"),
        unitsNamed);
    add(comparison.count(Kind::UnitOnlyThere), u"unit", u"units", QStringLiteral("only there"),
        unitsNamed);
    bool fieldsNamed = false;
    add(comparison.count(Kind::FieldOnlyHere), u"field", u"fields", QStringLiteral("only here"),
        fieldsNamed);
    add(comparison.count(Kind::FieldOnlyThere), u"field", u"fields", QStringLiteral("only there"),
        fieldsNamed);
    if (parts.isEmpty())
        return QStringLiteral("The files hold the same units and fields");
    return parts.join(QStringLiteral(", "));
}

QString CompareSession::takeTheirs(std::span<const int> lines)
{
    const TakeOutcome outcome
        = tabwick::takeTheirs(m_history, m_other, m_differenceList->comparison(), lines);
    // A refusal leaves the list and the status as they were.
    if (!outcome.refusal.isEmpty())
        return outcome.refusal;
    if (outcome.taken > 0)
        compare();
    const QString told = outcome.taken > 0
        ? QStringLiteral("Took ") + counted(outcome.taken, u"change", u"changes")
        : QStringLiteral("Nothing to take in the chosen lines");
    // After a take this replaces the status compare() has just shown, so statusChanged is emitted
    // twice.
    showStatus(told + QStringLiteral("; ") + comparedStatus());
    return {};
}

QString CompareSession::takeAll()
{
    std::vector<int> lines(m_differenceList->comparison().lines.size());
    std::iota(lines.begin(), lines.end(), 0);
    return takeTheirs(lines);
}

void CompareSession::forget()
{
    // With the list already empty, further signals leave the status alone.
    if (m_differenceList->comparison().lines.empty())
        return;
    m_differenceList->setComparison({});
    showStatus(QStringLiteral("Rows or columns changed since the comparison: Compare Again"));
}

void CompareSession::forgetOnMovesOf(const QAbstractItemModel &table)
{
    // These four signals share one signature, so one array can hold them; the two below differ.
    for (const auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
             &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved })
        connect(&table, signal, this, &CompareSession::forget);
    connect(&table, &QAbstractItemModel::modelReset, this, &CompareSession::forget);
    connect(&table, &QAbstractItemModel::layoutChanged, this, &CompareSession::forget);
}

std::optional<CellPosition> CompareSession::cellOf(int line) const
{
    const std::vector<TableDifference> &lines = m_differenceList->comparison().lines;
    // The range is tested before the line is read; a negative hereRow means no cell here.
    if (line < 0 || size_t(line) >= lines.size() || lines[size_t(line)].hereRow < 0)
        return std::nullopt;
    return CellPosition { lines[size_t(line)].hereColumn, lines[size_t(line)].hereRow };
}

void CompareSession::showStatus(const QString &status)
{
    // Stored before the signal, so a slot calling status() reads the new text.
    m_status = status;
    Q_EMIT statusChanged(status);
}

} // namespace tabwick
