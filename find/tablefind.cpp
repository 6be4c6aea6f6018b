#include "tablefind.h"

#include "celltable.h"
#include "shownrows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tabwick {

namespace {

// Below this many rows one thread searches: a second one costs more than it saves.
constexpr int TwoThreadsFrom = 65536;
// Rows are looked at in runs of this many: a run of loaded lines that cannot
// hold a match is passed over in one scan of its bytes.
constexpr int RowsPerRun = 256;

// How long the calling thread waits for the other between two looks at the progress.
constexpr std::chrono::milliseconds WaitBetweenLooks(20);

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

// How far a scan over the rows has come, told to the progress from the
// calling thread only (the one that may show it); another thread adds its
// rows now and then, and looks whether to stop.
class ScanProgress
{
public:
    ScanProgress(WorkProgress *progress, qint64 total)
        : m_progress(progress)
        , m_total(total)
    {
    }

    // From the calling thread, with the rows it has looked at itself.
    bool keepGoing(qint64 ownRows)
    {
        if (m_progress && !stopped()
            && !m_progress->keepGoing(
                ownRows + m_otherRows.load(std::memory_order_relaxed), m_total))
            stop();
        return !stopped();
    }
    void addOtherRows(qint64 rows) { m_otherRows.fetch_add(rows, std::memory_order_relaxed); }
    void stop() { m_stop.store(true, std::memory_order_relaxed); }
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }

private:
    WorkProgress *m_progress;
    qint64 m_total;
    std::atomic<qint64> m_otherRows = 0;
    std::atomic<bool> m_stop = false;
};

// One thread's part of a scan: whether it goes on after `rows` rows.
class ScanPart
{
public:
    ScanPart(ScanProgress &progress, bool callingThread)
        : m_progress(progress)
        , m_callingThread(callingThread)
    {
    }

    bool goesOn(qint64 rows)
    {
        if (m_callingThread)
            return m_progress.keepGoing(rows);
        // Now and then, not each row: the calling thread reads the count.
        if (rows - m_told >= RowsPerRun) {
            m_progress.addOtherRows(rows - m_told);
            m_told = rows;
        }
        return !m_progress.stopped();
    }

private:
    ScanProgress &m_progress;
    bool m_callingThread;
    qint64 m_told = 0;
};

// Calls visit(row) for the rows rowAt(step) of the steps [first, last) in
// order until it returns true, passing over runs of rows that cannot match;
// gives up once `part` says so. Whether a visit returned true. rowAt() goes
// down (rowStep 1) or up (-1) the table, wrapping round at its end.
template <typename RowAt, typename Visit>
bool visitRowsThatMayMatch(const CellTable &table, const CellMatcher &matcher, int first, int last,
    int rowStep, RowAt rowAt, Visit visit, ScanPart &part)
{
    // An expression may take long on a single cell: it is asked after each row.
    const bool askEachRow = !matcher.filtersBytes();
    for (int step = first; step < last;) {
        if (!part.goesOn(step - first))
            return false;
        const int end = std::min(last, step + RowsPerRun);
        if (!runMayMatch(table, matcher, rowAt(step), rowAt(end - 1), end - step, rowStep)) {
            step = end;
            continue;
        }
        for (; step < end; ++step) {
            if (visit(rowAt(step)))
                return true;
            if (askEachRow && !part.goesOn(step + 1 - first))
                return false;
        }
    }
    return false;
}

// The other thread's result; meanwhile the calling thread goes on telling
// the progress, which may stop both.
template <typename Result>
Result awaitOtherThread(std::future<Result> &other, ScanProgress &progress, qint64 ownRows)
{
    while (other.wait_for(WaitBetweenLooks) != std::future_status::ready)
        progress.keepGoing(ownRows);
    return other.get();
}

// The first row of steps [1, steps) that rowAt() maps to a row with a match,
// as cell. On many rows a second thread searches the later half meanwhile; a
// match in the earlier half comes first, and tells it to stop.
template <typename RowAt>
std::optional<CellPosition> firstMatchInSteps(const CellTable &table, const CellMatcher &matcher,
    int steps, Columns columns, FindDirection direction, RowAt rowAt, WorkProgress *progress)
{
    ScanProgress scan(progress, steps);
    const auto search = [&](const CellMatcher &own, int first, int last,
                            ScanPart part) -> std::optional<CellPosition> {
        std::optional<CellPosition> match;
        visitRowsThatMayMatch(
            table, own, first, last, direction == FindDirection::Next ? 1 : -1, rowAt,
            [&](int row) {
                if (const std::optional<int> column
                    = matchInRow(table, own, row, columns, direction))
                    match = CellPosition { *column, row };
                return match.has_value();
            },
            part);
        return match;
    };
    if (!twoThreadsFor(steps))
        return search(matcher, 1, steps, ScanPart(scan, true));
    const int middle = steps / 2;
    const CellMatcher own(matcher);
    auto later = std::async(
        std::launch::async, [&] { return search(own, middle, steps, ScanPart(scan, false)); });
    if (auto match = search(matcher, 1, middle, ScanPart(scan, true))) {
        scan.stop();
        later.wait();
        return match;
    }
    std::optional<CellPosition> match = awaitOtherThread(later, scan, middle - 1);
    if (scan.stopped())
        return std::nullopt;
    // Only now did the cells of the later half come before the match.
    matcher.countTooComplexCellsOf(own);
    return match;
}

// work(matcher, first, last, part) over the rows [first, last), in two halves
// on two threads when there are many; the results in table order.
template <typename Work>
auto overRowsInTwo(
    const CellMatcher &matcher, int first, int last, WorkProgress *progress, Work work)
{
    ScanProgress scan(progress, last - first);
    ScanPart calling(scan, true);
    using Result = decltype(work(matcher, first, last, calling));
    if (!twoThreadsFor(last - first))
        return std::pair { work(matcher, first, last, calling), Result() };
    const int middle = first + (last - first) / 2;
    const CellMatcher own(matcher);
    auto later = std::async(std::launch::async, [&] {
        ScanPart other(scan, false);
        return work(own, middle, last, other);
    });
    Result earlier = work(matcher, first, middle, calling);
    Result rest = awaitOtherThread(later, scan, middle - first);
    matcher.countTooComplexCellsOf(own);
    return std::pair { std::move(earlier), std::move(rest) };
}

int firstRowOf(const CellTable &table, const FindScope &scope)
{
    return scope.fixedRowsToo ? 0 : table.fixedRows();
}

// The rows of the scope one step after another: the table's rows from
// firstStep() on, or the shown rows.
struct RowSteps
{
    const CellTable &table;
    const FindScope &scope;

    int firstStep() const { return scope.shownRows ? 0 : firstRowOf(table, scope); }
    int lastStep() const { return scope.shownRows ? scope.shownRows->count() : table.rowCount(); }
    int operator()(int step) const
    {
        return scope.shownRows ? scope.shownRows->tableRow(step) : step;
    }
};

bool nothingToFind(const CellTable &table, const CellMatcher &matcher, const FindScope &scope)
{
    const Columns columns = columnsOf(table, scope);
    const RowSteps steps { table, scope };
    return matcher.findsNothing() || steps.lastStep() <= steps.firstStep()
        || columns.from >= columns.to;
}

} // namespace

std::optional<CellPosition> findMatch(const CellTable &table, const CellMatcher &matcher,
    CellPosition from, FindDirection direction, FindScope scope, WorkProgress *progress)
{
    const Columns columns = columnsOf(table, scope);
    if (nothingToFind(table, matcher, scope))
        return std::nullopt;
    const RowSteps steps { table, scope };
    const int fixed = steps.firstStep();
    const int rows = steps.lastStep() - fixed;
    // The start row's step: a row out of the scope starts from the next one in it.
    const int startStep = scope.shownRows
        ? std::min(scope.shownRows->shownAbove(from.row), rows - 1)
        : std::clamp(from.row, fixed, table.rowCount() - 1);
    const int startRow = steps(startStep);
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
    const int offset = startStep - fixed;
    const auto rowAt = [&](int step) {
        return steps(fixed + (next ? (offset + step) % rows : (offset - step + rows) % rows));
    };
    StoppableRun run(progress);
    if (auto match = firstMatchInSteps(table, matcher, rows, columns, direction, rowAt, &run))
        return match;
    if (run.stopped())
        return std::nullopt;
    return inStartRow(before);
}

std::vector<CellPosition> findAllMatches(
    const CellTable &table, const CellMatcher &matcher, FindScope scope, WorkProgress *progress)
{
    const Columns columns = columnsOf(table, scope);
    if (nothingToFind(table, matcher, scope))
        return {};
    const RowSteps steps { table, scope };
    auto [earlier, later] = overRowsInTwo(matcher, steps.firstStep(), steps.lastStep(), progress,
        [&](const CellMatcher &own, int first, int last, ScanPart &part) {
            std::vector<CellPosition> matches;
            visitRowsThatMayMatch(
                table, own, first, last, 1, steps,
                [&](int row) {
                    forMatchesInRow(table, own, row, columns, [&](int column, QByteArrayView) {
                        matches.push_back({ column, row });
                        return false;
                    });
                    return false;
                },
                part);
            return matches;
        });
    earlier.insert(earlier.end(), later.begin(), later.end());
    return std::move(earlier);
}

CellChanges replacementsIn(const CellTable &table, const CellMatcher &matcher,
    const CellMatcher::Replacement &replacement, FindScope scope, WorkProgress *progress)
{
    const Columns columns = columnsOf(table, scope);
    if (nothingToFind(table, matcher, scope))
        return {};
    const RowSteps steps { table, scope };
    auto [earlier, later] = overRowsInTwo(matcher, steps.firstStep(), steps.lastStep(), progress,
        [&](const CellMatcher &own, int first, int last, ScanPart &part) {
            CellChanges changes;
            visitRowsThatMayMatch(
                table, own, first, last, 1, steps,
                [&](int row) {
                    forMatchesInRow(table, own, row, columns, [&](int column, QByteArrayView cell) {
                        const QByteArray text = own.replaced(cell, replacement);
                        if (text != cell)
                            changes.add({ column, row }, text);
                        return false;
                    });
                    return false;
                },
                part);
            return changes;
        });
    earlier.append(later);
    return std::move(earlier);
}

} // namespace tabwick
