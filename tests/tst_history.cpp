/*
 * Checks the edit history of a cell table by running commands on it and comparing the cells, the
 * undo stack and the reported status with expectations worked out separately. The helpers fill a
 * table cell by cell, outside the history, and then make that state its starting point. Table
 * commands are given the history, which turns a change into a step on its undo stack and reports
 * the status through a signal. Snapshots as plain byte arrays are the common measure: a step, its
 * undo and its redo must each land on the expected snapshot. Random input comes from fixed seeds,
 * so a failure repeats.
 */
#include "cellmatcher.h"
#include "cellwrite.h"
#include "clipboardcells.h"
#include "editline.h"
#include "fieldcommands.h"
#include "replacecells.h"
#include "rowblockcommands.h"
#include "rowcommands.h"
#include "sortrows.h"
#include "stepreplay.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "tablestep.h"
#include "typedcell.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace tabwick;
using namespace Qt::StringLiterals;

namespace {

// The leading space belongs to the text: the statuses are compared whole with what the history
// reports, so a changed blank fails the tests.
const QString NoChanges = QStringLiteral(" File has no changes");
const QString Saved = QStringLiteral(" File has been saved");
const QString Unsaved = QStringLiteral(" File has unsaved changes");

// The table as plain rows of cells, with its fixed header row: what every
// step must leave behind, and what undo and redo must bring back.
struct PlainTable
{
    // Indexed by row, then by column, while the table and CellPosition take the column first;
    // mixing them up swaps the axes.
    std::vector<std::vector<QByteArray>> rows;
    int columns = 0;
    int fixedRows = 0;

    // Copies the bytes of each cell, so a snapshot keeps its state when the table is edited
    // afterwards.
    static PlainTable of(const CellTable &table)
    {
        PlainTable plain;
        plain.columns = table.columnCount();
        plain.fixedRows = table.fixedRows();
        for (int row = 0; row < table.rowCount(); ++row) {
            auto &cells = plain.rows.emplace_back();
            for (int column = 0; column < table.columnCount(); ++column)
                cells.push_back(table.cell(column, row).toByteArray());
        }
        return plain;
    }

    // Compares the fixed rows and the column count as well as the cells, so an undo that restores
    // the cells but forgets the fixed header still counts as a difference.
    bool operator==(const PlainTable &) const = default;

    // Writes the whole state on one line for failure messages. A table of one row "a", "b" with no
    // fixed row gives "fixed 0, columns 2: [a|b|]".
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

// A table of three columns with a fixed header row and `units` rows below
// it, and its history; no widget shows it.
struct Editor
{
    explicit Editor(int units, qsizetype byteBudget = TableHistory::DefaultByteBudget)
        : history(editor, byteBudget)
    {
        CellTable &table = editor.table();
        // The size is set before the cells, and there is one row more than there are units: two
        // units make rows 0 to 2, with row 0 as the header.
        table.setColumnCount(3);
        table.setRowCount(units + 1);
        // Each cell spells its own place, "r2c1" for row 2 and column 1, so the cells all differ.
        // Several tests rely on these texts, and on "r1c1" being 4 bytes long when they count held
        // bytes.
        for (int row = 0; row <= units; ++row) {
            for (int column = 0; column < 3; ++column)
                table.setCell(
                    column, row, "r" + QByteArray::number(row) + "c" + QByteArray::number(column));
        }
        table.setFixedRows(1);
        // Comes after the cells are filled, so the filled table is the state the history takes as
        // read; the direct writes above are no steps.
        history.startAfterRead();
        // Set by hand because the signal is connected just below, after the start state was made.
        status = NoChanges;
        QObject::connect(
            &history, &TableHistory::statusChanged, [this](const QString &text) { status = text; });
    }

    const CellTable &table() const { return editor.table(); }
    PlainTable plain() const { return PlainTable::of(editor.table()); }

    // Declared before the history, which is built on it: members are made in this order and
    // destroyed in reverse, so the table outlives the history.
    CellTableEditor editor;
    TableHistory history;
    QString status;
};

// A table from rows of cells separated by '|', with row 0 fixed as the
// header row when `header` is set, and its history.
struct SmallTable
{
    // Row 0 settles the column count: "name|class|gun" has two separators and so gives 3 columns.
    // Later rows may have fewer cells but must not have more, and a cell's text cannot itself
    // contain '|'.
    SmallTable(const QByteArrayList &rows, bool header)
        : history(editor)
    {
        CellTable &table = editor.table();
        table.setColumnCount(int(rows.value(0).count('|')) + 1);
        table.setRowCount(int(rows.size()));
        for (int row = 0; row < rows.size(); ++row) {
            const QByteArrayList cells = rows[row].split('|');
            for (int column = 0; column < cells.size(); ++column)
                table.setCell(column, row, cells[column]);
        }
        table.setFixedRows(header ? 1 : 0);
        history.startAfterRead();
    }

    // Copies one column from top to bottom, header rows included, so index 0 is row 0 of the
    // table.
    QByteArrayList column(int column) const
    {
        QByteArrayList cells;
        for (int row = 0; row < editor.table().rowCount(); ++row)
            cells.append(editor.table().cell(column, row).toByteArray());
        return cells;
    }

    CellTableEditor editor;
    TableHistory history;
};

// The order of two texts by the sort's rule, byte by byte: with only A-Z
// read as a-z, then by the bytes themselves; a text before its longer
// continuation either way.
int textOrder(QByteArrayView a, QByteArrayView b)
{
    // Works on unsigned bytes. With a signed char, bytes from 0x80 up would be negative and sort
    // before the ASCII letters instead of after them.
    const auto lower = [](uchar c) { return c >= 'A' && c <= 'Z' ? uchar(c - 'A' + 'a') : c; };
    // The second pass is reached when the folded texts are equal, so it settles ties alone. "elan"
    // and "Elan" tie when folded; then 'E' (0x45) is less than 'e' (0x65), and "Elan" comes first.
    for (const bool folded : { true, false }) {
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
            const uchar x = folded ? lower(uchar(a[i])) : uchar(a[i]);
            const uchar y = folded ? lower(uchar(b[i])) : uchar(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        // The common part is equal here, so the shorter text comes first: "Infantry" before
        // "infantry a", whatever the case of the letters.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
    }
    // Reached for identical bytes alone, so different texts have one definite order.
    return 0;
}

} // namespace

// QFETCH and addColumn carry values through Qt's metatype system; these types have to be declared
// to it before they can be columns of test data.
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(TableStep)
Q_DECLARE_METATYPE(CellQuoting)

class TestHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test
    // itself: it fills the rows for the slot of the same name, which then runs once for each row.
    void randomStepsUndoAndRedoExactly_data();
    void randomStepsUndoAndRedoExactly();
    void deleteOfTheLastUnitRowComesBackUnderAFixedHeader();
    void statusFollowsTheCleanState();
    void startTableIsBlank();
    void unchangedWriteAddsNoStep();
    void oldestStepsGoWhenTheHistoryHoldsTooMuch();
    void droppingLeavesRoomForLaterSteps();
    void replaceAllIsOneStep_data();
    void replaceAllIsOneStep();
    void replaceThatChangesNothingAddsNoStep_data();
    void replaceThatChangesNothingAddsNoStep();
    void userTextReadsBackAsItself_data();
    void userTextReadsBackAsItself();
    void refusalNamesTheCellInPlainWords();
    void replaceAllRefusedByItsLastCellChangesNothing();
    void replacementsAreQuotedToReadBack();
    void replayedStepsMustFitTheTable_data();
    void replayedStepsMustFitTheTable();
    void sortOrder_data();
    void sortOrder();
    void sortKeepsTiesInOrderOnManyRows_data();
    void sortKeepsTiesInOrderOnManyRows();
    void sortFoldsOnlyAsciiCapitals_data();
    void sortFoldsOnlyAsciiCapitals();
    void sortStepNamesTheField_data();
    void sortStepNamesTheField();
};

// Two units are soon deleted down to the header, which brings out the cases with few rows or none;
// twelve give sorts, blocks and runs of rows more to work on.
void TestHistory::randomStepsUndoAndRedoExactly_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("units");
    for (const quint32 seed : { 1u, 2u, 3u, 4u, 5u })
        QTest::addRow("seed %u, small table", seed) << seed << 2;
    for (const quint32 seed : { 11u, 12u, 13u })
        QTest::addRow("seed %u, larger table", seed) << seed << 12;
}

// Random writes, pastes, sorts, row commands on one row or several, and
// fields inserted, renamed and deleted, some of which empty the table down to its
// header (which then stops being fixed); every state is kept in a plain
// model. Undo and redo in random order must give exactly the state the
// model has for that point, and undo all the table as it started. Each move
// the history reports, replayed as a step of its own on a second table,
// keeps that table equal to the first.
void TestHistory::randomStepsUndoAndRedoExactly()
{
    QFETCH(quint32, seed);
    QFETCH(int, units);
    QRandomGenerator random(seed);
    Editor editor(units);
    const CellTable &table = editor.table();
    QUndoStack &stack = editor.history.stack();
    // Starts with the same cells as the first table; from here on it changes through replayed
    // steps alone until the final rewind.
    Editor mirror(units);
    int replayed = 0;
    QObject::connect(
        &editor.history, &TableHistory::moved, [&](TableHistory::Move, const TableStep &change) {
            // An undo on the first table is reported as a change too and becomes a further step
            // here, so this history grows while the other goes back and forth. A failed check
            // leaves the lambda alone: the test is marked as failed, but its loop runs on.
            QVERIFY(replayStep(mirror.history, change));
            ++replayed;
        });

    // states[k] is the table with k steps applied, so the stack's index picks the state to compare
    // with.
    std::vector<PlainTable> states { editor.plain() };
    for (int i = 0; i < 400; ++i) {
        // Of ten values, 0 and 1 undo and 2 redoes. When there is nothing to undo, 0 and 1 fall
        // through to a redo, and when that is impossible as well, to a new step.
        const int action = random.bounded(10);
        if (action < 2 && stack.canUndo()) {
            stack.undo();
        } else if (action < 3 && stack.canRedo()) {
            stack.redo();
        } else {
            // A current cell anywhere below the fixed rows, when there is one.
            std::optional<CellPosition> current;
            // Once the header has stopped being fixed it counts as an ordinary row here, so row 0
            // can be the current one. Without a row below the fixed ones, current stays empty.
            if (table.rowCount() > table.fixedRows())
                current = CellPosition { int(random.bounded(table.columnCount())),
                    table.fixedRows() + int(random.bounded(table.rowCount() - table.fixedRows())) };
            const int before = stack.index();
            // Starts from the present state; each case below makes the same change to it by plain
            // vector operations, independently of the command under test.
            PlainTable expected = editor.plain();
            const int columns = table.columnCount();
            // A `continue` inside a case goes on to the next round and skips the checks after the
            // switch; it is for choices that cannot or must not add a step.
            switch (random.bounded(13)) {
            case 0:
            case 1: {
                if (!current)
                    continue;
                // The round number makes the text new to the table. Bytes the cell held already
                // would add no step, and the index check below would fail. The zero to two commas
                // go in unquoted, since writeCell is expected to store the bytes as given.
                const QByteArray text
                    = "w" + QByteArray::number(i) + QByteArray(random.bounded(3), ',');
                writeCell(editor.history, current->column, current->row, text);
                expected.rows[size_t(current->row)][size_t(current->column)] = text;
                break;
            }
            case 2:
                // The blank row goes in above the current one, which moves down; without a current
                // row it goes at the end.
                insertRow(editor.history, current);
                expected.rows.insert(
                    expected.rows.begin() + (current ? current->row : int(expected.rows.size())),
                    std::vector<QByteArray>(size_t(expected.columns)));
                break;
            case 3:
                // The copy goes to the end of the table, not beside its original. Without a
                // current row nothing may reach the stack.
                duplicateRow(editor.history, current);
                if (!current) {
                    QCOMPARE(stack.index(), before);
                    continue;
                }
                // push_back may be given an element of the same vector: the standard requires it
                // to work even when the vector has to grow.
                expected.rows.push_back(expected.rows[size_t(current->row)]);
                break;
            case 4:
                deleteRow(editor.history, current);
                if (!current) {
                    QCOMPARE(stack.index(), before);
                    continue;
                }
                // With a header and one unit, two rows, this leaves one row, no more than the one
                // fixed row, so the count of fixed rows has to fall to 0.
                expected.rows.erase(expected.rows.begin() + current->row);
                // The header row is never left alone as a fixed row.
                if (expected.rows.size() <= size_t(expected.fixedRows))
                    expected.fixedRows = 0;
                break;
            case 5: {
                // The order itself is sortOrder's; here the rows below the
                // header rows must come back in another order, none lost.
                if (!current)
                    continue;
                sortRows(editor.history, current->column,
                    random.bounded(2) ? SortOrder::Ascending : SortOrder::Descending, current);
                // Rows that are in order already give no step, so there is nothing to compare in
                // this round.
                if (stack.index() == before)
                    continue;
                const auto first = size_t(firstSortedRow(table));
                // The model takes the order from the table itself, once the checks below have
                // shown that the rows above the sorted part stand still and that the others are
                // the same rows in some order.
                PlainTable sorted = editor.plain();
                QVERIFY(std::equal(
                    expected.rows.begin(), expected.rows.begin() + first, sorted.rows.begin()));
                QVERIFY(std::is_permutation(expected.rows.begin() + first, expected.rows.end(),
                    sorted.rows.begin() + first));
                expected = std::move(sorted);
                break;
            }
            case 6: {
                // A block of 2 x 2 from the current cell, cut at the table's edges.
                if (!current)
                    continue;
                const QByteArray mark = QByteArray::number(i);
                // Tabs part the cells and line feeds the rows; the final line feed must not count
                // as a third row.
                pasteText(editor.history, *current,
                    QString::fromLatin1(
                        "a" + mark + "\tb" + mark + "\nc" + mark + "\td" + mark + "\n"));
                // Cells that would fall past the last row or column are left out. From the last
                // column, just 'a' and 'c' are written.
                for (int row = 0; row < 2 && current->row + row < table.rowCount(); ++row) {
                    for (int column = 0; column < 2 && current->column + column < columns; ++column)
                        expected.rows[size_t(current->row + row)][size_t(current->column + column)]
                            = char('a' + 2 * row + column) + mark;
                }
                break;
            }
            // The limit of six columns keeps the table from growing without end over the 400
            // rounds.
            case 7: {
                // A field right of the current one, named in row 0 and described in row 1.
                if (!current || columns >= 6)
                    continue;
                const QByteArray name = "f" + QByteArray::number(i);
                const int at = current->column + 1;
                // The bytes of both cells lie end to end, with the offset where each one stops. In
                // round 17 they are "f17d" with the ends 3 and 4, which gives "f17" for row 0 and
                // "d" for row 1.
                insertField(editor.history, at,
                    { name + "d", { quint32(name.size()), quint32(name.size() + 1) } },
                    current->row);
                // Rows from 2 on get a blank cell. In a table of one row the description has no
                // row to go to and is dropped.
                for (size_t row = 0; row < expected.rows.size(); ++row)
                    expected.rows[row].insert(expected.rows[row].begin() + at,
                        row == 0       ? name
                            : row == 1 ? QByteArray("d")
                                       : QByteArray());
                ++expected.columns;
                break;
            }
            case 8:
                // Column 0, the unit names, is never deleted.
                if (!current || current->column == 0) {
                    // Asks for column 0 outright, to check that the request is turned down without
                    // a step.
                    deleteField(editor.history, 0, 0);
                    QCOMPARE(stack.index(), before);
                    continue;
                }
                deleteField(editor.history, current->column, current->row);
                for (auto &cells : expected.rows)
                    cells.erase(cells.begin() + current->column);
                --expected.columns;
                break;
            case 9: {
                if (!current)
                    continue;
                CellChanges changes;
                // The name goes to row 0 even when that row is no longer fixed. The round number
                // keeps it different from the old name, so that a step is made.
                changes.add({ current->column, 0 }, "n" + QByteArray::number(i));
                renameField(editor.history, std::move(changes));
                expected.rows[0][size_t(current->column)] = "n" + QByteArray::number(i);
                break;
            }
            case 10: {
                // Up to three rows from the current one, the last row included at times.
                if (!current)
                    continue;
                // bounded() leaves out its upper limit, so this gives from 1 up to 3, or up to the
                // rows that are left. On the last row it is 1, and the block stays inside the
                // table.
                const int count
                    = 1 + int(random.bounded(std::min(3, table.rowCount() - current->row)));
                deleteRows(editor.history, current->row, count, current->column);
                expected.rows.erase(expected.rows.begin() + current->row,
                    expected.rows.begin() + current->row + count);
                // The header stops being fixed when the block starts within the fixed rows or when
                // no row is left below them.
                if (expected.fixedRows > 0
                    && (current->row < expected.fixedRows
                        || expected.rows.size() <= size_t(expected.fixedRows)))
                    expected.fixedRows = 0;
                break;
            }
            case 11: {
                // Two rows of cells above the current row, as a paste of rows puts them.
                CellTable::RowBlock rows;
                std::vector<std::vector<QByteArray>> block;
                for (int k = 0; k < 2; ++k) {
                    std::vector<QByteArray> cells(static_cast<size_t>(columns));
                    // The same cells in two forms: joined by commas with their end offsets for the
                    // command, and one by one for the model.
                    QByteArray line;
                    std::vector<quint32> ends;
                    for (int column = 0; column < columns; ++column) {
                        cells[size_t(column)]
                            = "p" + QByteArray::number(i) + "." + QByteArray::number(k);
                        if (column > 0)
                            line += ',';
                        line += cells[size_t(column)];
                        // Taken after the cell and before the next comma. In round 5 the first
                        // line begins "p5.0,p5.0", with the ends 4 and 9; a cell after the first
                        // starts one byte past the end before it.
                        ends.push_back(quint32(line.size()));
                    }
                    rows.add(line, ends);
                    block.push_back(std::move(cells));
                }
                // Without a current row the block goes after the last row.
                const int at = current ? current->row : table.rowCount();
                putRows(editor.history, { 0, at }, std::move(rows), table.fixedRows());
                // Rows cannot go in above the fixed ones: a place of 0 under one fixed row would
                // become 1.
                const int place = std::clamp(at, expected.fixedRows, int(expected.rows.size()));
                expected.rows.insert(expected.rows.begin() + place, block.begin(), block.end());
                break;
            }
            case 12: {
                if (!current)
                    continue;
                const int count
                    = 1 + int(random.bounded(std::min(3, table.rowCount() - current->row)));
                duplicateRows(editor.history, current->row, count);
                // The copies are added behind the originals in the same order, so the indexes of
                // the originals hold throughout the loop.
                for (int k = 0; k < count; ++k)
                    expected.rows.push_back(expected.rows[size_t(current->row + k)]);
                break;
            }
            }
            // A command makes exactly one step, however many rows or cells it touches; otherwise
            // one undo would take back just a part of it.
            QCOMPARE(stack.index(), before + 1);
            // A new step after some undos discards the steps that could have been redone, and
            // their states go too. At index 3 of 5, states 0 to 3 stay and the new one becomes
            // state 4.
            states.resize(size_t(before) + 1);
            states.push_back(expected);
        }
        QVERIFY2(editor.plain() == states[size_t(stack.index())],
            editor.plain().dump() + " expected " + states[size_t(stack.index())].dump());
        QVERIFY2(mirror.plain() == editor.plain(), mirror.plain().dump());
        // Each reported move gave one step on the second table, undos and redos included.
        QCOMPARE(mirror.history.stack().count(), replayed);
    }
    // Makes sure that the run really built up a history; with few steps the checks above would
    // prove little.
    QVERIFY(stack.count() > 50);

    while (stack.canUndo())
        stack.undo();
    QVERIFY2(editor.plain() == states.front(), editor.plain().dump());
    // Reaching the first state by undo also brings back the status of an unchanged file, not just
    // the cells.
    QCOMPARE(editor.status, NoChanges);
    while (stack.canRedo())
        stack.redo();
    QVERIFY2(editor.plain() == states.back(), editor.plain().dump());
    QVERIFY2(mirror.plain() == states.back(), mirror.plain().dump());
    // The replayed steps go back one by one to the table as it started.
    mirror.history.stack().setIndex(0);
    QVERIFY2(mirror.plain() == states.front(), mirror.plain().dump());
}

// Deleting the one unit row also drops the fixed header. The step must remember both, since
// putting back the row alone would leave the header unfixed.
void TestHistory::deleteOfTheLastUnitRowComesBackUnderAFixedHeader()
{
    Editor editor(1);
    deleteRow(editor.history, CellPosition { 2, 1 });
    QCOMPARE(editor.table().rowCount(), 1);
    QCOMPARE(editor.table().fixedRows(), 0);

    editor.history.stack().undo();
    QCOMPARE(editor.table().rowCount(), 2);
    QCOMPARE(editor.table().fixedRows(), 1);
    QCOMPARE(editor.table().cell(2, 1), QByteArrayView("r1c2"));
}

// Walks across the saved state in both directions. The status depends on where the stack stands
// relative to the state on disk, not on whether there are steps.
void TestHistory::statusFollowsTheCleanState()
{
    Editor editor(3);
    QUndoStack &stack = editor.history.stack();

    writeCell(editor.history, 1, 2, "edited");
    QCOMPARE(editor.status, Unsaved);
    stack.undo();
    QCOMPARE(editor.status, NoChanges);
    stack.redo();
    QCOMPARE(editor.status, Unsaved);

    editor.history.markSaved();
    // Set by the test itself, so that the next change starts from this text whatever markSaved
    // reports.
    editor.status = Saved;
    deleteRow(editor.history, CellPosition { 0, 1 });
    QCOMPARE(editor.status, Unsaved);
    stack.undo();
    QCOMPARE(editor.status, Saved);
    stack.undo();
    // The state that was read is no longer the one on disk.
    QCOMPARE(editor.status, Unsaved);

    // The table now differs from the file that was saved, though nothing is left to undo, so the
    // work counts as unsaved.
    QVERIFY(editor.history.holdsUnsavedWork());

    // A new blank table is on no disk at all: going back to it reads unsaved,
    // but holds no work to lose.
    editor.history.startAfterNew();
    QCOMPARE(editor.status, Unsaved);
    // Starting anew empties the stack: no step of the former table can be undone into the blank
    // one.
    QCOMPARE(stack.count(), 0);
    QVERIFY(!editor.history.holdsUnsavedWork());
    // One inserted row is work that could be lost; undoing it returns to the blank table, which
    // holds none.
    insertRow(editor.history, CellPosition { 0, 1 });
    QVERIFY(editor.history.holdsUnsavedWork());
    stack.undo();
    QCOMPARE(editor.status, Unsaved);
    QVERIFY(!editor.history.holdsUnsavedWork());
}

// The table a history starts with before any read is a blank one too.
void TestHistory::startTableIsBlank()
{
    // The history is built on a table that has its size already and gets no call to mark it as
    // read or new. Its constructor alone must give the blank start state.
    CellTableEditor editor;
    editor.table().setColumnCount(1);
    editor.table().setRowCount(2);
    TableHistory history(editor);
    QString status;
    QObject::connect(
        &history, &TableHistory::statusChanged, [&](const QString &text) { status = text; });
    QVERIFY(!history.holdsUnsavedWork());
    writeCell(history, 0, 0, "x");
    QVERIFY(history.holdsUnsavedWork());
    history.stack().undo();
    QCOMPARE(status, Unsaved);
    QVERIFY(!history.holdsUnsavedWork());
}

void TestHistory::unchangedWriteAddsNoStep()
{
    Editor editor(2);
    // Writes the very bytes that row 1 holds in column 0, so neither a step nor a change of status
    // may follow.
    writeCell(editor.history, 0, 1, "r1c0");
    QCOMPARE(editor.history.stack().count(), 0);
    QCOMPARE(editor.status, NoChanges);

    // Row commands always read as a change, even without a row to take.
    deleteRow(editor.history, std::nullopt);
    QCOMPARE(editor.history.stack().count(), 0);
    QCOMPARE(editor.status, Unsaved);
}

void TestHistory::oldestStepsGoWhenTheHistoryHoldsTooMuch()
{
    // A budget of 60 bytes, with a target of 45 once it is exceeded. The four writes below hold 4,
    // 40, 40 and 4 bytes, 88 in all. Dropping the first leaves 84 and dropping the second leaves
    // 44, which is under the target.
    Editor editor(3, 60);
    QUndoStack &stack = editor.history.stack();
    const QByteArray a(40, 'a'), b(40, 'b'), c(40, 'c');
    // Each write keeps the text it replaced: 4 + 40 + 40 bytes, then 4 more.
    writeCell(editor.history, 1, 1, a);
    writeCell(editor.history, 1, 1, b);
    writeCell(editor.history, 1, 1, c);
    // Marks the state after three writes as saved, so the trimming has to carry the saved point
    // along while steps below it disappear.
    editor.history.markSaved();
    editor.status = Saved;
    writeCell(editor.history, 1, 2, "d");
    // Lets work that was put off to the event loop finish before the held bytes and the step count
    // are read.
    QCoreApplication::processEvents();

    // The two oldest steps go; the saved state stays within reach.
    QCOMPARE(editor.history.heldBytes(), 44);
    QCOMPARE(stack.count(), 2);
    QCOMPARE(stack.index(), 2);
    stack.undo();
    QCOMPARE(editor.status, Saved);
    QCOMPARE(editor.table().cell(1, 2), QByteArrayView("r2c1"));
    // Undoes the write of c, which is now the oldest step. The text goes back to b, not to the
    // text that was read, and the stack ends there.
    stack.undo();
    QCOMPARE(editor.table().cell(1, 1), QByteArrayView(b));
    QCOMPARE(editor.status, Unsaved);
    QVERIFY(!stack.canUndo());
    // The steps that were kept must still redo in order after the ones below them were dropped.
    stack.redo();
    stack.redo();
    QCOMPARE(editor.table().cell(1, 1), QByteArrayView(c));
    QCOMPARE(editor.table().cell(1, 2), QByteArrayView("d"));
}

// Once over the budget, the history drops to three quarters of it, so the
// next steps are kept as they come instead of each one costing a rebuild.
void TestHistory::droppingLeavesRoomForLaterSteps()
{
    // A budget of 80 bytes, so its three quarters are 60.
    Editor editor(1, 80);
    QUndoStack &stack = editor.history.stack();
    // Each write keeps the 10 bytes it replaced.
    const auto writeTen = [&](int round) {
        // Neighbouring rounds use different letters, so each write is a real change. Events run
        // after each round, so trimming can happen between two writes.
        writeCell(editor.history, 1, 1, QByteArray(10, char('a' + round % 26)));
        QCoreApplication::processEvents();
    };
    writeTen(0); // keeps "r1c1"
    // Round 0 holds 4 bytes and the later rounds 10 each. After round 7 that is 74, within the
    // budget; round 8 makes it 84. Dropping rounds 0, 1 and 2 brings it to 80, 70 and then 60.
    for (int round = 1; round <= 8; ++round)
        writeTen(round);
    QVERIFY(editor.history.heldBytes() <= 60);
    const int kept = stack.count();
    // 60 and 10 bytes are 70, still within the budget, so this step must be added without another
    // one being dropped.
    writeTen(9);
    QCOMPARE(stack.count(), kept + 1);
    QCOMPARE(editor.table().cell(1, 1), QByteArrayView(QByteArray(10, 'j')));
    // Rounds oldestKept to 9 are kept; undoing them all gives the text of
    // the round before.
    const int oldestKept = 10 - stack.count();
    // Seven steps are left, rounds 3 to 9. Undoing them all gives the text that round 2 wrote, ten
    // times 'c'.
    while (stack.canUndo())
        stack.undo();
    QCOMPARE(editor.table().cell(1, 1), QByteArrayView(QByteArray(10, char('a' + oldestKept - 1))));
}

void TestHistory::replaceAllIsOneStep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inCellOnly"); // Replace in cell (1, 5) rather than Replace All
    QTest::addColumn<QString>("stepName");
    // An empty list stands for column 1 of every unit row; the test fills it in.
    QTest::addColumn<QList<CellPosition>>("changed");

    // "C1" is searched without regard to case, and matches in column 1. The header's "r0c1" would
    // match too but is not touched, which leaves 1,000 cells.
    QTest::newRow("every matching cell, the header row left alone")
        << QStringLiteral("C1") << false << QStringLiteral("Replace All (1,000 cells)")
        << QList<CellPosition> {};
    // "r7c2" is not part of "r17c2" or "r77c2", so one cell matches, and the step's name uses the
    // singular.
    QTest::newRow("a single cell")
        << QStringLiteral("r7c2") << false << QStringLiteral("Replace All (1 cell)")
        << QList<CellPosition> { { 2, 7 } };
    QTest::newRow("Replace in the current cell")
        << QStringLiteral("c1") << true << QStringLiteral("Replace")
        << QList<CellPosition> { { 1, 5 } };
}

// One step holds the changed cells alone; undo brings back every byte, redo
// the replacement; the document status follows.
void TestHistory::replaceAllIsOneStep()
{
    QFETCH(QString, text);
    QFETCH(bool, inCellOnly);
    QFETCH(QString, stepName);
    QFETCH(QList<CellPosition>, changed);

    // The old texts run from "r1c1" to "r1000c1", 4 to 7 bytes. The limit of 32 bytes for each
    // changed cell, checked below, leaves room for its place but not for a copy of the table.
    Editor editor(1000);
    const PlainTable before = editor.plain();
    const CellMatcher matcher(FindQuery { text, {} }, TextEncoding::Utf8);
    // The replacement holds a line feed, which is expected to be dropped: the cells get "<>".
    const ReplaceOutcome outcome = inCellOnly
        ? replaceInCell(editor.history, matcher, u"<\n>", { 1, 5 })
        : replaceAll(editor.history, matcher, u"<\n>");

    PlainTable after = before;
    if (changed.isEmpty()) {
        for (int row = 1; row <= 1000; ++row)
            changed.append({ 1, row });
    }
    for (const CellPosition &cell : changed) {
        // The cells are in small letters, so the search text is lowered before the plain
        // replacement that gives the expected bytes.
        QByteArray &bytes = after.rows[size_t(cell.row)][size_t(cell.column)];
        bytes.replace(text.toLower().toLatin1(), "<>");
    }
    QCOMPARE(outcome.cells, changed.size());
    QCOMPARE(outcome.refusal, QString());
    QUndoStack &stack = editor.history.stack();
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.text(0), stepName);
    QCOMPARE(editor.plain(), after);
    QCOMPARE(editor.status, Unsaved);
    // The old text of each changed cell and where it lies, never the whole table.
    QVERIFY(editor.history.heldBytes() <= changed.size() * 32);

    stack.undo();
    // Compares the whole table, so a cell outside the list that had changed would show up here
    // too.
    QCOMPARE(editor.plain(), before);
    QCOMPARE(editor.status, NoChanges);
    stack.redo();
    QCOMPARE(editor.plain(), after);
    QCOMPARE(editor.status, Unsaved);
}

void TestHistory::replaceThatChangesNothingAddsNoStep_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    // The character that the refusal must name, or empty where no refusal is expected.
    QTest::addColumn<std::optional<char32_t>>("unencodable");

    QTest::newRow("no cell matches") << TextEncoding::Utf8 << QStringLiteral("zzz")
                                     << QStringLiteral("x") << std::optional<char32_t>();
    // The cells match but come out with the same bytes, so they do not count as changed.
    QTest::newRow("each cell keeps its bytes") << TextEncoding::Utf8 << QStringLiteral("c1")
                                               << QStringLiteral("c1") << std::optional<char32_t>();
    // Windows-1252 has no place for U+0142, so the replacement itself is refused with a message
    // naming that character.
    QTest::newRow("a replacement the code page cannot hold")
        << TextEncoding::Windows1252 << QStringLiteral("c1") << QStringView(u"\u0142").toString()
        << std::optional<char32_t>(U'\u0142');
    // UTF-8 can hold the character, so there is no refusal; no step follows here simply because no
    // cell matches.
    QTest::newRow("the same in UTF-8 is written")
        << TextEncoding::Utf8 << QStringLiteral("zzz") << QStringView(u"\u0142").toString()
        << std::optional<char32_t>();
}

void TestHistory::replaceThatChangesNothingAddsNoStep()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(std::optional<char32_t>, unencodable);

    Editor editor(3);
    // The table and the matcher must agree on the encoding, since the cells are bytes and the
    // search text is not.
    editor.editor.table().setEncoding(encoding);
    const PlainTable before = editor.plain();
    const CellMatcher matcher(FindQuery { text, {} }, encoding);
    // Both ways run on the same table: neither may change it, so the second starts from the same
    // state as the first.
    for (const bool inCellOnly : { false, true }) {
        const ReplaceOutcome outcome = inCellOnly
            ? replaceInCell(editor.history, matcher, replacement, { 1, 2 })
            : replaceAll(editor.history, matcher, replacement);
        QCOMPARE(outcome.cells, 0);
        QCOMPARE(
            outcome.refusal, unencodable ? unencodableMessage(*unencodable, encoding) : QString());
        QCOMPARE(editor.history.stack().count(), 0);
        QCOMPARE(editor.plain(), before);
        QCOMPARE(editor.status, NoChanges);
    }
}

namespace {

// A unit table whose cells hold what a file may hold: quoted commas and a
// lone quote, which only a file that read the rest of its row into the cell
// can give.
const QByteArrayList QuotingUnits { "name|class|gun", "Fighter|light|laser",
    "Cruiser|\"heavy, slow\"|5\" gun", "Scout|fast|none", "|slow|" };

// One expected cell, with the column before the row as in CellPosition. The bytes are what the
// table stores, including quotes added on writing.
struct CellText
{
    int column;
    int row;
    QByteArray bytes;
};

} // namespace

void TestHistory::userTextReadsBackAsItself_data()
{
    // QPoint carries a cell place here: x is the column and y the row.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("text");
    // The cells written, the step's name, and the cell refused with why.
    QTest::addColumn<QList<CellText>>("written");
    // Empty where no step is expected; the test takes the expected step count from this.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QPoint>("refusedAt");
    QTest::addColumn<CellQuoting>("refusal");

    // A negative column marks the rows without a refusal; the refusal value beside it is then not
    // used.
    const QPoint none(-1, -1);
    const auto ok = CellQuoting::AsItIs;
    const auto cell = [](int column, int row, const QByteArray &bytes) {
        return QList<CellText> { { column, row, bytes } };
    };
    QTest::newRow("a comma: wrapped in quotes")
        << QPoint(1, 1) << u"Fighter, light"_s << cell(1, 1, "\"Fighter, light\"") << u"Edit Cell"_s
        << none << ok;
    QTest::newRow("a comma as the last byte")
        << QPoint(1, 1) << u"light,"_s << cell(1, 1, "\"light,\"") << u"Edit Cell"_s << none << ok;
    // Two quotes pair up, and the comma lies between them, so the text already reads as one cell
    // and gets no further quotes.
    QTest::newRow("quotes pairing up round a comma: as it is")
        << QPoint(2, 1) << u"5\" gun, 6\" gun"_s << cell(2, 1, "5\" gun, 6\" gun") << u"Edit Cell"_s
        << none << ok;
    QTest::newRow("a lone quote: refused") << QPoint(2, 1) << u"5\" gun"_s << QList<CellText>()
                                           << u""_s << QPoint(2, 1) << CellQuoting::OddQuotes;
    // The cell's own bytes are accepted although the same text would be refused elsewhere: no cell
    // changes, so there is nothing to refuse.
    QTest::newRow("the lone quote the cell holds already: no step, no refusal")
        << QPoint(2, 2) << u"5\" gun"_s << QList<CellText>() << u""_s << none << ok;
    // The cell holds the text in quotes. Typed without them it is wrapped again, which gives the
    // same bytes and so no step.
    QTest::newRow("the text of a quoted cell without its quotes: the same bytes")
        << QPoint(1, 2) << u"heavy, slow"_s << QList<CellText>() << u""_s << none << ok;
    QTest::newRow("byte 26: refused") << QPoint(1, 3) << u"a\x1A"_s << QList<CellText>() << u""_s
                                      << QPoint(1, 3) << CellQuoting::EndOfData;
    // The neighbours of byte 26 on both sides, to show that just that one control character is
    // refused.
    QTest::newRow("bytes 25 and 27 written")
        << QPoint(1, 3) << u"a\x19\x1B"_s << cell(1, 3, "a\x19\x1B") << u"Edit Cell"_s << none
        << ok;
    QTest::newRow("a final line break dropped, then wrapped")
        << QPoint(1, 3) << u"a,b\r\n"_s << cell(1, 3, "\"a,b\"") << u"Edit Cell"_s << none << ok;
    QTest::newRow("Copy Row of a row without quotes, pasted into one cell")
        << QPoint(1, 3) << u"Scout,fast,none"_s << cell(1, 3, "\"Scout,fast,none\"")
        << u"Edit Cell"_s << none << ok;
    // Wrapping this in quotes would turn inside and outside round: the comma after "heavy" would
    // then lie outside. As it stands, the others do. Neither form keeps it in one cell.
    QTest::newRow("Copy Row of a row with a quoted comma, pasted into one cell")
        << QPoint(1, 3) << u"Cruiser,\"heavy, slow\",5"_s << QList<CellText>() << u""_s
        << QPoint(1, 3) << CellQuoting::CommasInAndOutOfQuotes;
    QTest::newRow("no text: no step")
        << QPoint(1, 1) << u""_s << QList<CellText>() << u""_s << none << ok;

    // The step's name gives the columns first and then the rows, as the blocks of 2 x 1 and 1 x 4
    // further down show.
    QTest::newRow("a block whose last cell needs quotes")
        << QPoint(1, 1) << u"a\tb\nc\td,e"_s
        << QList<CellText> { { 1, 1, "a" }, { 2, 1, "b" }, { 1, 2, "c" }, { 2, 2, "\"d,e\"" } }
        << u"Paste 2 x 2 cells"_s << none << ok;
    // Two cells have an odd quote, in column 2 of row 1 and in column 1 of row 2. The block is
    // checked row by row, so the first of these is named.
    QTest::newRow("a block with two cells refused: the first named, nothing written")
        << QPoint(1, 1) << u"a\tb\"\nc\"\td"_s << QList<CellText>() << u""_s << QPoint(2, 1)
        << CellQuoting::OddQuotes;
    QTest::newRow("a block refused by its last cell")
        << QPoint(1, 3) << u"a\tb\nc\t\"x,y\",z"_s << QList<CellText>() << u""_s << QPoint(2, 4)
        << CellQuoting::CommasInAndOutOfQuotes;
    // One cell of the two changes, yet the step is named after the size of the pasted block.
    QTest::newRow("a block keeping the lone quote a cell holds already")
        << QPoint(1, 2) << u"slow\t5\" gun"_s << cell(1, 2, "slow") << u"Paste 2 x 1 cells"_s
        << none << ok;
    QTest::newRow("lines ended by a carriage return alone")
        << QPoint(1, 1) << u"a\tb\rc\td"_s
        << QList<CellText> { { 1, 1, "a" }, { 2, 1, "b" }, { 1, 2, "c" }, { 2, 2, "d" } }
        << u"Paste 2 x 2 cells"_s << none << ok;
    // A carriage return with a line feed counts as one line end. Taken as two, it would put a
    // blank row between "a" and "b".
    QTest::newRow("lines ended each way, a final carriage return no row")
        << QPoint(1, 1) << u"a\r\nb\nc\rd\r"_s
        << QList<CellText> { { 1, 1, "a" }, { 1, 2, "b" }, { 1, 3, "c" }, { 1, 4, "d" } }
        << u"Paste 1 x 4 cells"_s << none << ok;
}

// Typed or pasted text is written so that the cell reads back as itself:
// as it is, in double quotes, or not at all, with the first refused cell
// named and the table as it was.
void TestHistory::userTextReadsBackAsItself()
{
    QFETCH(QPoint, at);
    QFETCH(QString, text);
    QFETCH(QList<CellText>, written);
    QFETCH(QString, step);
    QFETCH(QPoint, refusedAt);
    QFETCH(CellQuoting, refusal);

    SmallTable units(QuotingUnits, true);
    const PlainTable before = PlainTable::of(units.editor.table());
    const PasteOutcome outcome = pasteText(units.history, { at.x(), at.y() }, text);

    // For a refused text the list is empty, so the expected table is the one from before: a block
    // is written whole or not at all.
    PlainTable after = before;
    for (const CellText &cell : written)
        after.rows[size_t(cell.row)][size_t(cell.column)] = cell.bytes;
    QCOMPARE(PlainTable::of(units.editor.table()), after);
    QUndoStack &stack = units.history.stack();
    QCOMPARE(stack.count(), step.isEmpty() ? 0 : 1);
    if (!step.isEmpty())
        QCOMPARE(stack.text(0), step);
    // The message is built from the table after the paste. That works because a refusal leaves the
    // table, and so the names in the message, as they were.
    const QString message = refusedAt.x() < 0
        ? QString()
        : unreadableMessage(units.editor.table(), { refusedAt.x(), refusedAt.y() }, refusal);
    QCOMPARE(outcome.refusal, message);
    // None of the blocks reaches past the table's edge, so no cell may be reported as left out.
    QVERIFY(leftOutMessage(outcome).isEmpty());
    if (!step.isEmpty()) {
        stack.undo();
        QCOMPARE(PlainTable::of(units.editor.table()), before);
    }
}

// The box names the cell by its unit and field, or their numbers where
// they have no name, and says why in words.
void TestHistory::refusalNamesTheCellInPlainWords()
{
    SmallTable units(QuotingUnits, true);
    // The unit's name is read from column 0 of the cell's row and the field's name from row 0 of
    // its column.
    QCOMPARE(pasteText(units.history, { 2, 1 }, u"5\" gun").refusal,
        u"The text for the cell of unit \"Fighter\", field \"gun\" cannot be written so that it "
        "reads back as that one cell:\rit has an odd number of double quotes (\"), so the cells "
        "after it would be read as part of it.\r\rNothing has been changed."_s);
    // Row 4 has an empty first cell, so the message falls back to the row's number, counted from 0
    // with the header as row 0.
    QCOMPARE(pasteText(units.history, { 0, 4 }, u"\"a,b\",c").refusal,
        u"The text for the cell of row 4, field \"name\" cannot be written so that it reads back "
        "as that one cell:\rit has commas both inside and outside double quotes (\"), and no "
        "quoting keeps them all in one cell.\r\rNothing has been changed."_s);
    // Clears the field's name directly in the table, outside the history, so the count of steps at
    // the end stays 0.
    units.editor.table().setCell(2, 0, {});
    QCOMPARE(pasteText(units.history, { 2, 1 }, u"\x1A").refusal,
        u"The text for the cell of unit \"Fighter\", column 2 cannot be written so that it "
        "reads back as that one cell:\rit holds the control character 26 (Ctrl+Z), which ends "
        "the data of a file read.\r\rNothing has been changed."_s);
    QCOMPARE(units.history.stack().count(), 0);
}

// 99,999 cells would be quoted, the 100,000th cannot be: none changes.
void TestHistory::replaceAllRefusedByItsLastCellChangesNothing()
{
    Editor editor(100000);
    CellTable &table = editor.editor.table();
    for (int row = 1; row <= 100000; ++row)
        table.setCell(1, row, "x");
    // Replacing "x" turns this into a quoted "a,b" followed by a comma. That has commas both
    // inside and outside quotes, which cannot be written as one cell.
    table.setCell(1, 100000, "\"a,b\"x");
    // The cells were written past the history, so the start state is set again before the test
    // reads the status and the steps.
    editor.history.startAfterRead();
    const PlainTable before = editor.plain();
    const CellMatcher matcher(FindQuery { u"x"_s, {} }, TextEncoding::Utf8);

    const ReplaceOutcome outcome = replaceAll(editor.history, matcher, u",");
    QCOMPARE(outcome.cells, 0);
    QCOMPARE(outcome.refusal,
        unreadableMessage(table, { 1, 100000 }, CellQuoting::CommasInAndOutOfQuotes));
    // Checks the names in the text as well, so that the message built above cannot match while
    // naming another cell.
    QVERIFY(outcome.refusal.contains(u"unit \"r100000c0\", field \"r0c1\""));
    QCOMPARE(editor.history.stack().count(), 0);
    QCOMPARE(editor.status, NoChanges);
    QVERIFY(editor.plain() == before);

    // Without that cell every one is written, quoted.
    table.setCell(1, 100000, "x");
    // Just the one bad cell stood in the way: the same call now changes all 100,000, and each "x"
    // becomes a comma in double quotes.
    QCOMPARE(replaceAll(editor.history, matcher, u",").cells, 100000);
    QCOMPARE(table.cell(1, 1), "\",\"");
    QCOMPARE(table.cell(1, 100000), "\",\"");
}

void TestHistory::replacementsAreQuotedToReadBack()
{
    SmallTable units(QuotingUnits, true);
    QUndoStack &stack = units.history.stack();
    // Builds a new matcher for each call, so the cases share nothing but the table and its stack.
    const auto replace = [&](const QString &text, const QString &with, CellPosition cell) {
        const CellMatcher matcher(FindQuery { text, {} }, TextEncoding::Utf8);
        return replaceInCell(units.history, matcher, with, cell);
    };
    // Quotes taken away and put back: the cell's own bytes, no change.
    ReplaceOutcome outcome = replace(u"\""_s, QString(), { 1, 2 });
    // Removing the quotes leaves a bare comma, so the cell is wrapped again and ends with the
    // bytes it had. The comparison is made after quoting, not before.
    QCOMPARE(outcome.cells, 0);
    QCOMPARE(outcome.refusal, QString());
    QCOMPARE(stack.count(), 0);
    // A comma brought in is quoted.
    outcome = replace(u"laser"_s, u"laser, twin"_s, { 2, 1 });
    QCOMPARE(outcome.cells, 1);
    QCOMPARE(units.column(2).at(1), "\"laser, twin\"");
    QCOMPARE(stack.count(), 1);
    // A quote brought in alone is refused.
    outcome = replace(u"fast"_s, u"fast\""_s, { 1, 3 });
    QCOMPARE(outcome.cells, 0);
    QCOMPARE(
        outcome.refusal, unreadableMessage(units.editor.table(), { 1, 3 }, CellQuoting::OddQuotes));
    // The refusal leaves the cell and the step count from the earlier replacement as they were.
    QCOMPARE(units.column(1).at(3), "fast");
    QCOMPARE(stack.count(), 1);

    // Replace All quotes each cell that needs it and keeps the rest as they are.
    const CellMatcher matcher(FindQuery { u"s"_s, {} }, TextEncoding::Utf8);
    // Limits the replacement to column 1, so matches in the other columns stay out of the count.
    FindScope classes;
    classes.column = 1;
    outcome = replaceAll(units.history, matcher, u"s,", classes);
    QCOMPARE(outcome.refusal, QString());
    // "light" has no "s", and the header "class" is left alone, which leaves three cells. The
    // quoted one takes the new comma inside its quotes and gets no second pair.
    QCOMPARE(outcome.cells, 3);
    QCOMPARE(units.column(1),
        (QByteArrayList { "class", "light", "\"heavy, s,low\"", "\"fas,t\"", "\"s,low\"" }));
    // Step 1, because the replacement of "laser" is step 0; the attempts that changed nothing took
    // no place on the stack.
    QCOMPARE(stack.text(1), u"Replace All (3 cells)"_s);
    stack.undo();
    QCOMPARE(
        units.column(1), (QByteArrayList { "class", "light", "\"heavy, slow\"", "fast", "slow" }));
}

void TestHistory::replayedStepsMustFitTheTable_data()
{
    using Kind = TableStep::Kind;
    // The values of a step are its kind, column, row, fixed rows, bytes, numbers and cell places.
    // What the numbers mean depends on the kind: ends of cells, an order of rows or a count.
    QTest::addColumn<TableStep>("step");
    QTest::addColumn<bool>("fits");
    // The table: 3 columns and 5 rows, row 0 the fixed header; a sort moves
    // rows 2 to 4.
    const std::vector<CellPosition> block { { 1, 2 }, { 2, 2 }, { 1, 3 }, { 2, 3 } };
    // Four cells of one byte each: "wxyz" is cut after bytes 1, 2, 3 and 4.
    const std::vector<quint32> ends { 1, 2, 3, 4 };
    QTest::newRow("block") << TableStep { Kind::PasteBlock, 1, 2, 0, "wxyz", ends, block } << true;
    QTest::newRow("block of one cell")
        << TableStep { Kind::PasteBlock, 2, 4, 0, "w", { 1 }, { { 2, 4 } } } << true;
    // The cells of a block must come row by row; here the two of the second row are swapped.
    QTest::newRow("block with a cell out of place") << TableStep { Kind::PasteBlock, 1, 2, 0,
        "wxyz", ends, { { 1, 2 }, { 2, 2 }, { 2, 3 }, { 1, 3 } } }
                                                    << false;
    // Three cells cannot fill two rows of two, even though each of them lies inside the table.
    QTest::newRow("block with a short last row") << TableStep { Kind::PasteBlock, 1, 2, 0, "wxy",
        { 1, 2, 3 }, { { 1, 2 }, { 2, 2 }, { 1, 3 } } }
                                                 << false;
    QTest::newRow("block not starting at its place")
        << TableStep { Kind::PasteBlock, 0, 2, 0, "wxyz", ends, block } << false;
    QTest::newRow("block past the last row") << TableStep { Kind::PasteBlock, 1, 4, 0, "wxyz", ends,
        { { 1, 4 }, { 2, 4 }, { 1, 5 }, { 2, 5 } } }
                                             << false;
    // The three sorted rows are numbered from 0, so an order has to name 0, 1 and 2 once each. The
    // cases after it break the length, the range or the uniqueness.
    QTest::newRow("order") << TableStep { Kind::Reorder, 2, 4, 0, {}, { 2, 0, 1 }, {} } << true;
    QTest::newRow("order one short")
        << TableStep { Kind::Reorder, 2, 4, 0, {}, { 1, 0 }, {} } << false;
    QTest::newRow("order one long")
        << TableStep { Kind::Reorder, 2, 4, 0, {}, { 2, 0, 1, 3 }, {} } << false;
    QTest::newRow("order naming a row twice")
        << TableStep { Kind::Reorder, 2, 4, 0, {}, { 2, 0, 2 }, {} } << false;
    QTest::newRow("order naming one past the last row")
        << TableStep { Kind::Reorder, 2, 4, 0, {}, { 3, 0, 1 }, {} } << false;
    QTest::newRow("order with the current cell outside")
        << TableStep { Kind::Reorder, 3, 4, 0, {}, { 2, 0, 1 }, {} } << false;
    // The line "p,q" has the ends 1 and 3, so its comma belongs to no cell. The place 0 is moved
    // below the one fixed row rather than refused.
    QTest::newRow("a row put above the fixed row goes below it")
        << TableStep { Kind::PutRow, 1, 0, 1, "p,q", { 1, 3 }, {} } << true;
    // Table order is by row and then by column, so column 2 of row 1 comes before column 0 of row
    // 2.
    QTest::newRow("cells in table order")
        << TableStep { Kind::EditCells, 2, 1, 0, "vw", { 1, 2 }, { { 2, 1 }, { 0, 2 } } } << true;
    QTest::newRow("cells out of table order")
        << TableStep { Kind::EditCells, 0, 2, 0, "vw", { 1, 2 }, { { 0, 2 }, { 2, 1 } } } << false;
    QTest::newRow("a cell named twice")
        << TableStep { Kind::EditCells, 0, 2, 0, "vw", { 1, 2 }, { { 0, 2 }, { 0, 2 } } } << false;
    QTest::newRow("cells with the current cell outside")
        << TableStep { Kind::EditCells, 3, 2, 0, "w", { 1 }, { { 1, 2 } } } << false;
    // With columns 0 to 2, place 3 is still valid for an insertion, though it names no column that
    // exists yet; place 4 would leave a gap.
    QTest::newRow("a column after the last")
        << TableStep { Kind::InsertColumn, 3, 2, 0, "nd", { 1, 2 }, {} } << true;
    QTest::newRow("a column one past the last")
        << TableStep { Kind::InsertColumn, 4, 2, 0, "nd", { 1, 2 }, {} } << false;
    // Seven cells for five rows fit: the cells beyond the last row are left out rather than making
    // the step invalid.
    QTest::newRow("a column with cells past the last row") << TableStep { Kind::InsertColumn, 0, 2,
        0, "abcdefg", { 1, 2, 3, 4, 5, 6, 7 }, {} } << true;
    // The end 1 covers "n" and leaves "d" over. Bytes that belong to no cell make the step unfit.
    QTest::newRow("a column whose cells do not use up the bytes")
        << TableStep { Kind::InsertColumn, 1, 2, 0, "nd", { 1 }, {} } << false;
    QTest::newRow("the last column taken out")
        << TableStep { Kind::DeleteColumn, 2, 2, 0, {}, {}, {} } << true;
    QTest::newRow("column 0 taken out")
        << TableStep { Kind::DeleteColumn, 0, 2, 0, {}, {}, {} } << false;
    QTest::newRow("a column past the last taken out")
        << TableStep { Kind::DeleteColumn, 3, 2, 0, {}, {}, {} } << false;
    // A rename may touch rows 0 and 1 of the one column it names, the field's name and its
    // description.
    QTest::newRow("a field renamed")
        << TableStep { Kind::RenameField, 1, 0, 0, "nd", { 1, 2 }, { { 1, 0 }, { 1, 1 } } } << true;
    QTest::newRow("a rename below the description row") << TableStep { Kind::RenameField, 1, 0, 0,
        "nd", { 1, 2 }, { { 1, 1 }, { 1, 2 } } } << false;
    QTest::newRow("a rename of two columns") << TableStep { Kind::RenameField, 1, 0, 0, "nd",
        { 1, 2 }, { { 1, 0 }, { 2, 1 } } } << false;
    // Starting at row 2, a count of 3 takes rows 2, 3 and 4, the last one; a count of 4 would run
    // past it.
    QTest::newRow("rows up to the last taken out")
        << TableStep { Kind::DeleteRows, 0, 2, 0, {}, { 3 }, {} } << true;
    QTest::newRow("rows one past the last taken out")
        << TableStep { Kind::DeleteRows, 0, 2, 0, {}, { 4 }, {} } << false;
    QTest::newRow("no rows taken out")
        << TableStep { Kind::DeleteRows, 0, 2, 0, {}, { 0 }, {} } << false;
    // The numbers give each line's count of cells and then its ends, which start again from 0 on
    // each line. Here 2, 1, 3 is "a,b" with two cells, 0 is a line without cells, and 1, 1 is "c".
    QTest::newRow("rows put back at the end")
        << TableStep { Kind::PutRows, 0, 5, 1, "a,bc", { 2, 1, 3, 0, 1, 1 }, {} } << true;
    // The lines take "a,b" and "c", which leaves the "d" unused.
    QTest::newRow("rows whose lines do not use up the bytes")
        << TableStep { Kind::PutRows, 0, 5, 1, "a,bcd", { 2, 1, 3, 1, 1 }, {} } << false;
    // The count promises three cells, but two ends follow.
    QTest::newRow("rows whose cell count runs past the ends")
        << TableStep { Kind::PutRows, 0, 5, 1, "a,b", { 3, 1, 3 }, {} } << false;
    QTest::newRow("rows put past the end")
        << TableStep { Kind::PutRows, 0, 6, 1, "a", { 1, 1 }, {} } << false;
    // From row 1 a count of 4 reaches row 4, the last one; a count of 5 would need a row 5.
    QTest::newRow("rows up to the last duplicated")
        << TableStep { Kind::DuplicateRows, 0, 1, 0, {}, { 4 }, {} } << true;
    QTest::newRow("rows one past the last duplicated")
        << TableStep { Kind::DuplicateRows, 0, 1, 0, {}, { 5 }, {} } << false;
    // A take's fields: put in first (fixedRows n > 0, the first n cells their
    // places and counts of cells) or taken out after (n < 0).
    QTest::newRow("a field put in after the last column")
        << TableStep { Kind::TakeCells, 3, 5, 1, "nd", { 1, 2 }, { { 3, 2 } } } << true;
    QTest::newRow("a field put in one past the last column")
        << TableStep { Kind::TakeCells, 4, 5, 1, {}, {}, { { 4, 0 } } } << false;
    QTest::newRow("a field put in at column 0, the names")
        << TableStep { Kind::TakeCells, 0, 5, 1, {}, {}, { { 0, 0 } } } << false;
    // Five cells for the five rows are the most a field may bring here. Unlike an inserted column,
    // a sixth cell makes the step unfit.
    QTest::newRow("a field with a cell in every row")
        << TableStep { Kind::TakeCells, 1, 5, 1, "abcde", { 1, 2, 3, 4, 5 }, { { 1, 5 } } }
        << true;
    QTest::newRow("a field with a cell past the last row") << TableStep { Kind::TakeCells, 1, 5,
        1, "abcdef", { 1, 2, 3, 4, 5, 6 }, { { 1, 6 } } } << false;
    // Places count the fields already put in: once the first is column 3, column 4 is right after
    // the last one.
    QTest::newRow("two fields, the second in after the first")
        << TableStep { Kind::TakeCells, 3, 5, 2, "xy", { 1, 2 }, { { 3, 1 }, { 4, 1 } } } << true;
    QTest::newRow("two fields out of order")
        << TableStep { Kind::TakeCells, 2, 5, 2, "xy", { 1, 2 }, { { 2, 1 }, { 1, 1 } } } << false;
    QTest::newRow("a field whose cell counts run past the ends")
        << TableStep { Kind::TakeCells, 1, 5, 1, "x", { 1 }, { { 1, 2 } } } << false;
    // The first place is the field, with one cell, "n". The second is an ordinary cell, column 3
    // of row 2, which exists because the field makes the table four columns wide.
    QTest::newRow("a field and a cell in the last column it makes") << TableStep { Kind::TakeCells,
        1, 5, 1, "nx", { 1, 2 }, { { 1, 1 }, { 3, 2 } } } << true;
    QTest::newRow("a field and a cell one past the last column") << TableStep { Kind::TakeCells,
        1, 5, 1, "nx", { 1, 2 }, { { 1, 1 }, { 4, 2 } } } << false;
    // The row value is 6 instead of 5, and the cells of row 5, the new sixth row, are accepted.
    QTest::newRow("a field and a new row with a cell in it") << TableStep { Kind::TakeCells, 1, 6,
        1, "nuv", { 1, 2, 3 }, { { 1, 1 }, { 0, 5 }, { 1, 5 } } } << true;
    QTest::newRow("the last field taken out")
        << TableStep { Kind::TakeCells, 2, 5, -1, {}, {}, { { 2, 0 } } } << true;
    QTest::newRow("a field past the last taken out")
        << TableStep { Kind::TakeCells, 3, 5, -1, {}, {}, { { 3, 0 } } } << false;
    // A field that is taken out brings no cells, so its count has to be 0.
    QTest::newRow("a field taken out with a count of cells")
        << TableStep { Kind::TakeCells, 2, 5, -1, {}, {}, { { 2, 1 } } } << false;
    QTest::newRow("more fields than places")
        << TableStep { Kind::TakeCells, 2, 5, -2, {}, {}, { { 2, 0 } } } << false;
}

// A step that does not fit the table is refused and changes nothing.
void TestHistory::replayedStepsMustFitTheTable()
{
    QFETCH(TableStep, step);
    QFETCH(bool, fits);
    // Four units and the header make the five rows that the step data assume.
    Editor editor(4);
    const PlainTable before = editor.plain();
    QCOMPARE(replayStep(editor.history, step), fits);
    QCOMPARE(editor.history.stack().count(), fits ? 1 : 0);
    // A step that fits must also change something, so the fitting steps in the data have to differ
    // from the table they meet.
    QCOMPARE(editor.plain() == before, !fits);
    // With an empty stack undo() does nothing, so one check serves both outcomes: the refused step
    // and the accepted one taken back.
    editor.history.stack().undo();
    QVERIFY(editor.plain() == before);
}

void TestHistory::sortOrder_data()
{
    QTest::addColumn<QByteArrayList>("rows");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("ascending");
    // Column 0 of every row after the sort; column 1 is sorted by.
    QTest::addColumn<QByteArrayList>("units");

    // Read as text, "10", "100" and "1e3" would come before "9"; by value they are 10, 100 and
    // 1000. The "type" row stays in place with the header although just row 0 is fixed.
    const QByteArrayList numbers { "name|cost", "type|int", "a|10", "b|9", "c|-2.5", "d|1e3",
        "e|100", "f|0.5" };
    QTest::newRow("numbers by value, not as text")
        << numbers << true << true
        << QByteArrayList { "name", "type", "c", "f", "b", "a", "e", "d" };
    QTest::newRow("numbers descending")
        << numbers << true << false
        << QByteArrayList { "name", "type", "d", "e", "a", "b", "f", "c" };

    const QByteArrayList text { "name|kind", "type|text", "a|b", "b|B", "c|_x", "d|a", "e|A",
        "f|\xC3\xA9", "g|z" };
    // '_' lies between 'Z' and 'a': A-Z read as a-z, so it comes first; equal
    // letters then go by bytes, capitals first; bytes above 127 exactly.
    QTest::newRow("text with A-Z read as a-z, then by bytes")
        << text << true << true
        << QByteArrayList { "name", "type", "c", "e", "d", "b", "a", "g", "f" };
    // No two of these keys are the same bytes, so descending is exactly the ascending order turned
    // round.
    QTest::newRow("text descending")
        << text << true << false
        << QByteArrayList { "name", "type", "f", "g", "a", "b", "d", "e", "c" };

    // '@' and '[' lie just before 'A' and just after 'Z': they are no letters.
    QTest::newRow("the letters' neighbours")
        << QByteArrayList { "name|kind", "type|text", "a|Z", "b|[", "c|a", "d|@", "e|A" } << true
        << true << QByteArrayList { "name", "type", "d", "b", "e", "c", "a" };
    // Longer than the 8 bytes a sort key holds of a text.
    QTest::newRow("long texts alike in their first bytes")
        << QByteArrayList { "name|kind", "type|text", "a|Infantry B", "b|infantry a", "c|Infantry",
               "d|INFANTRY A", "e|infantry a2" }
        << true << true << QByteArrayList { "name", "type", "c", "d", "b", "e", "a" };
    // With "x" in the column, the digits are compared as bytes too: "10", "100", "9", "x".
    QTest::newRow("one word among numbers sorts all as text")
        << QByteArrayList { "name|cost", "type|int", "a|10", "b|9", "c|x", "d|100" } << true << true
        << QByteArrayList { "name", "type", "a", "d", "b", "c" };
    // The blank before 10 makes it text, and a blank sorts before '9'; by value the order would be
    // the other way round.
    QTest::newRow("a number with a blank is text") << QByteArrayList { "name|cost", "type|int",
        "a|9", "b| 10" } << true << true << QByteArrayList { "name", "type", "b", "a" };

    // Empty cells stay at the end in both directions and keep their own order, "a" before "c";
    // they do not turn round with the filled ones.
    const QByteArrayList gaps { "name|cost", "type|int", "a|", "b|2", "c|", "d|1" };
    QTest::newRow("empty cells last, ascending")
        << gaps << true << true << QByteArrayList { "name", "type", "d", "b", "a", "c" };
    QTest::newRow("empty cells last, descending")
        << gaps << true << false << QByteArrayList { "name", "type", "b", "d", "a", "c" };
    // "10" and "1e3" come before "9" as text.
    const QByteArrayList numberGaps { "name|cost", "type|int", "a|", "b|10", "c|9", "d|", "e|-2.5",
        "f|1e3", "g|" };
    QTest::newRow("numbers among empty cells by value, ascending")
        << numberGaps << true << true
        << QByteArrayList { "name", "type", "e", "c", "b", "f", "a", "d", "g" };
    QTest::newRow("numbers among empty cells by value, descending")
        << numberGaps << true << false
        << QByteArrayList { "name", "type", "f", "b", "c", "e", "a", "d", "g" };
    const QByteArrayList textGaps { "name|kind", "type|text", "a|", "b|y", "c|", "d|x" };
    QTest::newRow("empty text cells last, descending")
        << textGaps << true << false << QByteArrayList { "name", "type", "b", "d", "a", "c" };

    // Equal keys keep their former order in both directions, so descending is not ascending
    // reversed: the rows with 2 come as "a", "c", "e" either way.
    const QByteArrayList ties { "name|cost", "type|int", "a|2", "b|1", "c|2", "d|1", "e|2" };
    QTest::newRow("stable ascending")
        << ties << true << true << QByteArrayList { "name", "type", "b", "d", "a", "c", "e" };
    QTest::newRow("stable descending")
        << ties << true << false << QByteArrayList { "name", "type", "a", "c", "e", "b", "d" };
    QTest::newRow("stable text, the same bytes")
        << QByteArrayList { "name|kind", "type|text", "a|y", "b|x", "c|y", "d|x" } << true << true
        << QByteArrayList { "name", "type", "b", "d", "a", "c" };

    // Without a fixed header row, the field names and descriptions are rows
    // like any other.
    QTest::newRow("no header row: every row sorted") << QByteArrayList { "name|z", "type|y", "a|b",
        "b|a" } << false << true << QByteArrayList { "b", "a", "type", "name" };
}

// Column 0 holds names that occur once, so a name leads back to its former row and to the key that
// must have moved with it. The step is expected to hold 4 bytes for each sorted row: eight rows
// with a header give (8 - 2) * 4 = 24.
void TestHistory::sortOrder()
{
    QFETCH(const QByteArrayList, rows);
    QFETCH(bool, header);
    QFETCH(bool, ascending);
    QFETCH(QByteArrayList, units);
    SmallTable t(rows, header);
    const QByteArrayList before0 = t.column(0);
    const QByteArrayList before1 = t.column(1);
    QUndoStack &stack = t.history.stack();

    // With a header the current cell lies in the description row, which is not sorted; the rows
    // below it must be sorted all the same.
    sortRows(t.history, 1, ascending ? SortOrder::Ascending : SortOrder::Descending,
        CellPosition { 0, header ? 1 : 0 });
    QCOMPARE(t.column(0), units);
    QCOMPARE(stack.count(), 1);
    QCOMPARE(t.editor.table().fixedRows(), header ? 1 : 0);
    // The cells of each row moved with it.
    for (int row = 0; row < t.editor.table().rowCount(); ++row)
        QCOMPARE(t.column(1).at(row), before1.at(before0.indexOf(units.at(row))));
    // The step holds the order, not the cells.
    QCOMPARE(t.history.heldBytes(), qsizetype((rows.size() - (header ? 2 : 0)) * 4));

    stack.undo();
    QCOMPARE(t.column(0), before0);
    QCOMPARE(t.column(1), before1);
    stack.redo();
    QCOMPARE(t.column(0), units);

    // Sorted already: a second sort is no step.
    sortRows(t.history, 1, ascending ? SortOrder::Ascending : SortOrder::Descending,
        CellPosition { 0, header ? 1 : 0 });
    QCOMPARE(stack.count(), 1);
}

void TestHistory::sortKeepsTiesInOrderOnManyRows_data()
{
    // A handful of keys in their ascending order, the empty cell last.
    QTest::addColumn<QByteArrayList>("keys");
    QTest::addColumn<bool>("ascending");
    // The place in the list is the key's rank, which the test relies on. "Alpha" comes before
    // "alpha" because capitals come first when the letters tie.
    const QByteArrayList text { "Alpha", "alpha", "beta", "Infantry a", "infantry b", "" };
    const QByteArrayList numbers { "-2.5", "9", "10", "1e3", "" };
    QTest::newRow("text, ascending") << text << true;
    QTest::newRow("text, descending") << text << false;
    QTest::newRow("numbers, ascending") << numbers << true;
    QTest::newRow("numbers, descending") << numbers << false;
}

// Small tables keep their ties in order whatever the sort does; a thousand
// rows over a few keys do not.
void TestHistory::sortKeepsTiesInOrderOnManyRows()
{
    QFETCH(const QByteArrayList, keys);
    QFETCH(bool, ascending);
    constexpr int Units = 1000;
    QRandomGenerator random(35);
    std::vector<int> keyOf(Units);
    QByteArrayList rows { "name|key", "type|text" };
    for (int unit = 0; unit < Units; ++unit) {
        // A thousand rows share five or six keys, so there are long runs of ties.
        keyOf[unit] = int(random.bounded(int(keys.size())));
        rows.append('u' + QByteArray::number(unit) + '|' + keys[keyOf[unit]]);
    }

    // Descending turns the filled keys round; the empty cell stays last.
    const int empty = int(keys.size()) - 1;
    // With the six text keys, empty is 5. Descending turns rank 0 into 4 and rank 4 into 0, while
    // the empty cell keeps 5 and stays last.
    const auto rank = [&](int unit) {
        return ascending || keyOf[unit] == empty ? keyOf[unit] : empty - 1 - keyOf[unit];
    };
    std::vector<int> units(Units);
    std::iota(units.begin(), units.end(), 0);
    // The stable sort of ascending unit numbers is the reference: units with the same key stay in
    // the order in which they were added.
    std::stable_sort(units.begin(), units.end(), [&](int a, int b) { return rank(a) < rank(b); });
    QByteArrayList expected { "name", "type" };
    for (const int unit : units)
        expected.append('u' + QByteArray::number(unit));

    SmallTable t(rows, true);
    // Row 2 is the first unit row, below the field names and the descriptions.
    sortRows(t.history, 1, ascending ? SortOrder::Ascending : SortOrder::Descending,
        CellPosition { 0, 2 });
    QCOMPARE(t.column(0), expected);
}

void TestHistory::sortFoldsOnlyAsciiCapitals_data()
{
    // What every key starts with: nothing, or eight bytes that tie, so the
    // keys part only after the first 8 bytes the sort keeps of a text.
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("ascending");
    QTest::newRow("in the first byte, ascending") << QByteArray() << true;
    QTest::newRow("in the first byte, descending") << QByteArray() << false;
    // The eight letters are the same in each key, so the byte that decides the order is the ninth.
    QTest::newRow("after eight bytes alike, ascending") << QByteArray("Infantry") << true;
    QTest::newRow("after eight bytes alike, descending") << QByteArray("Infantry") << false;
}

// Windows-1252 capitals such as 0xC9 (É) beside their small letters (0xE9)
// and ASCII of both cases: only A-Z are read as a-z.
void TestHistory::sortFoldsOnlyAsciiCapitals()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, ascending);
    QByteArrayList keys;
    // Covers each byte from 0x80 to 0xFF once, so a fold applied to any of them would move a key.
    for (int b = 0x80; b <= 0xFF; ++b)
        keys.append(start + char(b) + "lan");
    // Among these are '@', '[', '`' and '{', the bytes right beside the two letter ranges. A '|'
    // could not be used, as SmallTable splits its rows there.
    for (const char *ascii : { "elan", "Elan", "ELAN", "alpha", "Alpha", "zeta", "Zeta", "@lan",
             "[lan", "`lan", "{lan", "~lan" })
        keys.append(start + ascii);
    QRandomGenerator random(35);
    // The keys all differ, so the expected order does not depend on how they were shuffled.
    std::shuffle(keys.begin(), keys.end(), random);

    QByteArrayList expected = keys;
    std::stable_sort(
        expected.begin(), expected.end(), [&](const QByteArray &a, const QByteArray &b) {
            return ascending ? textOrder(a, b) < 0 : textOrder(a, b) > 0;
        });
    // Prepended in reverse, so that "name" ends up as row 0 and "type" as row 1, the two rows a
    // sort leaves in place.
    expected.prepend("type");
    expected.prepend("name");

    keys.prepend("type");
    keys.prepend("name");
    SmallTable t(keys, true);
    // In this encoding the single high bytes stand for characters, capitals and small letters
    // among them; the sort must still not fold them.
    t.editor.table().setEncoding(TextEncoding::Windows1252);
    sortRows(t.history, 0, ascending ? SortOrder::Ascending : SortOrder::Descending,
        CellPosition { 0, 2 });
    QCOMPARE(t.column(0), expected);
}

void TestHistory::sortStepNamesTheField_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("menuText");
    QTest::newRow("plain") << QByteArray("cost") << u"Sort by cost"_s << u"Sort by cost"_s;
    // Menus read a single ampersand as the mark of a shortcut letter, so the undo text doubles it
    // while the step's own name keeps it as it is.
    QTest::newRow("an ampersand is no mnemonic in menus")
        << QByteArray("a&b") << u"Sort by a&b"_s << u"Sort by a&&b"_s;
    QTest::newRow("32 characters whole") << QByteArray(32, 'x') << u"Sort by "_s + QString(32, u'x')
                                         << u"Sort by "_s + QString(32, u'x');
    // A longer name is cut to 31 characters and an ellipsis, 32 in all, the same length as the
    // longest name shown whole.
    QTest::newRow("33 characters cut")
        << QByteArray(33, 'x') << u"Sort by "_s + QString(31, u'x') + QChar(0x2026)
        << u"Sort by "_s + QString(31, u'x') + QChar(0x2026);
}

void TestHistory::sortStepNamesTheField()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, text);
    QFETCH(QString, menuText);
    // The two unit rows start out of order, since a sort that moves nothing would add no step to
    // read a name from.
    SmallTable t({ field + "|x", "type|y", "b|b", "a|a" }, true);
    sortRows(t.history, 0, SortOrder::Ascending, CellPosition { 0, 2 });
    QCOMPARE(t.history.stack().text(0), text);
    QCOMPARE(t.history.stack().undoText(), menuText);
}

// Makes an application object without a GUI, which is enough for the tests that process events.
// The moc output is included below because the class with Q_OBJECT is defined in this source file
// rather than in a header.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
