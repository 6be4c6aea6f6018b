// Random tables under random filters, with Insert, Duplicate, Delete (of one
// row or several), sorts, undo and redo in between, made on the real grid
// through the history: after each step the grid shows exactly the rows a
// plain model says, in table order, maps each of its lines to its table row
// and back, and has the current row the filter rules give.

#include "fuzzcheck.h"
#include "rowblockcommands.h"
#include "rowcommands.h"
#include "sortrows.h"
#include "stringgrid.h"
#include "tablehistory.h"

#include <QApplication>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace tabwick;

namespace {

using fuzzcheck::require;

// Small tables say as much and keep every input fast.
constexpr int MaxRows = 12;
constexpr int Columns = 1;

// The table as the model knows it: which row is which, by a number each row
// keeps from when it was made, and how many rows are fixed.
struct Rows
{
    std::vector<int> ids;
    int fixed = 0;

    int count() const { return int(ids.size()); }
    int firstUnit() const { return fixed > 0 ? std::min(2, count()) : 0; }
};

// Where a step leaves the current row, done or undone.
struct Step
{
    enum class Kind { Insert, Duplicate, Delete, DeleteRows, DuplicateRows, Sort } kind;
    int row;
    // Where the current row goes when the step is redone, for a duplicate
    // (its first copy) and a sort (the current row's new place).
    int other;
};

// Lives as long as the process: the application, the grid and its history.
struct Fixture
{
    Fixture()
    {
        // A grid is a widget: the application must be one that has them,
        // on a platform that needs no screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = { name, nullptr };
        application = std::make_unique<QApplication>(argc, argv);
        grid = std::make_unique<StringGrid>();
        history = std::make_unique<TableHistory>(*grid);
    }

    std::unique_ptr<QApplication> application;
    std::unique_ptr<StringGrid> grid;
    std::unique_ptr<TableHistory> history;
};

class Model
{
public:
    // The table at each point of the history, by the stack's index.
    std::vector<Rows> states;
    std::vector<Step> steps;
    // Under a filter: the rows shown, by their numbers.
    std::vector<bool> shownIds;
    bool filtered = false;
    int nextId = 0;

    const Rows &rows(int index) const { return states[size_t(index)]; }

    bool isShown(const Rows &table, int row) const
    {
        if (row < table.fixed || row >= table.count())
            return false;
        return !filtered || row < table.firstUnit() || shownIds[size_t(table.ids[size_t(row)])];
    }

    std::vector<int> shownRows(const Rows &table) const
    {
        std::vector<int> shown;
        for (int row = table.fixed; row < table.count(); ++row) {
            if (isShown(table, row))
                shown.push_back(row);
        }
        return shown;
    }

    void show(const Rows &table, int row)
    {
        if (row >= 0 && row < table.count())
            shownIds[size_t(table.ids[size_t(row)])] = true;
    }

    // Rows put in are shown, and so are rows that pass through the
    // descriptions' place.
    void showNewRows(const Rows &before, const Rows &after)
    {
        for (int row = 0; row < after.count(); ++row) {
            const int id = after.ids[size_t(row)];
            if (row < after.firstUnit()
                || std::find(before.ids.begin(), before.ids.end(), id) == before.ids.end())
                shownIds[size_t(id)] = true;
        }
    }

    // The shown row at or below `row`, else the last shown row; while none
    // is shown, the row kept inside the table.
    int nearestShown(const Rows &table, int row) const
    {
        row = std::clamp(row, table.fixed, std::max(table.count() - 1, table.fixed));
        const std::vector<int> shown = shownRows(table);
        if (shown.empty())
            return row;
        const auto at = std::lower_bound(shown.begin(), shown.end(), row);
        return at == shown.end() ? shown.back() : *at;
    }

    int newId()
    {
        shownIds.push_back(true);
        return nextId++;
    }
};

void requireShownAsModel(const StringGrid &grid, const Model &model, const Rows &table)
{
    const CellTable &cells = grid.table();
    require(cells.rowCount() == table.count() && cells.fixedRows() == table.fixed);
    const ShownRows &shown = grid.shownRows();
    require(shown.isFiltered() == model.filtered);
    const std::vector<int> expected = model.shownRows(table);
    require(shown.count() == int(expected.size()));
    require(grid.model()->rowCount() == shown.count());
    int units = 0;
    for (size_t line = 0; line < expected.size(); ++line) {
        require(shown.tableRow(int(line)) == expected[line]);
        units += expected[line] >= table.firstUnit();
    }
    // Every table row, shown or not, and one past the end.
    size_t above = 0;
    for (int row = 0; row <= table.count(); ++row) {
        const bool isShown = above < expected.size() && expected[above] == row;
        require(shown.shownAbove(row) == int(above));
        require(shown.indexOf(row) == (isShown ? int(above) : -1));
        require(shown.isShown(row) == isShown);
        above += isShown;
    }
    require(shown.shownUnitCount() == units);
    require(shown.unitCount() == std::max(table.count() - table.firstUnit(), 0));
    const std::vector<int> unitRows = shown.shownUnitRows();
    require(std::equal(unitRows.begin(), unitRows.end(), expected.end() - units, expected.end()));
}

// The rows from the current one down that follow each other among the
// shown rows, at most `wanted`: a selection of whole rows never spans a
// hidden one.
int shownRun(const StringGrid &grid, int first, int wanted)
{
    int count = 1;
    while (count < wanted && grid.shownRows().isShown(first + count))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    StringGrid &grid = *fixture.grid;
    TableHistory &history = *fixture.history;
    QUndoStack &stack = history.stack();
    if (size < 1)
        return 0;

    // The first byte: how many rows, and whether row 0 is the fixed header.
    Model model;
    Rows start;
    const int rowCount = 1 + data[0] % 8;
    start.fixed = rowCount > 1 && (data[0] & 0x80) ? 1 : 0;
    for (int row = 0; row < rowCount; ++row)
        start.ids.push_back(model.newId());
    CellTable table(Columns, rowCount);
    table.setFixedRows(start.fixed);
    grid.replaceTable(std::move(table));
    history.startAfterRead();
    model.states = { start };

    // The model's current row, checked against the grid's after each step
    // while a row is shown; the grid keeps it while none is.
    int current = start.fixed;
    const auto requireCurrent = [&](const Rows &rows) {
        if (model.shownRows(rows).empty()) {
            require(!grid.hasCurrentCell());
            return;
        }
        require(grid.hasCurrentCell() && grid.currentRow() == current);
        require(grid.shownRows().isShown(current));
    };
    requireShownAsModel(grid, model, start);
    requireCurrent(start);

    // Each step takes four bytes: what it is, and 24 bits of what it works
    // on (a filter takes one a row, a sort all of them for its order).
    for (size_t i = 1; i + 3 < size; i += 4) {
        const uint8_t op = data[i];
        const unsigned arg = data[i + 1] | unsigned(data[i + 2]) << 8 | unsigned(data[i + 3]) << 16;
        const Rows now = model.rows(stack.index());
        const std::optional<CellPosition> at = grid.currentCell();
        const int before = stack.index();
        Rows after = now;
        std::optional<Step> step;
        switch (op % 10) {
        case 0: { // a new filter: the units whose bits are set in the argument
            std::vector<int> units;
            std::fill(model.shownIds.begin(), model.shownIds.end(), false);
            for (int row = now.firstUnit(); row < now.count(); ++row) {
                if ((arg >> row) & 1) {
                    units.push_back(row);
                    model.shownIds[size_t(now.ids[size_t(row)])] = true;
                }
            }
            model.filtered = true;
            grid.showOnlyUnits(std::move(units));
            const std::vector<int> shown = model.shownRows(now);
            if (!shown.empty() && !model.isShown(now, current)) {
                const auto unit = std::lower_bound(shown.begin(), shown.end(), now.firstUnit());
                current = unit != shown.end() ? *unit : shown.back();
            }
            break;
        }
        case 1:
            model.filtered = false;
            grid.showAllRows();
            break;
        case 2:
        case 3: {
            if (!stack.canUndo() && !stack.canRedo())
                break;
            const bool undo = op % 10 == 2 ? stack.canUndo() : !stack.canRedo();
            const Step &done = model.steps[size_t(stack.index() - (undo ? 1 : 0))];
            if (undo)
                stack.undo();
            else
                stack.redo();
            after = model.rows(stack.index());
            model.showNewRows(now, after);
            switch (done.kind) {
            case Step::Kind::Insert:
                current = done.row;
                break;
            case Step::Kind::Delete:
            case Step::Kind::DeleteRows:
                current = undo ? done.row : model.nearestShown(after, done.row);
                break;
            case Step::Kind::Duplicate:
            case Step::Kind::DuplicateRows:
            case Step::Kind::Sort:
                current = undo ? done.row : done.other;
                break;
            }
            // The step's row becomes current, shown if a filter hid it.
            if (after.count() > after.fixed) {
                current = std::clamp(current, after.fixed, after.count() - 1);
                model.show(after, current);
            }
            requireShownAsModel(grid, model, after);
            requireCurrent(after);
            continue;
        }
        case 4:
            if (now.count() >= MaxRows)
                break;
            insertRow(history, at);
            step = Step { Step::Kind::Insert, at ? at->row : now.count(), 0 };
            after.ids.insert(after.ids.begin() + step->row, model.newId());
            current = step->row;
            break;
        case 5:
            if (now.count() >= MaxRows || !at)
                break;
            duplicateRow(history, at);
            step = Step { Step::Kind::Duplicate, at->row, now.count() };
            after.ids.push_back(model.newId());
            current = step->other;
            break;
        case 6: {
            if (!at)
                break;
            const int count = shownRun(grid, at->row, 2 + arg % 3);
            if (count < 2 || now.count() + count > MaxRows)
                break;
            duplicateRows(history, at->row, count);
            step = Step { Step::Kind::DuplicateRows, at->row, now.count() };
            for (int copy = 0; copy < count; ++copy)
                after.ids.push_back(model.newId());
            current = step->other;
            break;
        }
        case 7: {
            if (!at)
                break;
            const int count = shownRun(grid, at->row, 1 + arg % 4);
            if (count > 1)
                deleteRows(history, at->row, count, at->column);
            else
                deleteRow(history, at);
            step = Step { count > 1 ? Step::Kind::DeleteRows : Step::Kind::Delete, at->row, 0 };
            after.ids.erase(after.ids.begin() + at->row, after.ids.begin() + at->row + count);
            if (after.fixed > 0 && after.count() <= after.fixed)
                after.fixed = 0;
            model.showNewRows(now, after);
            current = model.nearestShown(after, at->row);
            break;
        }
        default: { // a sort: a random order of the rows it moves
            const int first = firstSortedRow(grid.table());
            if (!at || first >= now.count())
                break;
            // Each order of up to ten rows has its number.
            std::vector<quint32> order(size_t(now.count() - first));
            unsigned number = arg;
            for (size_t i = 0; i < order.size(); ++i) {
                order[i] = quint32(i);
                std::swap(order[i], order[number % (i + 1)]);
                number /= unsigned(i + 1);
            }
            reorderRows(history, 0, RowOrder::copyOf(order), *at);
            for (size_t i = 0; i < order.size(); ++i)
                after.ids[size_t(first) + i] = now.ids[size_t(first) + order[i]];
            // The current cell stays on its row.
            const int id = now.ids[size_t(at->row)];
            current = int(std::find(after.ids.begin(), after.ids.end(), id) - after.ids.begin());
            step = Step { Step::Kind::Sort, at->row, current };
            break;
        }
        }
        if (step) {
            // Each command is one new step, and the one after it goes.
            require(stack.index() == before + 1 && stack.count() == before + 1);
            model.states.resize(size_t(before + 1));
            model.states.push_back(after);
            model.steps.resize(size_t(before));
            model.steps.push_back(*step);
        } else {
            require(stack.index() == before);
        }
        model.showNewRows(now, after);
        requireShownAsModel(grid, model, after);
        requireCurrent(after);
    }

    // Nothing the input made outlives it: with as many frees as allocations,
    // libFuzzer has no reason to run it again in search of a leak.
    history.startAfterRead();
    grid.replaceTable({});
    QCoreApplication::sendPostedEvents();
    return 0;
}
