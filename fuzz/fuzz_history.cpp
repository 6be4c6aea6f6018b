// Random cell writes and row commands, with undo and redo in between: the
// table always equals what a plain model says for that point of the history,
// undoing everything gives the starting bytes and redoing everything the last.

#include "cellwrite.h"
#include "csvparser.h"
#include "rowcommands.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace tabwick;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Small tables say as much and keep every input fast.
constexpr int MaxRows = 8;

// The whole table in one string: its counts, then each cell with its length.
using Snapshot = QByteArray;

Snapshot snapshotOf(const CellTable &table)
{
    Snapshot snapshot;
    snapshot.reserve(256);
    const auto number = [&](qsizetype n) {
        const quint16 value = quint16(n);
        snapshot.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    number(table.rowCount());
    number(table.columnCount());
    number(table.fixedRows());
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            const QByteArrayView cell = table.cell(column, row);
            number(cell.size());
            snapshot.append(cell);
        }
    }
    return snapshot;
}

// The application outlives the inputs: the history drops its oldest steps
// from the event loop.
struct Editor
{
    Editor()
    {
        static int argc = 1;
        static char name[] = "fuzz_history";
        static char *argv[] = { name, nullptr };
        application = std::make_unique<QCoreApplication>(argc, argv);
        // A small budget, so that dropping the oldest steps is exercised too.
        history = std::make_unique<TableHistory>(editor, 64);
    }

    std::unique_ptr<QCoreApplication> application;
    CellTableEditor editor;
    std::unique_ptr<TableHistory> history;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Editor editor;
    CellTable &table = editor.editor.table();
    TableHistory &history = *editor.history;
    QUndoStack &stack = history.stack();

    table = parseCsv("name,a,b\ntype,x,y\nu1,1,2\nu2,3,4\n");
    table.setFixedRows(1);
    history.startAfterRead();

    // The states the history can reach, by index; the first ones may have
    // been dropped, which `firstKept` counts.
    std::vector<Snapshot> states { snapshotOf(table) };
    int firstKept = 0;
    const auto expectCurrentState
        = [&] { require(snapshotOf(table) == states[size_t(firstKept + stack.index())]); };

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
            // A current cell below the fixed rows, when there is one.
            std::optional<CellPosition> current;
            if (table.rowCount() > table.fixedRows())
                current = CellPosition { arg % table.columnCount(),
                    table.fixedRows() + (arg / 4) % (table.rowCount() - table.fixedRows()) };
            const int before = stack.index();
            const int count = stack.count();
            switch (op % 6) {
            case 2:
                if (current)
                    writeCell(history, current->column, current->row,
                        QByteArray(1 + (op >> 4), char('a' + (arg & 7))));
                break;
            case 3:
                if (table.rowCount() < MaxRows)
                    insertRow(history, current);
                break;
            case 4:
                if (table.rowCount() < MaxRows)
                    duplicateRow(history, current);
                break;
            case 5:
                deleteRow(history, current);
                break;
            }
            if (stack.index() != before) {
                require(stack.index() == before + 1 && stack.count() == before + 1);
                states.resize(size_t(firstKept + before + 1));
                states.push_back(snapshotOf(table));
            } else {
                require(stack.count() == count);
            }
        }
        }
        expectCurrentState();
        // Steps dropped from the bottom of the history leave the states before them unreachable.
        const int count = stack.count();
        QCoreApplication::sendPostedEvents(&history);
        if (stack.count() != count) {
            firstKept += count - stack.count();
            expectCurrentState();
        }
    }
    while (stack.canUndo())
        stack.undo();
    expectCurrentState();
    if (firstKept == 0)
        require(snapshotOf(table) == states.front());
    while (stack.canRedo())
        stack.redo();
    expectCurrentState();
    return 0;
}
