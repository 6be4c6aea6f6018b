// Random cell writes and row commands, with undo and redo in between: the
// table always equals what a plain model says for that point of the history,
// undoing everything gives the starting bytes and redoing everything the last.

#include "cellwrite.h"
#include "csvparser.h"
#include "fuzzcheck.h"
#include "rowcommands.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

using namespace tabwick;

namespace {

using fuzzcheck::require;

// Small tables say as much and keep every input fast.
constexpr int MaxRows = 8;
constexpr int Columns = 3;
// The longest text a write puts into a cell; no step makes a longer one.
constexpr int LongestCell = 16;
constexpr int Letters = 8;

// The table as plain values of a fixed size: one is kept for every point of
// the history without allocating.
struct PlainTable
{
    struct Cell
    {
        quint8 size;
        std::array<char, LongestCell> bytes;

        QByteArrayView text() const { return QByteArrayView(bytes.data(), size); }
    };

    int rows;
    int fixedRows;
    std::array<std::array<Cell, Columns>, MaxRows> cells;

    void read(const CellTable &table)
    {
        require(table.rowCount() <= MaxRows && table.columnCount() == Columns);
        rows = table.rowCount();
        fixedRows = table.fixedRows();
        for (int row = 0; row < rows; ++row) {
            // One walk along the row's stored cells; the cells after them are empty.
            auto cell = cells[size_t(row)].begin();
            table.findInRow(row, 0, Columns, [&](QByteArrayView text) {
                require(text.size() <= LongestCell);
                cell->size = quint8(text.size());
                std::copy(text.begin(), text.end(), cell->bytes.begin());
                ++cell;
                return false;
            });
            for (; cell != cells[size_t(row)].end(); ++cell)
                cell->size = 0;
        }
    }

    bool matches(const CellTable &table) const
    {
        if (table.rowCount() != rows || table.columnCount() != Columns
            || table.fixedRows() != fixedRows)
            return false;
        for (int row = 0; row < rows; ++row) {
            auto cell = cells[size_t(row)].begin();
            if (table.findInRow(
                    row, 0, Columns, [&](QByteArrayView text) { return text != (cell++)->text(); })
                >= 0)
                return false;
            for (; cell != cells[size_t(row)].end(); ++cell) {
                if (cell->size != 0)
                    return false;
            }
        }
        return true;
    }
};

// Lives as long as the process: the application, from whose event loop the
// history drops its oldest steps, and what every input starts from or reuses.
struct Fixture
{
    Fixture()
    {
        fuzzcheck::ensureCoreApplication();
        start = parseCsv("name,a,b\ntype,x,y\nu1,1,2\nu2,3,4\n");
        start.setFixedRows(1);
        // A small budget, so that dropping the oldest steps is exercised too.
        history = std::make_unique<TableHistory>(editor, 64);
        for (int length = 1; length <= LongestCell; ++length) {
            for (char letter = 'a'; letter < 'a' + Letters; ++letter)
                texts.push_back(QByteArray(length, letter));
        }
    }

    // What a write puts into a cell: `length` times one of the first letters.
    const QByteArray &text(int length, int letter) const
    {
        return texts[size_t((length - 1) * Letters + letter)];
    }

    CellTable start;
    CellTableEditor editor;
    std::unique_ptr<TableHistory> history;
    std::vector<QByteArray> texts;
    // The states the history can reach, by index; kept here so that their
    // buffer serves every input.
    std::vector<PlainTable> states;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    CellTable &table = fixture.editor.table();
    TableHistory &history = *fixture.history;
    QUndoStack &stack = history.stack();
    std::vector<PlainTable> &states = fixture.states;

    table = fixture.start;
    history.startAfterRead();

    // The first states may have been dropped from the history, which
    // `firstKept` counts.
    states.resize(1);
    states.front().read(table);
    int firstKept = 0;
    const auto expectCurrentState
        = [&] { require(states[size_t(firstKept + stack.index())].matches(table)); };
    // The history drops its oldest steps from the event loop, between two
    // commands as for a user; the states before them are out of reach then.
    // All posted events are sent: sent to the history alone, they would stay
    // in Qt's list as blanks that every later send walks past.
    const auto turnEventLoop = [&] {
        const int count = stack.count();
        QCoreApplication::sendPostedEvents();
        if (stack.count() != count) {
            firstKept += count - stack.count();
            expectCurrentState();
        }
    };

    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const uint8_t arg = data[i + 1];
        switch (op % 6) {
        case 0:
            if (stack.canUndo())
                stack.undo();
            expectCurrentState();
            break;
        case 1:
            if (stack.canRedo())
                stack.redo();
            expectCurrentState();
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
                        fixture.text(1 + (op >> 4), arg % Letters));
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
                states.resize(size_t(firstKept + before + 2));
                states.back().read(table);
            } else {
                require(stack.count() == count);
                expectCurrentState();
            }
        }
        }
        turnEventLoop();
    }
    expectCurrentState();
    while (stack.canUndo())
        stack.undo();
    expectCurrentState();
    if (firstKept == 0)
        require(states.front().matches(table));
    while (stack.canRedo())
        stack.redo();
    expectCurrentState();
    turnEventLoop();

    // Nothing the input made outlives it: with as many frees as allocations,
    // libFuzzer has no reason to run it again in search of a leak.
    history.startAfterRead();
    table = {};
    return 0;
}
