#pragma once

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace tabwick {

class CellTable;
class WorkProgress;

// What a filter asks of a cell. Text is matched as the search box matches
// it, in the document's encoding with A-Z read as a-z; an expression as
// Find and Replace matches one; the last five compare numbers, and a cell
// that holds no number meets none of them.
enum class FilterCondition {
    Contains,
    Is,
    IsNot,
    MatchesExpression,
    Less,
    LessOrEqual,
    Equal,
    GreaterOrEqual,
    Greater,
};

// The conditions in the order the Filter Rows window lists them.
inline constexpr FilterCondition FilterConditions[]
    = { FilterCondition::Contains, FilterCondition::Is, FilterCondition::IsNot,
          FilterCondition::MatchesExpression, FilterCondition::Less, FilterCondition::LessOrEqual,
          FilterCondition::Equal, FilterCondition::GreaterOrEqual, FilterCondition::Greater };
QString conditionName(FilterCondition condition);

struct FilterRule
{
    int column = 0;
    FilterCondition condition = FilterCondition::Contains;
    QString value;
};

struct FilterOutcome
{
    // The rows that meet the rule, in table order.
    std::vector<int> rows;
    // Why no row was looked at: a bad expression, a value that is no number.
    QString error;
    // The run was told to stop; `rows` is empty.
    bool stopped = false;
};

// The rows among `candidates`, table rows in order, whose cell in the rule's
// column meets the rule. An empty value is met by every cell with
// "contains" and an expression, by empty cells with "is" and by the others
// with "is not".
FilterOutcome rowsMeeting(const CellTable &table, const FilterRule &rule,
    std::span<const int> candidates, WorkProgress *progress = nullptr);

// "498 of 3,000 units shown".
QString shownUnitsText(qint64 shown, qint64 units);

} // namespace tabwick
