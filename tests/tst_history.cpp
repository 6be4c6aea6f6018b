#include "cellwrite.h"
#include "rowcommands.h"
#include "stringgrid.h"
#include "tablehistory.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

using namespace tabwick;

namespace {

const QString NoChanges = QStringLiteral(" File has no changes");
const QString Saved = QStringLiteral(" File has been saved");
const QString Unsaved = QStringLiteral(" File has unsaved changes");

// The table as plain rows of cells, with its fixed header row: what every
// step must leave behind, and what undo and redo must bring back.
struct PlainTable
{
    std::vector<std::vector<QByteArray>> rows;
    int columns = 0;
    int fixedRows = 0;

    static PlainTable of(const StringGrid &grid)
    {
        PlainTable table;
        table.columns = grid.columnCount();
        table.fixedRows = grid.fixedRows();
        for (int row = 0; row < grid.rowCount(); ++row) {
            auto &cells = table.rows.emplace_back();
            for (int column = 0; column < grid.columnCount(); ++column)
                cells.push_back(grid.cell(column, row).toByteArray());
        }
        return table;
    }

    bool operator==(const PlainTable &) const = default;

    QByteArray dump() const
    {
        QByteArray text = "fixed " + QByteArray::number(fixedRows) + ", columns "
            + QByteArray::number(columns) + ":";
        for (const auto &row : rows) {
            text += " [";
            for (const QByteArray &cell : row)
                text += cell + '|';
            text += ']';
        }
        return text;
    }
};

// A grid with a fixed header row and `units` rows below it, and its history.
struct Editor
{
    explicit Editor(int units, qsizetype byteBudget = TableHistory::DefaultByteBudget)
        : history(grid, status, byteBudget)
    {
        grid.setColumnCount(3);
        grid.setRowCount(units + 1);
        for (int row = 0; row <= units; ++row) {
            for (int column = 0; column < 3; ++column)
                grid.setCell(
                    column, row, "r" + QByteArray::number(row) + "c" + QByteArray::number(column));
        }
        grid.setFixedRows(1);
        history.startAfterRead();
        status.setText(NoChanges);
    }

    void write(int column, int row, const QByteArray &text)
    {
        grid.selectCell(column, row);
        writeCell(history, grid.currentColumn(), grid.currentRow(), text);
    }

    StringGrid grid;
    QLabel status;
    TableHistory history;
};

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomStepsUndoAndRedoExactly_data();
    void randomStepsUndoAndRedoExactly();
    void deleteOfTheLastUnitRowComesBackUnderAFixedHeader();
    void statusFollowsTheCleanState();
    void unchangedWriteAddsNoStep();
    void oldestStepsGoWhenTheHistoryHoldsTooMuch();
};

void TestHistory::randomStepsUndoAndRedoExactly_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("units");
    for (const quint32 seed : { 1u, 2u, 3u, 4u, 5u })
        QTest::addRow("seed %u, small table", seed) << seed << 2;
    for (const quint32 seed : { 11u, 12u, 13u })
        QTest::addRow("seed %u, larger table", seed) << seed << 12;
}

// Random writes and row commands, some of which empty the table down to its
// header (which then stops being fixed); every state is kept in a plain
// model. Undo and redo in random order must give exactly the state the
// model has for that point, and undo all the table as it started.
void TestHistory::randomStepsUndoAndRedoExactly()
{
    QFETCH(quint32, seed);
    QFETCH(int, units);
    QRandomGenerator random(seed);
    Editor editor(units);
    StringGrid &grid = editor.grid;
    QUndoStack &stack = editor.history.stack();

    std::vector<PlainTable> states { PlainTable::of(grid) };
    for (int i = 0; i < 300; ++i) {
        const int action = random.bounded(10);
        if (action < 2 && stack.canUndo()) {
            stack.undo();
        } else if (action < 3 && stack.canRedo()) {
            stack.redo();
        } else {
            grid.selectCell(random.bounded(4), random.bounded(grid.rowCount() + 1));
            const int before = stack.index();
            PlainTable expected = PlainTable::of(grid);
            const int column = grid.currentColumn();
            const int row = grid.currentRow();
            const bool hasCell = grid.hasCurrentCell();
            switch (random.bounded(5)) {
            case 0:
            case 1: {
                const QByteArray text
                    = "w" + QByteArray::number(i) + QByteArray(random.bounded(3), ',');
                if (!hasCell)
                    continue;
                editor.write(column, row, text);
                expected.rows[size_t(row)][size_t(column)] = text;
                break;
            }
            case 2:
                insertRow(editor.history);
                expected.rows.insert(
                    expected.rows.begin() + (hasCell ? row : int(expected.rows.size())),
                    std::vector<QByteArray>(size_t(expected.columns)));
                break;
            case 3:
                duplicateRow(editor.history);
                if (!hasCell) {
                    QCOMPARE(stack.index(), before);
                    continue;
                }
                expected.rows.push_back(expected.rows[size_t(row)]);
                break;
            case 4:
                // Deletes come in runs, so the table often gets down to its header.
                for (int k = 0; k < 1 + random.bounded(3) && grid.hasCurrentCell(); ++k) {
                    const int current = grid.currentRow();
                    expected = PlainTable::of(grid);
                    expected.rows.erase(expected.rows.begin() + current);
                    if (expected.rows.size() <= size_t(expected.fixedRows))
                        expected.fixedRows = 0;
                    states.resize(size_t(stack.index()) + 1);
                    deleteRow(editor.history);
                    QVERIFY2(PlainTable::of(grid) == expected, PlainTable::of(grid).dump());
                    states.push_back(expected);
                }
                continue;
            }
            QCOMPARE(stack.index(), before + 1);
            states.resize(size_t(before) + 1);
            states.push_back(expected);
        }
        QVERIFY2(PlainTable::of(grid) == states[size_t(stack.index())],
            PlainTable::of(grid).dump() + " expected " + states[size_t(stack.index())].dump());
    }
    QVERIFY(stack.count() > 50);

    while (stack.canUndo())
        stack.undo();
    QVERIFY2(PlainTable::of(grid) == states.front(), PlainTable::of(grid).dump());
    QCOMPARE(editor.status.text(), NoChanges);
    while (stack.canRedo())
        stack.redo();
    QVERIFY2(PlainTable::of(grid) == states.back(), PlainTable::of(grid).dump());
}

void TestHistory::deleteOfTheLastUnitRowComesBackUnderAFixedHeader()
{
    Editor editor(1);
    StringGrid &grid = editor.grid;
    grid.selectCell(2, 1);
    deleteRow(editor.history);
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.fixedRows(), 0);

    editor.history.stack().undo();
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.cell(2, 1), QByteArrayView("r1c2"));
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.currentColumn(), 2);
}

void TestHistory::statusFollowsTheCleanState()
{
    Editor editor(3);
    QUndoStack &stack = editor.history.stack();
    const auto status = [&] { return editor.status.text(); };

    editor.write(1, 2, "edited");
    QCOMPARE(status(), Unsaved);
    stack.undo();
    QCOMPARE(status(), NoChanges);
    stack.redo();
    QCOMPARE(status(), Unsaved);

    editor.history.markSaved();
    editor.status.setText(Saved);
    deleteRow(editor.history);
    QCOMPARE(status(), Unsaved);
    stack.undo();
    QCOMPARE(status(), Saved);
    stack.undo();
    // The state that was read is no longer the one on disk.
    QCOMPARE(status(), Unsaved);

    // A new blank table is on no disk at all: going back to it reads unsaved.
    editor.history.startAfterNew();
    QCOMPARE(status(), Unsaved);
    QCOMPARE(stack.count(), 0);
    insertRow(editor.history);
    stack.undo();
    QCOMPARE(status(), Unsaved);
}

void TestHistory::unchangedWriteAddsNoStep()
{
    Editor editor(2);
    editor.write(0, 1, "r1c0");
    QCOMPARE(editor.history.stack().count(), 0);
    QCOMPARE(editor.status.text(), NoChanges);

    // Row commands always read as a change, even on a table with no row to take.
    editor.grid.setRowCount(0);
    deleteRow(editor.history);
    QCOMPARE(editor.history.stack().count(), 0);
    QCOMPARE(editor.status.text(), Unsaved);
}

void TestHistory::oldestStepsGoWhenTheHistoryHoldsTooMuch()
{
    Editor editor(3, 60);
    QUndoStack &stack = editor.history.stack();
    const QByteArray a(40, 'a'), b(40, 'b'), c(40, 'c');
    // Each write keeps the text it replaced: 4 + 40 + 40 bytes, then 4 more.
    editor.write(1, 1, a);
    editor.write(1, 1, b);
    editor.write(1, 1, c);
    editor.history.markSaved();
    editor.status.setText(Saved);
    editor.write(1, 2, "d");
    QCoreApplication::processEvents();

    // The two oldest steps go; the saved state stays within reach.
    QCOMPARE(editor.history.heldBytes(), 44);
    QCOMPARE(stack.count(), 2);
    QCOMPARE(stack.index(), 2);
    stack.undo();
    QCOMPARE(editor.status.text(), Saved);
    QCOMPARE(editor.grid.cell(1, 2), QByteArrayView("r2c1"));
    stack.undo();
    QCOMPARE(editor.grid.cell(1, 1), QByteArrayView(b));
    QCOMPARE(editor.status.text(), Unsaved);
    QVERIFY(!stack.canUndo());
    stack.redo();
    stack.redo();
    QCOMPARE(editor.grid.cell(1, 1), QByteArrayView(c));
    QCOMPARE(editor.grid.cell(1, 2), QByteArrayView("d"));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
