// Random cell writes and row commands, with undo and redo in between: the
// table always equals what a plain model says for that point of the history,
// undoing everything gives the starting bytes and redoing everything the last.

#include "cellwrite.h"
#include "csvparser.h"
#include "rowcommands.h"
#include "stringgrid.h"
#include "tablehistory.h"

#include <QApplication>
#include <QLabel>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace tabwick;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Snapshot
{
    std::vector<QByteArray> cells; // row by row
    int rows;
    int columns;
    int fixedRows;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshotOf(const StringGrid &grid)
{
    Snapshot snapshot { {}, grid.rowCount(), grid.columnCount(), grid.fixedRows() };
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column)
            snapshot.cells.push_back(grid.cell(column, row).toByteArray());
    }
    return snapshot;
}

// The grid outlives the inputs: a widget costs too much to build for each.
struct Editor
{
    Editor()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_history";
        static char *argv[] = { name, nullptr };
        application = std::make_unique<QApplication>(argc, argv);
        grid = std::make_unique<StringGrid>();
        status = std::make_unique<QLabel>();
        // A small budget, so that dropping the oldest steps is exercised too.
        history = std::make_unique<TableHistory>(*grid, *status, 64);
    }

    std::unique_ptr<QApplication> application;
    std::unique_ptr<StringGrid> grid;
    std::unique_ptr<QLabel> status;
    std::unique_ptr<TableHistory> history;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Editor editor;
    StringGrid &grid = *editor.grid;
    TableHistory &history = *editor.history;
    QUndoStack &stack = history.stack();

    grid.replaceTable(parseCsv("name,a,b\ntype,x,y\nu1,1,2\nu2,3,4\n"));
    grid.setFixedRows(1);
    history.startAfterRead();

    // The states the history can reach, by index; the first ones may have
    // been dropped, which `firstKept` counts.
    std::vector<Snapshot> states { snapshotOf(grid) };
    int firstKept = 0;
    const auto expectCurrentState = [&] {
        require(snapshotOf(grid) == states[size_t(firstKept + stack.index())]);
    };

    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const uint8_t arg = data[i + 1];
        switch (op % 6) {
        case 0:
            if (stack.canUndo())
                stack.undo();
            break;
        case 1:
            if (stack.canRedo())
                stack.redo();
            break;
        default: {
            grid.selectCell(arg % 4, (arg / 4) % 8);
            const int before = stack.index();
            const int count = stack.count();
            switch (op % 6) {
            case 2:
                if (grid.hasCurrentCell())
                    writeCell(history, grid.currentColumn(), grid.currentRow(),
                        QByteArray(1 + (op >> 4), char('a' + (arg & 7))));
                break;
            case 3:
                insertRow(history);
                break;
            case 4:
                duplicateRow(history);
                break;
            case 5:
                deleteRow(history);
                break;
            }
            if (stack.index() != before) {
                require(stack.index() == before + 1 && stack.count() == before + 1);
                states.resize(size_t(firstKept + before + 1));
                states.push_back(snapshotOf(grid));
            } else {
                require(stack.count() == count);
            }
        }
        }
        expectCurrentState();
        // Steps dropped from the bottom of the history leave the states before them unreachable.
        const int count = stack.count();
        QCoreApplication::processEvents();
        firstKept += count - stack.count();
        expectCurrentState();
    }
    while (stack.canUndo())
        stack.undo();
    expectCurrentState();
    if (firstKept == 0)
        require(snapshotOf(grid) == states.front());
    while (stack.canRedo())
        stack.redo();
    expectCurrentState();
    return 0;
}
