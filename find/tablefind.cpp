#include "tablefind.h"

#include "celltable.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace tabwick {

namespace {

// Below this many rows one thread searches: a second one costs more than it saves.
constexpr int TwoThreadsFrom = 65536;
// Rows are looked at in runs of this many: a run of loaded lines that cannot
// hold a match is passed over in one scan of its bytes.
constexpr int RowsPerRun = 256;

bool twoThreadsFor(int rows)
{
    return rows >= TwoThreadsFrom && std::thread::hardware_concurrency() >= 2;
}

struct Columns
{
    int from; // the first column looked at
    int to; // one past the last
    const std::vector<bool> *hidden; // passed over

    bool shows(int column) const
    {
        return size_t(column) >= hidden->size() || !(*hidden)[size_t(column)];
    }
};

Columns columnsOf(const CellTable &table, const FindScope &scope)
{
    if (!scope.column)
        return { 0, table.columnCount(), &scope.hiddenColumns };
    const int column = std::clamp(*scope.column, 0, table.columnCount());
    return { column, std::min(column + 1, table.columnCount()), &scope.hiddenColumns };
}

// Calls found(column, cell) for the matching cells of `row` in [from, to),
// left to right, until it returns true.
template <typename Found>
void forMatchesInRow(
    const CellTable &table, const CellMatcher &matcher, int row, Columns columns, Found found)
{
    if (columns.from >= columns.to)
        return;
    const int stored = table.storedCellCount(row);
    if (columns.from < stored) {
        if (columns.to - columns.from == 1) {
            // One cell is found by counting commas, cheaper than the line check.
            const QByteArrayView cell = table.cell(columns.from, row);
            if (columns.shows(columns.from) && matcher.matches(cell) && found(columns.from, cell))
                return;
        } else if (matcher.mayMatchIn(table.line(row))) {
            int column = columns.from;
            bool stopped = false;
            table.findInRow(row, columns.from, columns.to, [&](QByteArrayView cell) {
                const int at = column++;
                stopped = columns.shows(at) && matcher.matches(cell) && found(at, cell);
                return stopped;
            });
            if (stopped)
                return;
        }
    }
    if (!matcher.matchesEmptyCell())
        return;
    for (int column = std::max(columns.from, stored); column < columns.to; ++column) {
        if (columns.shows(column) && found(column, QByteArrayView()))
            return;
    }
}

// The first (Next) or last (Previous) matching column of `row` in `columns`.
std::optional<int> matchInRow(const CellTable &table, const CellMatcher &matcher, int row,
    Columns columns, FindDirection direction)
{
    std::optional<int> hit;
    forMatchesInRow(table, matcher, row, columns, [&](int column, QByteArrayView) {
        hit = column;
        return direction == FindDirection::Next;
    });
    return hit;
}

// Whether the `count` rows from `first` to `last`, a run in the direction
// `rowStep` (1 or -1) unless it wraps round the table, may hold a match:
// false only for loaded lines that follow each other in the file and whose
// bytes cannot hold one.
bool runMayMatch(
    const CellTable &table, const CellMatcher &matcher, int first, int last, int count, int rowStep)
{
    if (!matcher.filtersBytes() || last != first + rowStep * (count - 1))
        return true;
    const int low = std::min(first, last);
    const QByteArrayView run = table.loadedRun(low, low + count);
    return run.isNull() || matcher.mayMatchIn(run);
}

// Calls visit(row) for the rows rowAt(step) of the steps [first, last) in
// order until it returns true, passing over runs of rows that cannot match;
// gives up once `stop` is set. Whether a visit returned true. rowAt() goes
// down (rowStep 1) or up (-1) the table, wrapping round at its end.
template <typename RowAt, typename Visit>
bool visitRowsThatMayMatch(const CellTable &table, const CellMatcher &matcher, int first, int last,
    int rowStep, RowAt rowAt, Visit visit, const std::atomic<bool> *stop = nullptr)
{
    for (int step = first; step < last;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const int end = std::min(last, step + RowsPerRun);
        if (!runMayMatch(table, matcher, rowAt(step), rowAt(end - 1), end - step, rowStep)) {
            step = end;
            continue;
        }
        for (; step < end; ++step) {
            if (visit(rowAt(step)))
                return true;
        }
    }
    return false;
}

// The first row of steps [1, steps) that rowAt() maps to a row with a match,
// as cell. On many rows a second thread searches the later half meanwhile; a
// match in the earlier half comes first, and tells it to stop.
template <typename RowAt>
std::optional<CellPosition> firstMatchInSteps(const CellTable &table, const CellMatcher &matcher,
    int steps, Columns columns, FindDirection direction, RowAt rowAt)
{
    const auto search = [&](const CellMatcher &own, int first, int last,
                            const std::atomic<bool> *stop) -> std::optional<CellPosition> {
        std::optional<CellPosition> match;
        visitRowsThatMayMatch(
            table, own, first, last, direction == FindDirection::Next ? 1 : -1, rowAt,
            [&](int row) {
                if (const std::optional<int> column
                    = matchInRow(table, own, row, columns, direction))
                    match = CellPosition { *column, row };
                return match.has_value();
            },
            stop);
        return match;
    };
    if (!twoThreadsFor(steps))
        return search(matcher, 1, steps, nullptr);
    const int middle = steps / 2;
    std::atomic<bool> stop = false;
    const CellMatcher own(matcher);
    auto later = std::async(std::launch::async, [&] { return search(own, middle, steps, &stop); });
    if (auto match = search(matcher, 1, middle, nullptr)) {
        stop = true;
        return match;
    }
    return later.get();
}

// work(matcher, first, last) over the rows [first, last), in two halves on
// two threads when there are many; the results in table order.
template <typename Work>
auto overRowsInTwo(const CellMatcher &matcher, int first, int last, Work work)
{
    using Result = decltype(work(matcher, first, last));
    if (!twoThreadsFor(last - first))
        return std::pair { work(matcher, first, last), Result() };
    const int middle = first + (last - first) / 2;
    const CellMatcher own(matcher);
    auto later = std::async(std::launch::async, [&] { return work(own, middle, last); });
    Result earlier = work(matcher, first, middle);
    return std::pair { std::move(earlier), later.get() };
}

int firstRowOf(const CellTable &table, const FindScope &scope)
{
    return scope.fixedRowsToo ? 0 : table.fixedRows();
}

bool nothingToFind(const CellTable &table, const CellMatcher &matcher, const FindScope &scope)
{
    const Columns columns = columnsOf(table, scope);
    return matcher.findsNothing() || table.rowCount() <= firstRowOf(table, scope)
        || columns.from >= columns.to;
}

} // namespace

std::optional<CellPosition> findMatch(const CellTable &table, const CellMatcher &matcher,
    CellPosition from, FindDirection direction, FindScope scope)
{
    const Columns columns = columnsOf(table, scope);
    if (nothingToFind(table, matcher, scope))
        return std::nullopt;
    const int fixed = firstRowOf(table, scope);
    const int rows = table.rowCount() - fixed;
    const int startRow = std::clamp(from.row, fixed, table.rowCount() - 1);
    const bool next = direction == FindDirection::Next;
    // The start row's cells after the start cell in search order (from the
    // start cell itself when it comes first), and those before it.
    const int passedOver = scope.startCellFirst ? 0 : 1;
    const Columns after = next
        ? Columns { std::max(from.column + passedOver, columns.from), columns.to, columns.hidden }
        : Columns { columns.from, std::min(from.column + 1 - passedOver, columns.to),
              columns.hidden };
    const Columns before = next
        ? Columns { columns.from, std::min(from.column, columns.to), columns.hidden }
        : Columns { std::max(from.column + 1, columns.from), columns.to, columns.hidden };
    const auto inStartRow = [&](Columns part) -> std::optional<CellPosition> {
        if (const std::optional<int> column = matchInRow(table, matcher, startRow, part, direction))
            return CellPosition { *column, startRow };
        return std::nullopt;
    };
    if (auto match = inStartRow(after))
        return match;
    const int offset = startRow - fixed;
    const auto rowAt = [&](int step) {
        return fixed + (next ? (offset + step) % rows : (offset - step + rows) % rows);
    };
    if (auto match = firstMatchInSteps(table, matcher, rows, columns, direction, rowAt))
        return match;
    return inStartRow(before);
}

std::vector<CellPosition> findAllMatches(
    const CellTable &table, const CellMatcher &matcher, FindScope scope)
{
    const Columns columns = columnsOf(table, scope);
    if (nothingToFind(table, matcher, scope))
        return {};
    auto [earlier, later] = overRowsInTwo(matcher, firstRowOf(table, scope), table.rowCount(),
        [&](const CellMatcher &own, int first, int last) {
            std::vector<CellPosition> matches;
            visitRowsThatMayMatch(table, own, first, last, 1, std::identity(), [&](int row) {
                forMatchesInRow(table, own, row, columns, [&](int column, QByteArrayView) {
                    matches.push_back({ column, row });
                    return false;
                });
                return false;
            });
            return matches;
        });
    earlier.insert(earlier.end(), later.begin(), later.end());
    return std::move(earlier);
}

CellChanges replacementsIn(const CellTable &table, const CellMatcher &matcher,
    const CellMatcher::Replacement &replacement, FindScope scope)
{
    const Columns columns = columnsOf(table, scope);
    if (nothingToFind(table, matcher, scope))
        return {};
    auto [earlier, later] = overRowsInTwo(matcher, firstRowOf(table, scope), table.rowCount(),
        [&](const CellMatcher &own, int first, int last) {
            CellChanges changes;
            visitRowsThatMayMatch(table, own, first, last, 1, std::identity(), [&](int row) {
                forMatchesInRow(table, own, row, columns, [&](int column, QByteArrayView cell) {
                    const QByteArray text = own.replaced(cell, replacement);
                    if (text != cell)
                        changes.add({ column, row }, text);
                    return false;
                });
                return false;
            });
            return changes;
        });
    earlier.append(later);
    return std::move(earlier);
}

} // namespace tabwick
