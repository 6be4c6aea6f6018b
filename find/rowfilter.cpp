/*
 * Narrows a list of candidate rows to those whose cell in one column meets a rule. rowsMeeting()
 * chooses the text or the number path by the condition; each turns the rule into a test for one
 * cell and hands it to keepRowsWhere(), which walks the candidates. A value that cannot be used
 * returns an error before the walk, while cells too complex for an expression are known only after
 * it and discard the rows found.
 */
#include "rowfilter.h"

#include "cellmatcher.h"
#include "cellnumber.h"
#include "celltable.h"
#include "countedtext.h"
#include "findtexts.h"
#include "workprogress.h"

#include <QLocale>

#include <functional>

namespace tabwick {

namespace {

// Rows looked at between two reports of progress: a report is never per cell.
constexpr size_t RowsBetweenReports = 16384;

// The rows kept stay in the order of the candidates, so candidates in table order give a result in
// table order.
template <typename Meets>
FilterOutcome keepRowsWhere(const CellTable &table, int column, std::span<const int> candidates,
    WorkProgress *progress, Meets meets)
{
    FilterOutcome outcome;
    for (size_t start = 0; start < candidates.size(); start += RowsBetweenReports) {
        // Asked before each block: 40,000 candidates report 0, 16,384 and 32,768. A stop drops the
        // rows kept so far, so that part of a result is not taken for the whole.
        if (progress && !progress->keepGoing(qint64(start), qint64(candidates.size())))
            return { {}, {}, true };
        const size_t end = std::min(candidates.size(), start + RowsBetweenReports);
        for (size_t i = start; i < end; ++i) {
            if (meets(table.cell(column, candidates[i])))
                outcome.rows.push_back(candidates[i]);
        }
    }
    return outcome;
}

template <typename Compare>
FilterOutcome keepNumbers(const CellTable &table, const FilterRule &rule,
    std::span<const int> candidates, WorkProgress *progress, Compare compare)
{
    // Blanks typed around the number are no part of it.
    const QString typed = rule.value.trimmed();
    if (typed.isEmpty())
        return { {}, QStringLiteral("Type a number to compare with."), false };
    // The value is read by the same numberIn() as the cells, so both sides of the comparison
    // follow the same rules.
    const std::optional<double> value = numberIn(typed.toLatin1());
    if (!value)
        return { {}, QStringLiteral("\"%1\" is not a number.").arg(typed), false };
    return keepRowsWhere(table, rule.column, candidates, progress, [&](QByteArrayView cell) {
        const std::optional<double> number = numberIn(cell);
        // The cell is the left operand: for "<" with the value 10, a cell of 9 gives compare(9,
        // 10) and its row is kept. A cell without a number fails before compare() is called.
        return number && compare(*number, *value);
    });
}

FilterOutcome keepText(const CellTable &table, const FilterRule &rule,
    std::span<const int> candidates, WorkProgress *progress)
{
    FindQuery query { rule.value, {} };
    query.options.wholeCell = rule.condition != FilterCondition::Contains
        && rule.condition != FilterCondition::MatchesExpression;
    query.options.regularExpression = rule.condition == FilterCondition::MatchesExpression;
    const CellMatcher matcher(query, table.encoding());
    if (!matcher.expressionError().isEmpty())
        return { {}, matcher.expressionError(), false };
    // "is not" runs the same whole-cell match as "is" and keeps the rows where matches() answers
    // false.
    const bool is = rule.condition != FilterCondition::IsNot;
    if (rule.value.isEmpty()) {
        // An empty value is settled without the matcher. The == binds tighter than the ||, so for
        // a whole-cell condition an empty cell gives true == is: "is" keeps it and "is not" drops
        // it.
        const bool everyCell = !query.options.wholeCell;
        return keepRowsWhere(table, rule.column, candidates, progress,
            [&](QByteArrayView cell) { return everyCell || cell.isEmpty() == is; });
    }
    FilterOutcome outcome = keepRowsWhere(table, rule.column, candidates, progress,
        [&](QByteArrayView cell) { return matcher.matches(cell) == is; });
    // A cell the engine gave up on is neither met nor missed: no filter is
    // better than a wrong one.
    if (const qint64 tooComplex = matcher.tooComplexCells(); tooComplex > 0 && !outcome.stopped)
        return { {},
            FindTexts::withTooComplex(QString(), tooComplex)
                + QStringLiteral("; the filter was not changed"),
            false };
    return outcome;
}

} // namespace

QString conditionName(FilterCondition condition)
{
    switch (condition) {
    case FilterCondition::Contains:
        return QStringLiteral("contains");
    case FilterCondition::Is:
        return QStringLiteral("is");
    case FilterCondition::IsNot:
        return QStringLiteral("is not");
    case FilterCondition::MatchesExpression:
        return QStringLiteral("matches expression");
    case FilterCondition::Less:
        return QStringLiteral("<");
    case FilterCondition::LessOrEqual:
        return QStringLiteral("<=");
    case FilterCondition::Equal:
        return QStringLiteral("=");
    case FilterCondition::GreaterOrEqual:
        return QStringLiteral(">=");
    case FilterCondition::Greater:
        return QStringLiteral(">");
    }
    // Reached only by a value outside the enumeration; a condition added to it needs a case here
    // and in rowsMeeting().
    return {};
}

FilterOutcome rowsMeeting(const CellTable &table, const FilterRule &rule,
    std::span<const int> candidates, WorkProgress *progress)
{
    switch (rule.condition) {
    case FilterCondition::Contains:
    case FilterCondition::Is:
    case FilterCondition::IsNot:
    case FilterCondition::MatchesExpression:
        return keepText(table, rule, candidates, progress);
    case FilterCondition::Less:
        return keepNumbers(table, rule, candidates, progress, std::less<double>());
    case FilterCondition::LessOrEqual:
        return keepNumbers(table, rule, candidates, progress, std::less_equal<double>());
    case FilterCondition::Equal:
        return keepNumbers(table, rule, candidates, progress, std::equal_to<double>());
    case FilterCondition::GreaterOrEqual:
        return keepNumbers(table, rule, candidates, progress, std::greater_equal<double>());
    case FilterCondition::Greater:
        return keepNumbers(table, rule, candidates, progress, std::greater<double>());
    }
    // No rows and no error, which a caller cannot tell from a rule that no row meets.
    return {};
}

QString shownUnitsText(qint64 shown, qint64 units)
{
    // The English locale is fixed, so 3000 shows as "3,000" whatever the system's locale is.
    return QLocale(QLocale::English).toString(shown) + QStringLiteral(" of ")
        + counted(units, u"unit", u"units") + QStringLiteral(" shown");
}

} // namespace tabwick
