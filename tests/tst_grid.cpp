/*
 * Runs a Qt Test suite over a CSV table, the grid widget that shows it and the code that turns
 * bytes into text. Tables are built from line slices of one buffer or by edits, then changed, and
 * their cells, stored lines and counts are compared with hand-written values, a plain list model
 * or the same edits made one at a time. The widget tests go through GridWindow, which records the
 * grid's selection events, and end for the most part in verifyConsistent(), which holds the table,
 * the shown rows and the view against each other. Text tests send bytes through decoding and back
 * and judge UTF-8 by an independent table of sequences or by Qt. Random tests use set seeds, so a
 * failing run can be repeated.
 */
#include "celltable.h"
#include "csvblock.h"
#include "stringgrid.h"
#include "textcodec.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>

using namespace tabwick;

namespace {

// Names a call on the grid as a value, so that a data table can hold the operation in a column and
// apply() can make the call later. A new value needs a case in apply(), or it does nothing there.
enum class GridOp {
    SetCurrentColumn,
    SetCurrentRow,
    SelectCell,
    SetRowCount,
    SetColumnCount,
    SetFixedRows,
    InsertEmptyRow,
    RemoveRow,
    AppendCopyOfRow,
};

// How the user moves the current cell in the refusal test.
enum class UserMove { SelectCell, SetCurrentRow, ArrowKey, MouseClick };

// The arguments come as column then row, the order the grid's own calls use, while the text has
// the row first: cellName(2, 3) gives "r3c2".
QByteArray cellName(int column, int row)
{
    return 'r' + QByteArray::number(row) + 'c' + QByteArray::number(column);
}

// `b` is read by SelectCell alone, as the row; the other operations ignore it and their data rows
// pass 0. `a` is a column, a row or a count, depending on the operation.
void apply(StringGrid *grid, GridOp op, int a, int b)
{
    switch (op) {
    case GridOp::SetCurrentColumn:
        grid->setCurrentColumn(a);
        break;
    case GridOp::SetCurrentRow:
        grid->setCurrentRow(a);
        break;
    case GridOp::SelectCell:
        grid->selectCell(a, b);
        break;
    case GridOp::SetRowCount:
        grid->setRowCount(a);
        break;
    case GridOp::SetColumnCount:
        grid->setColumnCount(a);
        break;
    case GridOp::SetFixedRows:
        grid->setFixedRows(a);
        break;
    case GridOp::InsertEmptyRow:
        grid->insertEmptyRow(a);
        break;
    case GridOp::RemoveRow:
        grid->removeRow(a);
        break;
    case GridOp::AppendCopyOfRow:
        grid->appendCopyOfRow(a);
        break;
    }
}

// A shown window holding one grid whose cells are named "r<row>c<column>";
// every cellSelecting is recorded together with the current cell at that time.
class GridWindow
{
public:
    // The listener is connected before the table is filled, so setting up raises events too; both
    // lists are emptied at the end and a test starts from nothing. The lambda keeps `this`, so the
    // object has to stay where it was built and must not be copied or moved. With `rows` 0 no cell
    // is named, which rowMoves() uses to start from cells that were never written.
    GridWindow(int columns, int rows, int fixedRows = 0)
    {
        window.resize(640, 420);
        auto *layout = new QVBoxLayout(&window);
        // The window is the parent and deletes the grid with itself, so the raw pointer needs no
        // delete.
        grid = new StringGrid(&window);
        layout->addWidget(grid);
        // Sender and listener live in one thread, so the lambda runs inside the emit and its write
        // to `canSelect` is there when the grid goes on. The event is recorded before the refusal,
        // so a refused move counts in `events` as well.
        QObject::connect(
            grid, &StringGrid::cellSelecting, grid, [this](int column, int row, bool &canSelect) {
                events.append(QPoint(column, row));
                currentDuringEvent.append(QPoint(grid->currentColumn(), grid->currentRow()));
                if (refuse)
                    canSelect = false;
            });
        grid->setColumnCount(columns);
        grid->setRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column)
                grid->setCell(column, row, cellName(column, row));
        }
        // The fixed row comes after the cells are named, so the header shows the texts of row 0,
        // "r0c0", "r0c1" and so on.
        grid->setFixedRows(fixedRows);
        window.show();
        // The result is stored for the test to check: a QVERIFY failing in here would return from
        // the constructor and the test would carry on.
        exposed = QTest::qWaitForWindowExposed(&window);
        events.clear();
        currentDuringEvent.clear();
    }

    // Keyboard focus belongs to the active window, so tests that ask hasFocus() call this first.
    // False means the window did not become active within Qt's waiting time.
    bool activate()
    {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    QPoint current() const { return QPoint(grid->currentColumn(), grid->currentRow()); }

    // Where the grid shows a cell of a row below the fixed rows.
    QPoint cellCenter(int column, int row) const
    {
        return grid->visualRect(grid->model()->index(grid->shownRows().indexOf(row), column))
            .center();
    }

    QWidget window;
    StringGrid *grid = nullptr;
    QList<QPoint> events;
    // Entry i belongs to entry i of `events`, as long as a test clears both; several clear only
    // one of them and then read the lists apart.
    QList<QPoint> currentDuringEvent;
    // Read at the moment of each event, so a test can switch refusal on and off between two moves
    // in the same window.
    bool refuse = false;
    bool exposed = false;
};

// What the grid reports and what its view shows must agree: the current cell
// lies inside the table below the fixed rows and is the view's current index,
// and the header is shown exactly when there is a fixed row.
void verifyConsistent(const StringGrid *grid)
{
    // A check that fails in here leaves this function alone, so a caller has to ask
    // QTest::currentTestFailed() afterwards; VERIFY_CONSISTENT does that and returns from the
    // test.
    const ShownRows &shown = grid->shownRows();
    // isHidden() tells whether the header itself was hidden. isVisible() would also be false for a
    // shown header inside a hidden grid, a state selectionRules() brings about.
    QCOMPARE(grid->horizontalHeader()->isHidden(), grid->fixedRows() == 0);
    // Under a filter the number of shown rows does not follow from the row counts, so it is
    // derived for an unfiltered grid alone: 5 rows with 1 fixed give 4 lines.
    if (!shown.isFiltered())
        QCOMPARE(shown.count(), std::max(grid->rowCount() - grid->fixedRows(), 0));
    QCOMPARE(grid->model()->rowCount(), shown.count());
    QCOMPARE(grid->model()->columnCount(), grid->columnCount());
    // Each line of the view shows its table row, and the shown rows keep table order.
    for (int line = 0; line < shown.count() && grid->columnCount() > 0; ++line) {
        // The mapping is checked both ways: tableRow() must rise from line to line and stay below
        // the fixed rows, and indexOf() must lead back to the same line. The loop is skipped
        // without columns, since there is then no column 0 whose text could be read.
        const int row = shown.tableRow(line);
        QVERIFY(row >= grid->fixedRows() && row < grid->rowCount());
        QVERIFY(line == 0 || row > shown.tableRow(line - 1));
        QCOMPARE(shown.indexOf(row), line);
        QCOMPARE(grid->model()->index(line, 0).data().toString(),
            bytesToText(grid->cell(0, row), grid->textEncoding()));
    }
    // Without a current cell the view must have none either, and the checks after this would
    // compare a row and a column that mean nothing, so the function ends here.
    if (!grid->hasCurrentCell()) {
        QVERIFY(!grid->currentIndex().isValid());
        return;
    }
    QVERIFY(grid->currentRow() >= grid->fixedRows());
    QVERIFY(grid->currentRow() < grid->rowCount());
    QVERIFY(grid->currentColumn() >= 0);
    QVERIFY(grid->currentColumn() < grid->columnCount());
    QVERIFY(shown.isShown(grid->currentRow()));
    // The grid counts its current row in the table, the view counts it in shown lines, so the row
    // goes through indexOf() before the two are compared.
    QCOMPARE(grid->currentIndex(),
        grid->model()->index(shown.indexOf(grid->currentRow()), grid->currentColumn()));
}

// Stops the calling test at the first disagreement.
#define VERIFY_CONSISTENT(grid)                                                                    \
    do {                                                                                           \
        verifyConsistent(grid);                                                                    \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// Takes raw UTF-16 units, so a text can hold units that make no character by themselves, such as a
// lone surrogate, or private-use ones that would be unreadable in a literal. { u't', 0xF7E9 }
// gives a string of two units.
QString fromUnits(std::initializer_list<char16_t> units)
{
    QString text;
    for (char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

// A loaded table of three columns whose rows are "a<k>,b<k>,c<k>", as the
// reader hands them over: slices of one buffer.
CellTable loadedTable(int rows)
{
    // Two rows give the buffer "a0,b0,c0\na1,b1,c1\n" with slices of 8 bytes starting at 0 and at
    // 9.
    QByteArray bytes;
    std::vector<CellTable::RowSlice> slices;
    for (int row = 0; row < rows; ++row) {
        const QByteArray line = 'a' + QByteArray::number(row) + ",b" + QByteArray::number(row)
            + ",c" + QByteArray::number(row);
        CellTable::RowSlice slice;
        // The start is the buffer's size before the line goes in, so this has to come before the
        // append. The size leaves the newline out; counted in, it would become part of the last
        // cell.
        slice.start = quint64(bytes.size());
        slice.size = quint32(line.size());
        slice.cellCount = 3;
        bytes += line + '\n';
        slices.push_back(slice);
    }
    return CellTable::fromLines(bytes, std::move(slices), 3);
}

// Reads as many cells as the table has columns, not as many as the row stores, so a short row is
// filled up with empty texts and lists of different rows can be compared. The cells are copied out
// of the table's bytes, so the list keeps its contents when the table changes later.
QList<QByteArray> rowCells(const CellTable &table, int row)
{
    QList<QByteArray> cells;
    for (int column = 0; column < table.columnCount(); ++column)
        cells.append(table.cell(column, row).toByteArray());
    return cells;
}

// The cells of every row, row by row.
QList<QList<QByteArray>> everyRowCells(const CellTable &table)
{
    QList<QList<QByteArray>> rows;
    for (int row = 0; row < table.rowCount(); ++row)
        rows.append(rowCells(table, row));
    return rows;
}

QList<QByteArray> rowCells(const StringGrid *grid, int row)
{
    return rowCells(grid->table(), row);
}

// The well-formed UTF-8 sequences beyond ASCII as the Unicode standard's
// table lists them: by lead byte, the range of the second byte and the
// length; every later byte is 80..BF. C0, C1 and F5..FF lead none.
struct WellFormedUtf8
{
    // The bounds are inclusive. The first byte and the second have a range per row of the table;
    // the third and fourth are checked against 80..BF in the code.
    uchar firstLead, lastLead, lowestSecond, highestSecond;
    int length;
};
// The lead ranges do not overlap, so at most one row fits a lead byte and wellFormedLength() can
// give its verdict at the first row that does.
constexpr WellFormedUtf8 WellFormedSequences[] = {
    { 0xC2, 0xDF, 0x80, 0xBF, 2 },
    { 0xE0, 0xE0, 0xA0, 0xBF, 3 },
    { 0xE1, 0xEC, 0x80, 0xBF, 3 },
    { 0xED, 0xED, 0x80, 0x9F, 3 },
    { 0xEE, 0xEF, 0x80, 0xBF, 3 },
    { 0xF0, 0xF0, 0x90, 0xBF, 4 },
    { 0xF1, 0xF3, 0x80, 0xBF, 4 },
    { 0xF4, 0xF4, 0x80, 0x8F, 4 },
};

// The length of the well-formed sequence `bytes` start with, 1 for ASCII,
// 0 when they start with none.
int wellFormedLength(QByteArrayView bytes)
{
    // The cast matters where char is signed: 0xC3 would be negative there, less than 0x80, and
    // would pass for ASCII. The first byte is read without a size check, so `bytes` must not be
    // empty; both callers loop only while bytes are left.
    const auto at = [&](qsizetype i) { return uchar(bytes[i]); };
    if (at(0) < 0x80)
        return 1;
    for (const WellFormedUtf8 &row : WellFormedSequences) {
        if (at(0) < row.firstLead || at(0) > row.lastLead)
            continue;
        // The size is compared first, so the reads of the second and later bytes stay inside the
        // view. Bytes ED A0 80 pick the row with lead ED, whose second byte ends at 9F, and A0
        // gives 0. Returning at once is right because no other row takes this lead.
        if (bytes.size() < row.length || at(1) < row.lowestSecond || at(1) > row.highestSecond)
            return 0;
        for (qsizetype i = 2; i < row.length; ++i) {
            if (at(i) < 0x80 || at(i) > 0xBF)
                return 0;
        }
        return row.length;
    }
    // Reached by lead bytes that no row covers: 80..C1 and F5..FF.
    return 0;
}

// Steps from sequence to sequence: 61 C3 A9 goes 1 and then 2 bytes and is well formed, while C3
// 41 stops at once because 41 cannot follow C3. Empty input is well formed.
bool isWellFormedUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = wellFormedLength(bytes.sliced(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// UTF-8 as a document shows it: each well-formed sequence as its character,
// every other byte b as the stand-in U+F700 + b. The stand-ins' own
// sequences show as stand-ins too, so that they map back to their bytes.
QString shownUtf8(QByteArrayView bytes)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size();) {
        if (const int length = wellFormedLength(bytes.sliced(i))) {
            const QString character = QString::fromUtf8(bytes.sliced(i, length));
            const char16_t unit = character.at(0).unicode();
            if (character.size() == 2 || unit < 0xF780 || unit > 0xF7FF) {
                text += character;
                i += length;
                continue;
            }
        }
        // Moves on by a single byte, not by the length of a broken sequence, so the next byte is
        // judged afresh and may start a valid character of its own.
        text += QChar(char16_t(0xF700 + uchar(bytes[i])));
        ++i;
    }
    return text;
}

} // namespace

// The columns of a data table keep their values in QVariant, and these declarations register the
// types for that. The macro specialises a Qt template, so it has to stand outside the unnamed
// namespace, after the types are complete.
Q_DECLARE_METATYPE(GridOp)
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(UserMove)
Q_DECLARE_METATYPE(std::vector<CellPosition>)

class TestGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs slots by name: a slot ending in _data fills a table, and the slot without the
    // ending runs once for each row of it. The class has no data members, so tests pass nothing on
    // to one another and can be run one by one.
    void selectionRules_data();
    void selectionRules();
    void eventSeesPreviousCell();
    void refusedMove_data();
    void refusedMove();
    void gridWithoutCells_data();
    void gridWithoutCells();
    void rowMoves_data();
    void rowMoves();
    void droppedColumnsStayEmpty_data();
    void droppedColumnsStayEmpty();
    void columnPutInAndTakenOut_data();
    void columnPutInAndTakenOut();
    void columnOfManyRows_data();
    void columnOfManyRows();
    void columnsPutInAndTakenOutInOnePass_data();
    void columnsPutInAndTakenOutInOnePass();
    void rowsTakenOutAndPutBack_data();
    void rowsTakenOutAndPutBack();

    // The slots from here to the text tests work on a CellTable or on single lines and open no
    // window, so a failure in them lies below the grid.
    void sharedRowEdit_data();
    void sharedRowEdit();
    void setCellBeyondStoredCells_data();
    void setCellBeyondStoredCells();
    void setCellKeepsTheCellsAroundIt_data();
    void setCellKeepsTheCellsAroundIt();
    void setCellOutsideTable();
    void cellSetFromAnotherCell();
    void editsKeepEveryCellWhileThePoolCompacts();
    void cellsWrittenTogether_data();
    void cellsWrittenTogether();
    void loadedLinesKeepTheirQuoting();
    void oneCellOfALineIsTheCellVisitedThere();
    void isRowEmpty_data();
    void isRowEmpty();

    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void randomBytesRoundTrip();
    void shownText_data();
    void shownText();
    void typedText_data();
    void typedText();
    void refusedText_data();
    void refusedText();
    void detectedEncoding_data();
    void detectedEncoding();
    void detectionAgreesWithQt();
    void everyLeadByteAgainstTheStandard_data();
    void everyLeadByteAgainstTheStandard();

    // The slots from here on each show a window, and several need it active, so the platform has
    // to let a window be exposed and take the focus.
    void modelStaysConsistent();
    void noInPlaceEditing_data();
    void noInPlaceEditing();
    void tabLeavesGrid_data();
    void tabLeavesGrid();
    void mouseClick_data();
    void mouseClick();
    void arrowKeys_data();
    void arrowKeys();
    void upNeverEntersFixedRow();
    void defaultSizes();
    void headerRow_data();
    void headerRow();
    void newEncodingRepaints();
    void cellsWrittenTogetherRepaint();

    void shownRowsFollowTheTable_data();
    void shownRowsFollowTheTable();
    void filterKeepsOrFindsCurrentRow_data();
    void filterKeepsOrFindsCurrentRow();
    void movesKeepToShownRows_data();
    void movesKeepToShownRows();
    void hiddenRowMadeCurrentIsShown();
    void showAllAfterTheLastShownRowWent();
    void severalRowsUnderAFilter();
    void filterShowingNoRow();
};

// ---- selection rules ------------------------------------------------------

void TestGrid::selectionRules_data()
{
    // The values streamed into a row must come in the order of these columns and with the same
    // types, since QFETCH looks them up by name and type.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("fixedRows");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<GridOp>("op");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QPoint>("expected"); // (-1, -1): no cell left to be current
    QTest::addColumn<int>("expectedFixedRows");
    QTest::addColumn<QList<QPoint>>("expectedEvents");
    QTest::addColumn<bool>("hidden");

    // The cases spell out when an event comes. setCurrentRow() and setCurrentColumn() raise none
    // for the value already current, but do for one that has to be clamped, even if it ends on the
    // same cell: row 7 of 5 with row 4 current still names (1, 4). selectCell() raises one even on
    // the current cell. Changed counts and row operations raise one as long as a cell is left. A
    // change of the fixed rows raises none and moves the current cell to the first row below them.
    struct Case
    {
        const char *name;
        int rows;
        int fixedRows;
        QPoint start;
        GridOp op;
        int a;
        int b;
        QPoint expected;
        int expectedFixedRows;
        // What a visible grid raises; the rows for a hidden grid replace it with an empty list.
        QList<QPoint> events;
    };
    using enum GridOp;
    // selectionRules() takes a negative x as "no current cell" and then compares no position.
    const QPoint NoCell(-1, -1);
    // Every grid has three columns.
    const Case cases[] = {
        { "column set to the current column", 5, 1, { 1, 2 }, SetCurrentColumn, 1, 0, { 1, 2 }, 1,
            {} },
        { "row set to the current row", 5, 1, { 1, 2 }, SetCurrentRow, 2, 0, { 1, 2 }, 1, {} },
        { "column set to another column", 5, 1, { 1, 2 }, SetCurrentColumn, 2, 0, { 2, 2 }, 1,
            { { 2, 2 } } },
        { "row set to another row", 5, 1, { 1, 2 }, SetCurrentRow, 4, 0, { 1, 4 }, 1,
            { { 1, 4 } } },
        { "row beyond the last row", 5, 1, { 1, 2 }, SetCurrentRow, 9, 0, { 1, 4 }, 1,
            { { 1, 4 } } },
        { "row beyond the last row while the last row is current", 5, 1, { 1, 4 }, SetCurrentRow, 7,
            0, { 1, 4 }, 1, { { 1, 4 } } },
        { "column beyond the last column", 5, 1, { 1, 2 }, SetCurrentColumn, 8, 0, { 2, 2 }, 1,
            { { 2, 2 } } },
        { "column before the first column", 5, 1, { 1, 2 }, SetCurrentColumn, -1, 0, { 0, 2 }, 1,
            { { 0, 2 } } },
        { "row set into the fixed row", 5, 1, { 1, 3 }, SetCurrentRow, 0, 0, { 1, 1 }, 1,
            { { 1, 1 } } },
        { "row set into the fixed row while the row below it is current", 5, 1, { 1, 1 },
            SetCurrentRow, 0, 0, { 1, 1 }, 1, { { 1, 1 } } },
        { "row 0 without a fixed row", 5, 0, { 1, 3 }, SetCurrentRow, 0, 0, { 1, 0 }, 0,
            { { 1, 0 } } },
        { "selectCell on the current cell", 5, 1, { 1, 2 }, SelectCell, 1, 2, { 1, 2 }, 1,
            { { 1, 2 } } },
        { "selectCell on another cell", 5, 1, { 1, 2 }, SelectCell, 0, 3, { 0, 3 }, 1,
            { { 0, 3 } } },
        { "selectCell beyond both ends", 5, 1, { 1, 2 }, SelectCell, 7, 9, { 2, 4 }, 1,
            { { 2, 4 } } },
        { "row count grows", 5, 1, { 1, 2 }, SetRowCount, 8, 0, { 1, 2 }, 1, { { 1, 2 } } },
        { "row count shrinks below the current row", 5, 1, { 1, 2 }, SetRowCount, 4, 0, { 1, 2 }, 1,
            { { 1, 2 } } },
        { "row count shrinks past the current row", 5, 1, { 1, 4 }, SetRowCount, 3, 0, { 1, 2 }, 1,
            { { 1, 2 } } },
        { "row count set to its own value", 5, 1, { 1, 2 }, SetRowCount, 5, 0, { 1, 2 }, 1, {} },
        { "row count cut to the fixed row", 5, 1, { 1, 3 }, SetRowCount, 1, 0, { 1, 0 }, 0,
            { { 1, 0 } } },
        { "row count cut to zero", 5, 1, { 1, 3 }, SetRowCount, 0, 0, NoCell, 0, {} },
        { "column count grows", 5, 1, { 1, 2 }, SetColumnCount, 6, 0, { 1, 2 }, 1, { { 1, 2 } } },
        { "column count shrinks past the current column", 5, 1, { 2, 2 }, SetColumnCount, 2, 0,
            { 1, 2 }, 1, { { 1, 2 } } },
        { "column count set to its own value", 5, 1, { 2, 2 }, SetColumnCount, 3, 0, { 2, 2 }, 1,
            {} },
        { "fixed row added", 5, 0, { 2, 3 }, SetFixedRows, 1, 0, { 2, 1 }, 1, {} },
        { "fixed row added while row 0 is current", 5, 0, { 2, 0 }, SetFixedRows, 1, 0, { 2, 1 }, 1,
            {} },
        { "fixed row removed", 5, 1, { 2, 3 }, SetFixedRows, 0, 0, { 2, 0 }, 0, {} },
        { "fixed row asked for in a table of one row", 1, 0, { 2, 0 }, SetFixedRows, 1, 0, { 2, 0 },
            0, {} },
        { "current last row removed", 5, 1, { 1, 4 }, RemoveRow, 4, 0, { 1, 3 }, 1, { { 1, 3 } } },
        { "row above the current row removed", 5, 1, { 1, 3 }, RemoveRow, 1, 0, { 1, 3 }, 1,
            { { 1, 3 } } },
        { "only row below the fixed row removed", 2, 1, { 1, 1 }, RemoveRow, 1, 0, { 1, 0 }, 0,
            { { 1, 0 } } },
        { "only row removed", 1, 0, { 1, 0 }, RemoveRow, 0, 0, NoCell, 0, {} },
        { "empty row inserted at the current row", 5, 1, { 1, 2 }, InsertEmptyRow, 2, 0, { 1, 2 },
            1, { { 1, 2 } } },
        { "copy of the current row appended", 5, 1, { 1, 2 }, AppendCopyOfRow, 2, 0, { 1, 2 }, 1,
            { { 1, 2 } } },
    };
    // Each case runs twice, and both runs expect the same cell and the same fixed rows: a hidden
    // grid must reach the same state and merely stay silent about it.
    for (const bool hidden : { false, true }) {
        for (const Case &c : cases) {
            QTest::addRow("%s%s", c.name, hidden ? ", hidden grid" : "")
                << c.rows << c.fixedRows << c.start << c.op << c.a << c.b << c.expected
                << c.expectedFixedRows << (hidden ? QList<QPoint>() : c.events) << hidden;
        }
    }
}

void TestGrid::selectionRules()
{
    QFETCH(int, rows);
    QFETCH(int, fixedRows);
    QFETCH(QPoint, start);
    QFETCH(GridOp, op);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QPoint, expected);
    QFETCH(int, expectedFixedRows);
    QFETCH(QList<QPoint>, expectedEvents);
    QFETCH(bool, hidden);

    GridWindow w(3, rows, fixedRows);
    QVERIFY(w.exposed);
    // Brings the grid to the starting cell and checks it was reached. Only then are the events
    // cleared and the grid hidden, so the recorded events come from the operation alone.
    w.grid->selectCell(start.x(), start.y());
    QCOMPARE(w.current(), start);
    w.events.clear();
    if (hidden)
        w.grid->hide();

    apply(w.grid, op, a, b);

    QCOMPARE(w.events, expectedEvents);
    // current() is compared only when there is a cell, so the check on hasCurrentCell() comes
    // first and carries the cases that end with an empty table.
    QCOMPARE(w.grid->hasCurrentCell(), expected.x() >= 0);
    if (w.grid->hasCurrentCell())
        QCOMPARE(w.current(), expected);
    QCOMPARE(w.grid->fixedRows(), expectedFixedRows);
    VERIFY_CONSISTENT(w.grid);
}

void TestGrid::eventSeesPreviousCell()
{
    GridWindow w(3, 5, 1);
    QVERIFY(w.exposed);
    w.grid->selectCell(0, 1);
    // Only this list is cleared, so the two moves below leave two entries: (0, 1) seen while going
    // to (2, 3), and (2, 3) seen while going to (2, 4). `events` still holds the first
    // selectCell(), which is why its last entry is read.
    w.currentDuringEvent.clear();

    w.grid->selectCell(2, 3);
    w.grid->setCurrentRow(4);

    QCOMPARE(w.events.last(), QPoint(2, 4));
    QCOMPARE(w.currentDuringEvent, (QList<QPoint> { { 0, 1 }, { 2, 3 } }));
    QCOMPARE(w.current(), QPoint(2, 4));
}

void TestGrid::refusedMove_data()
{
    // `target` is the cell the event must name, after clamping: from (1, 2) the Down key aims at
    // (1, 3), and a row beyond the table aims at row 4, the last of five.
    QTest::addColumn<UserMove>("move");
    QTest::addColumn<QPoint>("target");

    QTest::newRow("selectCell") << UserMove::SelectCell << QPoint(2, 4);
    QTest::newRow("row set beyond the last row") << UserMove::SetCurrentRow << QPoint(1, 4);
    QTest::newRow("arrow key") << UserMove::ArrowKey << QPoint(1, 3);
    QTest::newRow("mouse click") << UserMove::MouseClick << QPoint(0, 4);
}

void TestGrid::refusedMove()
{
    QFETCH(UserMove, move);
    QFETCH(QPoint, target);

    GridWindow w(3, 5, 1);
    QVERIFY(w.exposed);
    w.grid->selectCell(1, 2);
    w.events.clear();
    // The view's own index is kept beside the grid's numbers, since a refused key or click could
    // leave the grid's cell alone and still move the highlight. The table does not change in
    // between, so the index stays valid.
    const QModelIndex shownBefore = w.grid->currentIndex();

    // One lambda makes the move both times, so the refused and the accepted run differ in nothing
    // but `refuse`.
    const auto doMove = [&] {
        switch (move) {
        case UserMove::SelectCell:
            w.grid->selectCell(target.x(), target.y());
            break;
        case UserMove::SetCurrentRow:
            // Row 99 is clamped to 4 before the event is raised, so the listener gets a cell that
            // exists.
            w.grid->setCurrentRow(99);
            break;
        case UserMove::ArrowKey:
            QTest::keyClick(w.grid, Qt::Key_Down);
            break;
        case UserMove::MouseClick:
            QTest::mouseClick(
                w.grid->viewport(), Qt::LeftButton, {}, w.cellCenter(target.x(), target.y()));
            break;
        }
    };

    // The refusal must come through as one event and no change. A second event would show that the
    // grid had moved on its own and then gone back.
    w.refuse = true;
    doMove();
    QCOMPARE(w.events, QList<QPoint> { target });
    QCOMPARE(w.current(), QPoint(1, 2));
    QCOMPARE(w.grid->currentIndex(), shownBefore);

    // The same move goes through once nobody refuses it.
    w.refuse = false;
    w.events.clear();
    doMove();
    QCOMPARE(w.events, QList<QPoint> { target });
    QCOMPARE(w.current(), target);
    VERIFY_CONSISTENT(w.grid);
}

void TestGrid::gridWithoutCells_data()
{
    QTest::addColumn<GridOp>("emptying");
    QTest::addColumn<int>("fixedRows");

    // Rows and columns are emptied separately, since a table with five rows and no columns has no
    // cell either, yet keeps its row count.
    QTest::newRow("row count 0") << GridOp::SetRowCount << 0;
    QTest::newRow("row count 0 from a table with a fixed row") << GridOp::SetRowCount << 1;
    QTest::newRow("column count 0") << GridOp::SetColumnCount << 0;
}

void TestGrid::gridWithoutCells()
{
    QFETCH(GridOp, emptying);
    QFETCH(int, fixedRows);

    GridWindow w(3, 5, fixedRows);
    QVERIFY(w.exposed);
    w.grid->selectCell(1, 3);
    // The event list is cleared after this, so the calls that follow are held to raising nothing
    // in a grid without cells.
    apply(w.grid, emptying, 0, 0);
    QVERIFY(!w.grid->hasCurrentCell());
    VERIFY_CONSISTENT(w.grid);
    w.events.clear();

    // Each of these calls would name, clamp to or write a cell. With none to clamp to, they must
    // leave the grid as it is, and the text "lost" must not wait somewhere and show up when the
    // table grows again.
    w.grid->selectCell(0, 0);
    w.grid->selectCell(1, 3);
    w.grid->setCurrentRow(2);
    w.grid->setCurrentColumn(0);
    w.grid->setFixedRows(1);
    QTest::keyClick(w.grid, Qt::Key_Down);
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    w.grid->setCell(0, 0, "lost");
    QCOMPARE(w.events, QList<QPoint>());
    QVERIFY(!w.grid->hasCurrentCell());
    QCOMPARE(w.grid->cell(0, 0).toByteArray(), QByteArray());
    VERIFY_CONSISTENT(w.grid);

    // Growing back raises one event for the current cell, and no cell of
    // the old table comes back.
    if (emptying == GridOp::SetRowCount)
        w.grid->setRowCount(4);
    else
        w.grid->setColumnCount(3);
    QVERIFY(w.grid->hasCurrentCell());
    QCOMPARE(w.events, QList<QPoint> { w.current() });
    // A list of three default QByteArrays stands for a row of empty cells. The old names "r0c0"
    // and so on must be gone, even where the rows stayed and only the columns were dropped.
    for (int row = 0; row < w.grid->rowCount(); ++row)
        QCOMPARE(rowCells(w.grid, row), QList<QByteArray>(3));
    VERIFY_CONSISTENT(w.grid);
}

void TestGrid::rowMoves_data()
{
    // The current row is a position, not a piece of content: after an insertion at row 2 with row
    // 2 current, the current row is still 2 and now the empty one. It changes only when its
    // position is gone, as from 4 to 3 when the last of five rows is removed.
    QTest::addColumn<int>("fixedRows");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<GridOp>("op");
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArrayList>("expectedRows");
    QTest::addColumn<int>("expectedCurrentRow");

    using L = QByteArrayList;
    // The empty name is also a key in rowMoves(), where it stands for three empty cells.
    const QByteArray gap; // an empty row
    QTest::newRow("insert at the current row")
        << 0 << 2 << GridOp::InsertEmptyRow << 2 << L { "r0", "r1", gap, "r2", "r3", "r4" } << 2;
    QTest::newRow("insert at row 0")
        << 0 << 0 << GridOp::InsertEmptyRow << 0 << L { gap, "r0", "r1", "r2", "r3", "r4" } << 0;
    QTest::newRow("insert at the last row")
        << 0 << 4 << GridOp::InsertEmptyRow << 4 << L { "r0", "r1", "r2", "r3", gap, "r4" } << 4;
    QTest::newRow("insert after the last row")
        << 0 << 2 << GridOp::InsertEmptyRow << 5 << L { "r0", "r1", "r2", "r3", "r4", gap } << 2;
    QTest::newRow("insert below a fixed row")
        << 1 << 1 << GridOp::InsertEmptyRow << 1 << L { "r0", gap, "r1", "r2", "r3", "r4" } << 1;
    QTest::newRow("remove the current row")
        << 0 << 2 << GridOp::RemoveRow << 2 << L { "r0", "r1", "r3", "r4" } << 2;
    QTest::newRow("remove row 0") << 0 << 2 << GridOp::RemoveRow << 0
                                  << L { "r1", "r2", "r3", "r4" } << 2;
    QTest::newRow("remove the current last row")
        << 0 << 4 << GridOp::RemoveRow << 4 << L { "r0", "r1", "r2", "r3" } << 3;
    QTest::newRow("remove below a fixed row")
        << 1 << 1 << GridOp::RemoveRow << 1 << L { "r0", "r2", "r3", "r4" } << 1;
    QTest::newRow("append a copy of a middle row")
        << 0 << 2 << GridOp::AppendCopyOfRow << 2 << L { "r0", "r1", "r2", "r3", "r4", "r2" } << 2;
    QTest::newRow("append a copy of the widest row")
        << 0 << 1 << GridOp::AppendCopyOfRow << 4 << L { "r0", "r1", "r2", "r3", "r4", "r4" } << 1;
    QTest::newRow("append a copy of the fixed row")
        << 1 << 3 << GridOp::AppendCopyOfRow << 0 << L { "r0", "r1", "r2", "r3", "r4", "r0" } << 3;
}

void TestGrid::rowMoves()
{
    QFETCH(int, fixedRows);
    QFETCH(int, currentRow);
    QFETCH(GridOp, op);
    QFETCH(int, at);
    QFETCH(QByteArrayList, expectedRows);
    QFETCH(int, expectedCurrentRow);

    // Rows r0..r3 hold texts in two of the three columns, r4 in all three;
    // the third column of the others was never set.
    std::map<QByteArray, QList<QByteArray>> contents;
    contents[QByteArray()] = QList<QByteArray>(3);
    // The window starts without rows, so its constructor names no cells; the third cells of r0 to
    // r3 stay unwritten instead of being written and then blanked.
    GridWindow w(3, 0);
    QVERIFY(w.exposed);
    w.grid->setRowCount(5);
    for (int row = 0; row < 5; ++row) {
        const QByteArray name = 'r' + QByteArray::number(row);
        QList<QByteArray> cells { name, name + ".b", row == 4 ? name + ".c" : QByteArray() };
        for (int column = 0; column < 3; ++column) {
            // Writing an empty text would be a write all the same, so empty cells are skipped to
            // keep the first four rows at two written cells.
            if (!cells[column].isEmpty())
                w.grid->setCell(column, row, cells[column]);
        }
        contents[name] = cells;
    }
    w.grid->setFixedRows(fixedRows);
    w.grid->selectCell(1, currentRow);
    w.events.clear();

    apply(w.grid, op, at, 0);

    QCOMPARE(w.grid->rowCount(), expectedRows.size());
    for (int row = 0; row < expectedRows.size(); ++row)
        QCOMPARE(rowCells(w.grid, row), contents[expectedRows[row]]);
    QCOMPARE(w.grid->fixedRows(), fixedRows);
    QCOMPARE(w.current(), QPoint(1, expectedCurrentRow));
    // One event for the whole operation, naming the cell that is current afterwards; a step that
    // moved the selection twice would show as two.
    QCOMPARE(w.events, QList<QPoint> { QPoint(1, expectedCurrentRow) });
    VERIFY_CONSISTENT(w.grid);

    // A row reached by a move is a row of its own: writing it leaves every
    // other row as it was.
    const int last = w.grid->rowCount() - 1;
    // In the append cases the last row is the copy of row 2, 4 or 0, so a write into bytes shared
    // with that row would show in the comparison below.
    w.grid->setCell(2, last, "changed");
    for (int row = 0; row < last; ++row)
        QCOMPARE(rowCells(w.grid, row), contents[expectedRows[row]]);
}

void TestGrid::droppedColumnsStayEmpty_data()
{
    QTest::addColumn<QString>("rowKind");

    QTest::newRow("loaded row") << QStringLiteral("loaded");
    QTest::newRow("edited row") << QStringLiteral("edited");
    QTest::newRow("copied row") << QStringLiteral("copied");
}

void TestGrid::droppedColumnsStayEmpty()
{
    QFETCH(QString, rowKind);

    GridWindow w(3, 2);
    QVERIFY(w.exposed);
    // The table takes the place of the one the window was built with and has no fixed row, so a
    // line of the view and a row of the table have the same number here.
    w.grid->replaceTable(loadedTable(2));
    if (rowKind == QLatin1String("edited"))
        w.grid->setCell(2, 1, "edited");
    else if (rowKind == QLatin1String("copied"))
        w.grid->appendCopyOfRow(1);
    // The last row is the one under test: row 1 for the loaded and the edited kind, row 2 for the
    // copy that was appended.
    const int row = w.grid->rowCount() - 1;
    const QByteArray first = w.grid->cell(0, row).toByteArray();
    // Makes sure there is a text in the third column to lose; without it the check after narrowing
    // would pass with nothing dropped.
    QVERIFY(!w.grid->cell(2, row).isEmpty());

    // The row's bytes may still hold "b1" and "c1" after the table is cut to one column. Widening
    // it again must give empty cells, not those bytes.
    w.grid->setColumnCount(1);
    w.grid->setColumnCount(3);
    QCOMPARE(rowCells(w.grid, row), (QList<QByteArray> { first, {}, {} }));
    QCOMPARE(w.grid->model()->data(w.grid->model()->index(row, 2)).toString(), QString());

    // Writing a later column does not bring the dropped ones back either.
    w.grid->setCell(2, row, "new");
    QCOMPARE(rowCells(w.grid, row), (QList<QByteArray> { first, {}, "new" }));
    QCOMPARE(rowCells(w.grid, 0), (QList<QByteArray> { "a0", {}, {} }));
}

// Rows of every kind the table holds: loaded ("a0,b0,c0", one with a quoted
// comma), one loaded with two stored cells, an edited one, a copy and an
// empty one; each column put in at `at` and taken out again.
void TestGrid::columnPutInAndTakenOut_data()
{
    // `cells` is the new column from row 0 down. The table has seven rows, so "n", "d" fills two
    // and leaves five empty, and the list of eight holds one for which there is no row.
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArrayList>("cells");
    QTest::newRow("before column 0") << 0 << QByteArrayList { "n", "d" };
    QTest::newRow("inside the rows") << 2 << QByteArrayList { "n", "d", "x" };
    QTest::newRow("after a short row's stored cells") << 2 << QByteArrayList { "n" };
    QTest::newRow("after the last column") << 3 << QByteArrayList { "n", "d" };
    QTest::newRow("after the last column, empty") << 3 << QByteArrayList {};
    QTest::newRow("a cell for every row and one past the last")
        << 1 << QByteArrayList { "1", "2", "3", "4", "5", "6", "7", "8" };
}

// The rows of every kind that columnPutInAndTakenOut() names.
CellTable rowsOfEveryKind()
{
    // The slices are 0 to 8, 9 to 20 and 21 to 26. The finished table has seven rows: 0 loaded, 1
    // loaded with a quoted comma, 2 with two stored cells, 3 edited, 4 without cells, 5 a copy of
    // row 1 and 6 a copy of row 3.
    const QByteArray bytes = "a0,b0,c0\na1,\"x,y\",c1\na2,b2\n";
    std::vector<CellTable::RowSlice> slices(3);
    for (int row = 0, start = 0; row < 3; ++row) {
        const int end = int(bytes.indexOf('\n', start));
        slices[size_t(row)].start = quint64(start);
        slices[size_t(row)].size = quint32(end - start);
        // The third line really has two cells; the table has three columns, so its last cell is
        // missing from the stored bytes.
        slices[size_t(row)].cellCount = row == 2 ? 2 : 3;
        start = end + 1;
    }
    CellTable table = CellTable::fromLines(bytes, std::move(slices), 3);
    // Rows 3 to 5 are added without cells. Row 3 is then edited, and row 5 is removed again so
    // that the copy of row 1 appended at 6 moves up to 5.
    table.setRowCount(6);
    table.setCell(1, 3, "edited");
    table.appendCopyOfRow(1);
    table.removeRow(5);
    table.appendCopyOfRow(3);
    return table;
}

// A column is one run of bytes and the end of each cell in it: "n", "d" becomes "nd" with ends 1
// and 2, and "m", "", "y" becomes "my" with ends 1, 1 and 2. An empty cell repeats the end before
// it.
CellTable::ColumnCells columnOf(const QByteArrayList &cells)
{
    CellTable::ColumnCells column;
    for (const QByteArray &cell : cells) {
        column.bytes += cell;
        column.ends.push_back(quint32(column.bytes.size()));
    }
    return column;
}

void TestGrid::columnPutInAndTakenOut()
{
    QFETCH(int, at);
    QFETCH(QByteArrayList, cells);
    CellTable table = rowsOfEveryKind();
    const QList<QList<QByteArray>> before = everyRowCells(table);

    table.insertColumn(at, columnOf(cells));
    QCOMPARE(table.columnCount(), 4);
    for (int row = 0; row < table.rowCount(); ++row) {
        QList<QByteArray> expected = before[row];
        // value() gives an empty text past the end of the list, which is what a row below the
        // column's last cell must show.
        expected.insert(at, cells.value(row));
        QCOMPARE(rowCells(table, row), expected);
    }
    // What the column gives back, up to its last row, puts it in again as it was.
    const CellTable::ColumnCells taken = table.columnCells(at);
    // The column comes back as long as it was put in, but no longer than the table: two cells give
    // two ends, and eight cells over seven rows give seven.
    QCOMPARE(qsizetype(taken.ends.size()), std::min(cells.size(), qsizetype(table.rowCount())));
    table.removeColumn(at);
    QCOMPARE(table.columnCount(), 3);
    for (int row = 0; row < table.rowCount(); ++row)
        QCOMPARE(rowCells(table, row), before[row]);
    // Puts in what the table itself gave back, not the original list, so a round trip that lost an
    // end or a byte shows in the cells.
    table.insertColumn(at, taken);
    for (int row = 0; row < table.rowCount(); ++row)
        QCOMPARE(table.cell(at, row), QByteArrayView(cells.value(row)));
}

// Row `row` of the table columnOfManyRows() starts from, by its kind: a
// loaded row, one with a quoted comma, a short one, an empty one and one
// from the edit pool, mixed all through a table large enough that a rewrite
// of its rows fills more than one pool's worth of spare room.
QByteArrayList cellsOfManyRows(int row)
{
    // The kinds repeat every five rows. Row 1 is a1,"x,1",c1, whose inner comma must not split the
    // cell; row 2 stores two cells; row 3 none; row 4 holds e4 where its loaded line had c4.
    const QByteArray n = QByteArray::number(row);
    switch (row % 5) {
    case 0:
        return { 'a' + n, 'b' + n, 'c' + n };
    case 1:
        return { 'a' + n, "\"x," + n + '"', 'c' + n };
    case 2:
        return { 'a' + n, 'b' + n };
    case 3:
        return {};
    default:
        return { 'a' + n, 'b' + n, 'e' + n }; // c written over as e
    }
}

void TestGrid::columnOfManyRows_data()
{
    // The position decides which part of a row's bytes moves: at 0 the whole row, at 1 what
    // follows the first cell, at 2 the last cell, at 3 nothing in a full row.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");
    QTest::newRow("inside the rows") << 100001 << 1;
    QTest::newRow("before column 0") << 100001 << 0;
    QTest::newRow("the file's last column") << 100001 << 2;
    QTest::newRow("after the last column") << 100001 << 3;
}

// A column put in, taken out again, then a column of the file taken out and
// put back from what removal gave: after each, every row's cells and its
// bytes as saved are the plain model's. The last two rows are copies of
// edited rows, sharing their bytes.
void TestGrid::columnOfManyRows()
{
    QFETCH(int, rows);
    QFETCH(int, at);
    constexpr int Columns = 3;
    // The last two rows are not loaded but appended as copies, so 99999 of the 100001 rows come
    // from the buffer.
    const int lines = rows - 2;
    QByteArray bytes;
    std::vector<CellTable::RowSlice> slices;
    for (int row = 0; row < lines; ++row) {
        QByteArrayList cells = cellsOfManyRows(row);
        // The line is loaded with "c4" although the finished row reads "e4"; the setCell() loop
        // below makes the change and so turns these rows into edited ones.
        if (row % 5 == 4)
            cells[2] = 'c' + QByteArray::number(row);
        const QByteArray line = cells.join(',');
        CellTable::RowSlice slice;
        slice.start = quint64(bytes.size());
        slice.size = quint32(line.size());
        slice.cellCount = quint32(cells.size());
        bytes += line + '\n';
        slices.push_back(slice);
    }
    CellTable table = CellTable::fromLines(bytes, std::move(slices), Columns);
    // Rows 4, 9, 14 and so on, the same ones cellsOfManyRows() gives an "e" cell.
    for (int row = 4; row < lines; row += 5)
        table.setCell(2, row, 'e' + QByteArray::number(row));
    table.appendCopyOfRow(4);
    table.appendCopyOfRow(9);
    QCOMPARE(table.rowCount(), rows);

    // Every row's cells, as many as the table has columns.
    std::vector<QByteArrayList> model(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        QByteArrayList &cells = model[size_t(row)];
        // The two copies take the contents of rows 4 and 9: the row at `lines` gives 4 + 5 * 0,
        // the next one 4 + 5 * 1. Resizing then fills short and empty rows up with empty texts, so
        // each list is as wide as the table.
        cells = cellsOfManyRows(row < lines ? row : 4 + 5 * (row - lines));
        cells.resize(Columns);
    }
    // Returns the place of the first difference, or an empty string when table and model agree, so
    // a failed comparison prints the cell or row at fault. Table and model have to be changed
    // together before each call.
    const auto differs = [&]() -> QString {
        if (table.columnCount() != model.front().size())
            return QStringLiteral("%1 columns").arg(table.columnCount());
        for (int row = 0; row < rows; ++row) {
            const QByteArrayList &cells = model[size_t(row)];
            for (int column = 0; column < table.columnCount(); ++column) {
                if (table.cell(column, row) != QByteArrayView(cells[column]))
                    return QStringLiteral("cell (%1, %2)").arg(column).arg(row);
            }
            // The line and the commas of its empty cells, as Save writes them.
            const qsizetype padding
                = std::max(table.columnCount() - std::max(table.storedCellCount(row), 1), 0);
            // Cells that read right can still be stored wrongly, so the bytes are compared too.
            // "a2,b2" in three columns gets one comma. A row without stored cells gets two, not
            // three, because an empty line already counts as one empty cell; hence the lower bound
            // of 1.
            if (table.line(row).toByteArray() + QByteArray(padding, ',') != cells.join(','))
                return QStringLiteral("the bytes of row %1").arg(row);
        }
        return {};
    };
    QCOMPARE(differs(), QString());

    // A cell in every third row, the last rows past the column's end.
    CellTable::ColumnCells column;
    // Ends are written for all but the last seven rows, and only every third row adds bytes, so
    // most cells are empty and repeat the end before them.
    for (int row = 0; row < rows - 7; ++row) {
        if (row % 3 == 0)
            column.bytes += 'n' + QByteArray::number(row);
        column.ends.push_back(quint32(column.bytes.size()));
    }
    table.insertColumn(at, column);
    for (int row = 0; row < rows; ++row)
        model[size_t(row)].insert(at, column.cell(row).toByteArray());
    QCOMPARE(differs(), QString());
    // A copy shares the table's pools: it keeps its cells while the
    // table's change.
    const CellTable copy = table;
    const std::vector<QByteArrayList> copied = model;

    // Read before removeColumn(), which takes the cells out of the table. The bytes are compared
    // with the original run up to the last end given back, since a table may leave out what lies
    // after it.
    const CellTable::ColumnCells taken = table.columnCells(at);
    QCOMPARE(taken.bytes, column.bytes.first(taken.ends.back()));
    table.removeColumn(at);
    for (QByteArrayList &cells : model)
        cells.removeAt(at);
    QCOMPARE(differs(), QString());

    // The column put in is gone again, so places 0 to 2 are the file's own columns. Place 3 was
    // past the last one and is brought down to 2.
    const int fileColumn = std::min(at, Columns - 1);
    const CellTable::ColumnCells fromFile = table.columnCells(fileColumn);
    const std::vector<QByteArrayList> whole = model;
    // This time the cells come from loaded, quoted, short and edited rows instead of a column just
    // put in; short rows have nothing to take at place 2 and must get an empty cell back.
    table.removeColumn(fileColumn);
    for (QByteArrayList &cells : model)
        cells.removeAt(fileColumn);
    QCOMPARE(differs(), QString());
    table.insertColumn(fileColumn, fromFile);
    model = whole;
    QCOMPARE(differs(), QString());

    // The copy has gone through two removals and an insertion on the table it shares bytes with.
    // Comparing it now shows whether one of them wrote into shared bytes.
    table = copy;
    model = copied;
    QCOMPARE(differs(), QString());
}

void TestGrid::columnsPutInAndTakenOutInOnePass_data()
{
    // The places rise, and each counts the columns put in before it: with three columns, { 0, 4 }
    // puts one in front, which makes four, and one behind the last.
    QTest::addColumn<QList<int>>("places");
    QTest::addColumn<QList<QByteArrayList>>("cells");
    QTest::newRow("two apart inside the rows")
        << QList<int> { 1, 3 } << QList<QByteArrayList> { { "n", "d" }, { "m", "e", "x" } };
    QTest::newRow("two side by side") << QList<int> { 2, 3 }
                                      << QList<QByteArrayList> { { "n" }, { "m", "e" } };
    QTest::newRow("before column 0 and after the last")
        << QList<int> { 0, 4 } << QList<QByteArrayList> { { "n", "d" }, { "m" } };
    QTest::newRow("after the last, the first empty")
        << QList<int> { 3, 4 } << QList<QByteArrayList> { {}, { "m", "", "y" } };
    QTest::newRow("after a short row's stored cells, empty")
        << QList<int> { 2, 4 } << QList<QByteArrayList> { { "n" }, {} };
    QTest::newRow("three, a cell past the last row")
        << QList<int> { 1, 2, 5 }
        << QList<QByteArrayList> { { "1", "2", "3", "4", "5", "6", "7" }, {}, { "z" } };
}

// Several columns in one pass leave the table as one after another does,
// down to the bytes each row stores; taken out in one pass, the cells are
// as they were, stored as one column after another taken out leaves them.
void TestGrid::columnsPutInAndTakenOutInOnePass()
{
    QFETCH(QList<int>, places);
    QFETCH(QList<QByteArrayList>, cells);
    const CellTable before = rowsOfEveryKind();
    // The reference result is made with insertColumn(), one call per place in rising order, so
    // each place means the same as in the single pass.
    CellTable oneByOne = before;
    std::vector<CellTable::PlacedColumn> columns;
    for (qsizetype i = 0; i < places.size(); ++i) {
        columns.push_back({ places[i], columnOf(cells[i]) });
        oneByOne.insertColumn(places[i], columns.back().cells);
    }
    CellTable table = before;
    table.insertColumns(columns);
    QCOMPARE(table.columnCount(), oneByOne.columnCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        QCOMPARE(rowCells(table, row), rowCells(oneByOne, row));
        // Compares the stored line as well as the cells, since two lines can read alike and differ
        // in the empty cells they spell out.
        QCOMPARE(table.line(row), oneByOne.line(row));
    }
    table.removeColumns(std::vector<int>(places.begin(), places.end()));
    // Goes from the highest place down, so that taking a column out does not shift those still to
    // go; removeColumns() is given the places as they are in the full table.
    for (auto place = places.crbegin(); place != places.crend(); ++place)
        oneByOne.removeColumn(*place);
    QCOMPARE(table.columnCount(), before.columnCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        QCOMPARE(rowCells(table, row), rowCells(before, row));
        // The cells are held against `before` but the bytes against `oneByOne`: a column put into
        // a short row can make it store empty cells, and these may remain when the column is gone.
        QCOMPARE(table.line(row), oneByOne.line(row));
    }
}

void TestGrid::rowsTakenOutAndPutBack_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("the first row") << 0 << 1;
    QTest::newRow("rows up to the last") << 3 << 3;
    QTest::newRow("every row") << 0 << 6;
    QTest::newRow("the middle") << 1 << 4;
}

// Loaded, edited, copied and short rows taken out in one pass and put back.
void TestGrid::rowsTakenOutAndPutBack()
{
    QFETCH(int, first);
    QFETCH(int, count);
    // Rows 0 to 3 are loaded, row 1 of them edited, row 4 is a copy of row 1 and row 5 has no
    // cells, so the ranges in the data cut across the kinds.
    CellTable table = loadedTable(4);
    table.setCell(2, 1, "edited,\"x\"");
    table.appendCopyOfRow(1);
    table.setRowCount(6);
    table.setFixedRows(1);
    const QList<QList<QByteArray>> before = everyRowCells(table);

    // The block is taken while the rows are still in the table and has to hold their contents by
    // itself, since they are put back from it after the removal.
    const CellTable::RowBlock rows = table.rowBlock(first, count);
    QCOMPARE(rows.rowCount, count);
    table.removeRows(first, count);
    QCOMPARE(table.rowCount(), 6 - count);
    // Rows from `first` on have moved up by `count`: with rows 1 to 4 gone, row 0 is the old row 0
    // and row 1 the old row 5.
    for (int row = 0; row < table.rowCount(); ++row)
        QCOMPARE(rowCells(table, row), before[row < first ? row : row + count]);
    // Taking out the fixed row, or all below it, leaves no fixed row.
    QCOMPARE(table.fixedRows(), first == 0 ? 0 : 1);

    // The fixed row is set again after this because taking out row 0 had cleared it.
    table.insertRows(first, rows);
    table.setFixedRows(1);
    QCOMPARE(table.rowCount(), 6);
    for (int row = 0; row < table.rowCount(); ++row)
        QCOMPARE(rowCells(table, row), before[row]);
    // The table is back at six rows, so the copies start at row 6 and follow the order of their
    // sources.
    table.appendCopiesOfRows(first, count);
    for (int row = 0; row < count; ++row)
        QCOMPARE(rowCells(table, 6 + row), before[first + row]);
}

// ---- cell storage -----------------------------------------------------------

void TestGrid::sharedRowEdit_data()
{
    QTest::addColumn<bool>("editedBeforeCopy");
    QTest::addColumn<bool>("editCopy");

    QTest::newRow("loaded row, original written") << false << false;
    QTest::newRow("loaded row, copy written") << false << true;
    QTest::newRow("edited row, original written") << true << false;
    QTest::newRow("edited row, copy written") << true << true;
}

void TestGrid::sharedRowEdit()
{
    QFETCH(bool, editedBeforeCopy);
    QFETCH(bool, editCopy);

    CellTable table = loadedTable(3);
    if (editedBeforeCopy)
        table.setCell(1, 1, "B1");
    const QList<QByteArray> before = rowCells(table, 1);
    // Two copies make three rows with the same contents: 1, 3 and 4. With just one, an edit could
    // not show whether the remaining rows still agree.
    table.appendCopyOfRow(1);
    table.appendCopyOfRow(1);
    QCOMPARE(table.rowCount(), 5);
    QCOMPARE(rowCells(table, 3), before);

    const int written = editCopy ? 3 : 1;
    table.setCell(2, written, "X");
    // The written row must have the new cell and the other two their old one, no matter whether
    // the original or a copy was written.
    for (int row : { 1, 3, 4 }) {
        QList<QByteArray> expected = before;
        if (row == written)
            expected[2] = "X";
        QCOMPARE(rowCells(table, row), expected);
    }
    QCOMPARE(rowCells(table, 0), (QList<QByteArray> { "a0", "b0", "c0" }));
    QCOMPARE(rowCells(table, 2), (QList<QByteArray> { "a2", "b2", "c2" }));
}

void TestGrid::setCellBeyondStoredCells_data()
{
    QTest::addColumn<QString>("rowKind");
    QTest::addColumn<QList<QByteArray>>("before");

    QTest::newRow("row never written") << QStringLiteral("new") << QList<QByteArray>(5);
    QTest::newRow("loaded row of three cells")
        << QStringLiteral("loaded") << QList<QByteArray> { "a0", "b0", "c0", {}, {} };
    QTest::newRow("edited row of one cell")
        << QStringLiteral("edited") << QList<QByteArray> { "first", {}, {}, {}, {} };
}

void TestGrid::setCellBeyondStoredCells()
{
    QFETCH(QString, rowKind);
    QFETCH(QList<QByteArray>, before);

    CellTable table = loadedTable(1);
    table.setColumnCount(5);
    if (rowKind == QLatin1String("new")) {
        // Adds an unwritten row and takes the loaded one out, so the row left at 0 never had a
        // cell. The "edited" kind does the same and then writes its first cell.
        table.setRowCount(2);
        table.removeRow(0);
    } else if (rowKind == QLatin1String("edited")) {
        table.setRowCount(2);
        table.removeRow(0);
        table.setCell(0, 0, "first");
    }
    QCOMPARE(rowCells(table, 0), before);

    // Writes past the stored cells: the cells in between must come out empty, and the row then
    // stores five. For the loaded row that is a0, b0, c0, an empty cell and "last".
    table.setCell(4, 0, "last");
    QList<QByteArray> expected = before;
    expected[4] = "last";
    QCOMPARE(rowCells(table, 0), expected);
    QCOMPARE(table.storedCellCount(0), 5);

    // Column 2 may be one of the cells just filled in as empty; writing it must not move "last"
    // out of column 4.
    table.setCell(2, 0, "middle");
    expected[2] = "middle";
    QCOMPARE(rowCells(table, 0), expected);
}

void TestGrid::setCellKeepsTheCellsAroundIt_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("text");

    for (const bool edited : { false, true }) {
        const char *kind = edited ? "edited row" : "loaded row";
        for (const int column : { 0, 1, 2 }) {
            // The new texts have 0, 1 and 20 bytes against cells of two or three, so the bytes
            // after the cell have to move to the left in some cases and to the right in others.
            for (const QByteArray &text :
                { QByteArray(), QByteArray("x"), QByteArray("longer than the cell") })
                QTest::addRow("%s, column %d, %d bytes", kind, column, int(text.size()))
                    << edited << column << text;
        }
    }
}

// A cell written goes in between the bytes before and after it as they
// were, and the cells after it end where its new length puts them.
void TestGrid::setCellKeepsTheCellsAroundIt()
{
    QFETCH(bool, edited);
    QFETCH(int, column);
    QFETCH(QByteArray, text);

    CellTable table = loadedTable(2);
    QList<QByteArray> expected = rowCells(table, 1);
    if (edited) {
        // An earlier write makes this an edited row, so the write under test starts from bytes an
        // edit left and not from the loaded line.
        table.setCell(1, 1, "bb1");
        expected[1] = "bb1";
    }
    table.setCell(column, 1, text);
    expected[column] = text;
    QCOMPARE(rowCells(table, 1), expected);
    // The line must be the cells joined by commas with nothing left over: "x" written into column
    // 0 of the loaded row gives "x,b1,c1".
    QCOMPARE(table.line(1).toByteArray(), expected.join(','));
    QCOMPARE(rowCells(table, 0), (QList<QByteArray> { "a0", "b0", "c0" }));
}

void TestGrid::setCellOutsideTable()
{
    CellTable table = loadedTable(2);
    const QList<QByteArray> row0 = rowCells(table, 0);
    const QList<QByteArray> row1 = rowCells(table, 1);

    // Valid columns are 0 to 2 and valid rows 0 and 1, so these are the nearest positions outside
    // on all four sides. The table must not grow to take them in, and reading out there gives an
    // empty cell.
    table.setCell(3, 0, "past the last column");
    table.setCell(-1, 0, "before the first column");
    table.setCell(0, 2, "past the last row");
    table.setCell(0, -1, "before the first row");

    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(rowCells(table, 0), row0);
    QCOMPARE(rowCells(table, 1), row1);
    QCOMPARE(table.storedCellCount(0), 3);
    QCOMPARE(table.cell(3, 0).toByteArray(), QByteArray());
    QCOMPARE(table.cell(0, 2).toByteArray(), QByteArray());
}

// Copying a cell's bytes into another cell, as Duplicate does, must not read
// the source after the table has moved it.
void TestGrid::cellSetFromAnotherCell()
{
    CellTable table(2, 2);
    QByteArray expected;
    for (int round = 0; round < 200; ++round) {
        // The length changes with the round, from 40 to 56 letters plus the digits of the round
        // number, so a text left over from an earlier round cannot pass for the right one.
        expected = QByteArray(40 + round % 17, char('a' + round % 26)) + QByteArray::number(round);
        table.setCell(1, 0, expected);
        // A write to another cell, up to 597 bytes long, lets the stored bytes grow between the
        // two uses of cell (1, 0).
        table.setCell(0, 1, QByteArray(round * 3, 'x'));
        // The argument is a view into the table's own bytes, and storing it can move those bytes,
        // so the table has to deal with a source that lies inside itself.
        table.setCell(1, 1, table.cell(1, 0));
        QCOMPARE(table.cell(1, 1).toByteArray(), expected);
        // Source and target are the same cell here, the closest overlap there can be; the text
        // must come out unchanged.
        table.setCell(1, 0, table.cell(1, 0));
        QCOMPARE(table.cell(1, 0).toByteArray(), expected);
    }
}

// Megabytes of edits, so the edit pool compacts several times, on rows that
// are loaded, edited, duplicated and removed; texts are often copied from
// the table's own cells, which compaction moves.
void TestGrid::editsKeepEveryCellWhileThePoolCompacts()
{
    CellTable table = loadedTable(40);
    QList<QList<QByteArray>> model = everyRowCells(table);
    // The seed is a constant, so the same rows and texts come up in each run and a failing round
    // can be reached again.
    QRandomGenerator random(515);
    for (int round = 0; round < 4000; ++round) {
        const int row = random.bounded(table.rowCount());
        switch (random.bounded(10)) {
        case 0:
            table.appendCopyOfRow(row);
            model.append(model[row]);
            break;
        case 1:
            // Rows are taken out only while there are more than 20, so the table never runs empty
            // and bounded() always has a row to choose.
            if (table.rowCount() > 20) {
                table.removeRow(row);
                model.removeAt(row);
            }
            break;
        case 2: {
            // `from` can be the row itself, in which case a cell is written with its own bytes.
            const int from = random.bounded(table.rowCount());
            const int column = random.bounded(3);
            table.setCell(column, row, table.cell(column, from));
            model[row][column] = model[from][column];
            break;
        }
        // Seven of ten draws end here and write up to 999 letters, which is what fills the edit
        // pool while the other cases add, drop and share rows.
        default: {
            const int column = random.bounded(3);
            const QByteArray text = QByteArray(random.bounded(1000), char('a' + round % 26))
                + QByteArray::number(round);
            table.setCell(column, row, text);
            model[row][column] = text;
            break;
        }
        }
        // Comparing all rows is costly, so it is done each 500 rounds and after the last. A fault
        // shows up to 500 rounds after it happened, since the wrong bytes stay in the row until it
        // is written again.
        if (round % 500 == 0 || round == 3999) {
            QCOMPARE(table.rowCount(), int(model.size()));
            for (int r = 0; r < table.rowCount(); ++r)
                QCOMPARE(rowCells(table, r), model[r]);
        }
    }
}

void TestGrid::cellsWrittenTogether_data()
{
    QTest::addColumn<std::vector<CellPosition>>("cells");

    // Ten rows: writes in table order to five or more of them build the
    // edit pool anew, others go one by one; both must give the same table.
    const auto columnOfRows = [](int column, std::initializer_list<int> rows) {
        // Builds positions in one column from a list of rows and keeps the order given, since the
        // order is part of what the cases vary.
        std::vector<CellPosition> cells;
        for (const int row : rows)
            cells.push_back({ column, row });
        return cells;
    };
    QTest::newRow("half of the rows") << columnOfRows(1, { 0, 2, 4, 6, 9 });
    QTest::newRow("one row fewer than half") << columnOfRows(1, { 0, 2, 4, 9 });
    QTest::newRow("every row") << columnOfRows(2, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    QTest::newRow("the first row and the rows after it") << columnOfRows(0, { 0, 1, 2, 3, 4 });
    QTest::newRow("the last row and the rows before it") << columnOfRows(0, { 5, 6, 7, 8, 9 });
    QTest::newRow("half of the rows, out of order") << columnOfRows(1, { 9, 0, 2, 4, 6 });
    // Cell (2, 0) is written first with an empty text and then, as the third write, with a longer
    // one; the later write has to win, as it does one by one.
    QTest::newRow("several cells of each row, one written twice")
        << std::vector<CellPosition> { { 2, 0 }, { 0, 0 }, { 2, 0 }, { 1, 3 }, { 0, 3 }, { 4, 5 },
               { 1, 5 }, { 0, 7 }, { 2, 8 }, { 4, 8 }, { 3, 8 } };
    QTest::newRow("beyond the stored cells of each row")
        << std::vector<CellPosition> { { 4, 0 }, { 3, 2 }, { 4, 4 }, { 3, 6 }, { 4, 6 }, { 4, 9 } };
    // With five columns and ten rows, row -1, column -1, column 5 and row 10 lie outside. They
    // must be passed over without upsetting the writes next to them.
    QTest::newRow("outside the table among cells inside it")
        << std::vector<CellPosition> { { 1, -1 }, { -1, 0 }, { 1, 0 }, { 5, 1 }, { 1, 2 }, { 1, 4 },
               { 1, 6 }, { 1, 9 }, { 1, 10 } };
}

// Writing cells together gives the table that writing them one by one
// gives, on loaded rows, edited rows, a row and its duplicate, and a row
// without cells.
void TestGrid::cellsWrittenTogether()
{
    QFETCH(std::vector<CellPosition>, cells);

    CellTable table = loadedTable(8);
    table.setColumnCount(5);
    table.setCell(1, 1, "edited");
    table.setCell(4, 3, "edited far");
    table.setCell(0, 5, "shared");
    table.appendCopyOfRow(5);
    // Moves the rows from 2 on down by one, so the row edited as 3 is now 4, the one edited as 5
    // is now 6, and its copy is 9.
    table.insertRow(2, {});
    // Row 2 has no cells, rows 1 and 4 are edited, row 9 shares row 6's.
    QCOMPARE(table.rowCount(), 10);
    QCOMPARE(table.storedCellCount(2), 0);
    // Compares addresses, not texts: rows 6 and 9 must really share their bytes here, or the cases
    // that write one of the two would prove nothing about sharing.
    QCOMPARE(table.cell(0, 9).data(), table.cell(0, 6).data());

    std::vector<QByteArray> texts;
    // The texts are made before the first view of them is taken and live as long as the writes.
    // Writes 0, 3, 6 and so on are empty; the others grow by seven bytes per position.
    for (size_t i = 0; i < cells.size(); ++i)
        texts.push_back(i % 3 == 0 ? QByteArray() : "new" + QByteArray(int(i) * 7, 'x'));
    const auto text = [&](int i) { return QByteArrayView(texts[size_t(i)]); };
    // The copy is taken before the write under test, so both tables start from the same rows; one
    // then gets single calls and the other a single call for all.
    CellTable oneByOne = table;
    for (int i = 0; i < int(cells.size()); ++i)
        oneByOne.setCell(cells[size_t(i)].column, cells[size_t(i)].row, text(i));

    table.setCells(int(cells.size()), [&](int i) {
        return CellTable::CellWrite { cells[size_t(i)], text(i) };
    });
    QCOMPARE(table.rowCount(), oneByOne.rowCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        QCOMPARE(rowCells(table, row), rowCells(oneByOne, row));
        QCOMPARE(table.line(row).toByteArray(), oneByOne.line(row).toByteArray());
        QCOMPARE(table.storedCellCount(row), oneByOne.storedCellCount(row));
    }
    // Later edits of the rows, which now lie in a pool built anew.
    for (int row = 0; row < table.rowCount(); ++row) {
        // The column goes round with the row, so these writes hit stored cells and cells past
        // them, and show whether the rows can still be edited after the joint write.
        table.setCell(row % 5, row, "after");
        oneByOne.setCell(row % 5, row, "after");
        QCOMPARE(rowCells(table, row), rowCells(oneByOne, row));
    }
}

// Random lines of letters, commas and quotes, up to four blocks long, with
// quoting open or closed where they start, and at the end of their buffer
// or followed by more bytes: each cell found on its own is the one visited
// at its column.
void TestGrid::oneCellOfALineIsTheCellVisitedThere()
{
    QRandomGenerator random(2612);
    for (int round = 0; round < 3000; ++round) {
        // The size runs from 0 to four blocks and one byte, so there are lines that end on a
        // block's edge, just before it and just after.
        const int size = random.bounded(4 * int(CsvBlock::Size) + 2);
        QByteArray buffer;
        for (int k = 0; k < size; ++k)
            buffer.append("a,,\""[random.bounded(4)]);
        const bool quoted = random.bounded(2) == 1;
        // `readable` is the end of the bytes that may be read, `size` the end of the line. The
        // space between is filled with commas, which would show as additional cells if a search
        // ran past the line's end.
        const qsizetype readable = size + (random.bounded(2) == 1 ? 0 : random.bounded(100));
        buffer.append(QByteArray(readable - size, ','));
        const char *line = buffer.constData();
        QList<QByteArrayView> visited;
        // Returning false lets the visit go on to the next cell, so `visited` ends up with the
        // whole line.
        forEachCellOfLine(line, size, quoted, line + readable, [&](int, QByteArrayView cell) {
            visited.append(cell);
            return false;
        });
        for (int column = 0; column < visited.size(); ++column) {
            const QByteArrayView found = cellOfLine(line, size, quoted, line + readable, column);
            // Compares positions, not contents: in a line of "a", commas and quotes many cells
            // look alike, and the wrong one could have the right text.
            QCOMPARE(found.data() - line, visited[column].data() - line);
            QCOMPARE(found.size(), visited[column].size());
        }
        // One column past the last must give a null view. An empty cell has size 0 too, so a check
        // for emptiness could not tell the two apart.
        QVERIFY(cellOfLine(line, size, quoted, line + readable, int(visited.size())).isNull());
    }
}

// A loaded line that begins inside quotes, left open by the line above,
// keeps its commas in one cell through edits and a narrower table.
void TestGrid::loadedLinesKeepTheirQuoting()
{
    // The first line is a,"b with 4 bytes and the second c,d",e,f with 8, starting at 5. Quoting
    // is still open where the second begins, so its first comma belongs to the cell c,d" and the
    // line has three cells, not four.
    const QByteArray bytes = QByteArrayLiteral("a,\"b\nc,d\",e,f\n");
    // Builds a fresh table for each half of the test, so the narrowing starts from the loaded line
    // and not from the edited one.
    const auto loaded = [&] {
        std::vector<CellTable::RowSlice> lines(2);
        lines[0].size = 4;
        lines[0].cellCount = 2;
        lines[1].start = 5;
        // The line's own bytes do not tell that a quote is open; this flag does, and the edit and
        // the cut have to respect it.
        lines[1].quoted = 1;
        lines[1].size = 8;
        lines[1].cellCount = 3;
        return CellTable::fromLines(bytes, std::move(lines), 3);
    };
    CellTable table = loaded();
    QCOMPARE(rowCells(table, 1), QList<QByteArray>({ "c,d\"", "e", "f" }));
    QCOMPARE(table.line(1).toByteArray(), QByteArray("c,d\",e,f"));
    table.setCell(1, 1, "x");
    QCOMPARE(rowCells(table, 1), QList<QByteArray>({ "c,d\"", "x", "f" }));

    table = loaded();
    // The cut must fall after the closing quote and leave c,d" as one stored cell. Cut at the
    // first comma, the line would keep just the c.
    table.setColumnCount(1);
    table.setColumnCount(3);
    QCOMPARE(rowCells(table, 1), QList<QByteArray>({ "c,d\"", "", "" }));
    QCOMPARE(table.line(1).toByteArray(), QByteArray("c,d\""));
    QCOMPARE(table.storedCellCount(1), 1);
}

void TestGrid::isRowEmpty_data()
{
    QTest::addColumn<QString>("rowKind");
    QTest::addColumn<bool>("empty");

    QTest::newRow("row never written") << QStringLiteral("new") << true;
    QTest::newRow("row written with empty texts") << QStringLiteral("blanked") << true;
    QTest::newRow("text only in the last column") << QStringLiteral("last") << false;
    QTest::newRow("text only in a dropped column") << QStringLiteral("dropped") << true;
    QTest::newRow("loaded row with text") << QStringLiteral("loaded") << false;
    QTest::newRow("loaded row of empty cells") << QStringLiteral("loadedEmpty") << true;
}

void TestGrid::isRowEmpty()
{
    QFETCH(QString, rowKind);
    QFETCH(bool, empty);

    CellTable table;
    if (rowKind == QLatin1String("loaded")) {
        table = loadedTable(1);
    } else if (rowKind == QLatin1String("loadedEmpty")) {
        CellTable::RowSlice slice;
        // Two commas make three empty cells, so the row stores cells and is empty all the same:
        // the text counts, not the number of cells.
        slice.size = 2;
        slice.cellCount = 3;
        table = CellTable::fromLines(QByteArray(",,\n"), { slice }, 3);
    } else {
        table = CellTable(3, 1);
        if (rowKind == QLatin1String("blanked")) {
            // Column 2 is written first, so the row takes up cells and then gets another empty
            // text; both writes must leave it counting as empty.
            table.setCell(2, 0, QByteArray());
            table.setCell(0, 0, "");
        } else if (rowKind == QLatin1String("last")) {
            table.setCell(2, 0, "x");
        } else if (rowKind == QLatin1String("dropped")) {
            table.setCell(2, 0, "x");
            // The column with the text goes and an empty one comes back. The old "x" may still lie
            // in the row's bytes but must not count.
            table.setColumnCount(2);
            table.setColumnCount(3);
        }
    }
    QCOMPARE(table.isRowEmpty(0), empty);
}

// ---- bytes and text ---------------------------------------------------------

void TestGrid::bytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ASCII") << QByteArray("Name,Type \"quoted\" ~");
    QTest::newRow("two-byte UTF-8") << QByteArray("\xC3\x9C"
                                                  "nit \xC3\xA9t\xC3\xA9");
    QTest::newRow("three-byte UTF-8") << QByteArray("\xE2\x9C\x93 \xE4\xB8\xAD");
    QTest::newRow("four-byte UTF-8") << QByteArray("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
    // The literal is split because a hex escape takes in all hex digits that follow it, and the b
    // and e of "ber" are two.
    QTest::newRow("Latin-1 text") << QByteArray("caf\xE9 \xFC"
                                                "ber");
    QTest::newRow("lone continuation bytes") << QByteArray("\x80\xBF"
                                                           "a\x9C");
    QTest::newRow("truncated two-byte sequence at the end") << QByteArray("ab\xC3");
    QTest::newRow("truncated three-byte sequence before ASCII") << QByteArray("\xE2\x9C"
                                                                              "x");
    QTest::newRow("truncated four-byte sequence") << QByteArray("\xF0\x9F\x98");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF");
    QTest::newRow("overlong two-byte lead C1") << QByteArray("\xC1\xBF");
    QTest::newRow("encoded surrogates") << QByteArray("\xED\xA0\x80\xED\xBF\xBF");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("bytes F5 to FF") << QByteArray("\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF");
    // The length is given because a plain literal would end at the first NUL.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0", 4);
    QTest::newRow("UTF-8 of U+F780") << QByteArray("\xEF\x9E\x80");
    QTest::newRow("UTF-8 of U+F7FF") << QByteArray("\xEF\x9F\xBF");
    QTest::newRow("UTF-8 of U+F77F and U+F800") << QByteArray("\xEF\x9D\xBF\xEF\xA0\x80");
    QTest::newRow("stand-in encoding after a valid character")
        << QByteArray("\xC3\xA9\xEF\x9E\x80\xC3");
    QTest::newRow("BOM and replacement character") << QByteArray("\xEF\xBB\xBF\xEF\xBF\xBD");

    QByteArray everyByte;
    // Each value once in rising order, so bytes that mean nothing in one encoding or the other are
    // included and must survive too.
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    QTest::newRow("every byte once") << everyByte;
}

void TestGrid::bytesRoundTrip()
{
    QFETCH(QByteArray, bytes);

    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252 }) {
        const QString text = bytesToText(bytes, encoding);
        // Checked on its own because the way back could undo a broken string: the text goes to the
        // view and the clipboard only as valid UTF-16 if no half of a surrogate pair is left in
        // it.
        QVERIFY(text.isValidUtf16());
        const EncodedText back = textToBytes(text, encoding);
        QVERIFY(!back.unencodable);
        QCOMPARE(back.bytes, bytes);
    }
}

void TestGrid::randomBytesRoundTrip()
{
    QRandomGenerator random(20240611);
    // Pieces that make up the random strings: single bytes anywhere in the
    // range, lead bytes followed by too few continuation bytes, and whole
    // valid characters, so decoding hits every branch.
    const QByteArray pieces[] = {
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xEF\x9E\x80",
        "\xED\xA0\x80",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F",
        "\x80",
        "\xBF",
        "\xFF",
        "a",
    };
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        const int parts = int(random.bounded(24));
        for (int i = 0; i < parts; ++i) {
            // Half of the parts are single random bytes, the other half known pieces; random bytes
            // alone would hardly ever form a three- or four-byte character.
            if (random.bounded(2))
                bytes.append(char(random.bounded(256)));
            else
                bytes.append(pieces[random.bounded(int(std::size(pieces)))]);
        }
        for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252 }) {
            const QString text = bytesToText(bytes, encoding);
            if (!text.isValidUtf16() || textToBytes(text, encoding).bytes != bytes)
                QFAIL(qPrintable(
                    QStringLiteral("bytes %1 do not survive the round trip in %2")
                        .arg(QString::fromLatin1(bytes.toHex(' ')), encodingName(encoding))));
        }
    }

    // Valid UTF-8 shows as the text it encodes.
    for (int round = 0; round < 2000; ++round) {
        QList<char32_t> codePoints;
        const int length = int(random.bounded(12));
        // Counts accepted characters, not draws, so the string gets its full length even when
        // draws are thrown away.
        while (codePoints.size() < length) {
            // A quarter of the draws are ASCII, NUL included; the rest spread over the range up to
            // U+10FFFF, where ASCII would be rare.
            const char32_t c
                = random.bounded(4) == 0 ? random.bounded(0x80u) : random.bounded(1u, 0x110000u);
            const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            const bool standIn = c >= 0xF780 && c <= 0xF7FF;
            if (!surrogate && !standIn)
                codePoints.append(c);
        }
        const QString expected = QString::fromUcs4(codePoints.constData(), codePoints.size());
        const QByteArray bytes = expected.toUtf8();
        // Checks both directions apart: Qt's bytes must show as the text, and the text must give
        // Qt's bytes. A round trip alone would let two opposite errors cancel out.
        if (bytesToText(bytes, TextEncoding::Utf8) != expected
            || textToBytes(expected, TextEncoding::Utf8).bytes != bytes)
            QFAIL(qPrintable(QStringLiteral("valid UTF-8 %1 is not shown as itself")
                                 .arg(QString::fromLatin1(bytes.toHex(' ')))));
    }
}

void TestGrid::shownText_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const auto utf8 = TextEncoding::Utf8;
    QTest::newRow("valid UTF-8") << utf8
                                 << QByteArray("\xC3\x9C"
                                               "nit \xE2\x9C\x93")
                                 << QStringLiteral(u"Ünit ✓");
    QTest::newRow("emoji") << utf8 << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral(u"😀");
    QTest::newRow("NUL") << utf8 << QByteArray("\0", 1) << QString(QChar(0));
    // E9 would start a three-byte sequence, but nothing follows it, so the byte shows as U+F700 +
    // E9, which is U+F7E9.
    QTest::newRow("Latin-1 byte") << utf8 << QByteArray("t\xE9") << fromUnits({ u't', 0xF7E9 });
    QTest::newRow("truncated sequence")
        << utf8 << QByteArray("\xE2\x9C") << fromUnits({ 0xF7E2, 0xF79C });
    QTest::newRow("overlong form")
        << utf8 << QByteArray("\xC0\xAF") << fromUnits({ 0xF7C0, 0xF7AF });
    QTest::newRow("encoded surrogate")
        << utf8 << QByteArray("\xED\xA0\x80") << fromUnits({ 0xF7ED, 0xF7A0, 0xF780 });
    QTest::newRow("UTF-8 of a stand-in character")
        << utf8 << QByteArray("\xEF\x9E\x80") << fromUnits({ 0xF7EF, 0xF79E, 0xF780 });
    QTest::newRow("byte FF between letters") << utf8
                                             << QByteArray("a\xFF"
                                                           "b")
                                             << fromUnits({ u'a', 0xF7FF, u'b' });

    const auto cp1252 = TextEncoding::Windows1252;
    QTest::newRow("1252: accented letters")
        << cp1252 << QByteArray("caf\xE9 \xC6ther") << QStringLiteral(u"café Æther");
    QTest::newRow("1252: the block the code page redefines")
        << cp1252 << QByteArray("\x80\x82\x8A\x93\x94\x99\x9F") << QStringLiteral(u"€‚Š“”™Ÿ");
    // The code page gives these five bytes no character, so they show as the control characters of
    // the same value and can be stored again.
    QTest::newRow("1252: undefined bytes as control characters")
        << cp1252 << QByteArray("\x81\x8D\x8F\x90\x9D")
        << fromUnits({ 0x0081, 0x008D, 0x008F, 0x0090, 0x009D });
    QTest::newRow("1252: Latin-1 range and NUL")
        << cp1252 << QByteArray("\xA0\xFF\0", 3) << fromUnits({ 0x00A0, 0x00FF, 0 });
    QTest::newRow("1252: UTF-8 bytes are two characters")
        << cp1252 << QByteArray("\xC3\xA9") << QStringLiteral(u"Ã©");
}

void TestGrid::shownText()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(bytesToText(bytes, encoding), text);
    QCOMPARE(previewText(bytes, encoding), text);
}

void TestGrid::typedText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QStringLiteral("Laser Mount 2");
    QTest::newRow("accented letters") << QStringLiteral(u"Ünit ✓ déjà vu");
    QTest::newRow("Cyrillic and CJK") << QStringLiteral(u"Танк 戦車");
    QTest::newRow("emoji") << QStringLiteral(u"tank 🚀👍🏽");
    QTest::newRow("private use next to the stand-ins") << fromUnits({ 0xF77F, 0xF800, 0xE000 });
    QTest::newRow("empty") << QString();
}

void TestGrid::typedText()
{
    QFETCH(QString, text);

    const EncodedText typed = textToBytes(text, TextEncoding::Utf8);
    QVERIFY(!typed.unencodable);
    // Compared with Qt's own encoder, so ordinary typed text is stored as plain UTF-8 and not in a
    // form that only this decoder reads back.
    QCOMPARE(typed.bytes, text.toUtf8());
    QCOMPARE(bytesToText(typed.bytes, TextEncoding::Utf8), text);
}

void TestGrid::refusedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char32_t>("refused"); // 0: the text is stored

    QTest::newRow("accented letters")
        << QStringLiteral(u"café Æther") << QByteArray("caf\xE9 \xC6ther") << char32_t(0);
    QTest::newRow("the redefined block")
        << QStringLiteral(u"€‚Š“”™Ÿ") << QByteArray("\x80\x82\x8A\x93\x94\x99\x9F") << char32_t(0);
    QTest::newRow("control characters of the undefined bytes")
        << fromUnits({ 0x0081, 0x009D }) << QByteArray("\x81\x9D") << char32_t(0);
    QTest::newRow("a letter outside the code page")
        << QStringLiteral(u"Łódź") << QByteArray() << char32_t(0x0141);
    // The first letter has a byte in the code page and is passed over; the report names the
    // second, U+0142, although the third would be refused as well. The bytes stay empty: nothing
    // is stored in part.
    QTest::newRow("the first of two refused characters")
        << QStringLiteral(u"éłż") << QByteArray() << char32_t(0x0142);
    // The character takes two UTF-16 units; the report must join them to U+1F680 instead of naming
    // the first half.
    QTest::newRow("an emoji is one character, not two halves")
        << QStringLiteral(u"tank 🚀") << QByteArray() << char32_t(0x1F680);
    // Byte 80 is the euro sign in this code page, so U+0080 stored as 80 would come back as
    // another character.
    QTest::newRow("a control character the code page uses for a letter")
        << fromUnits({ u'a', 0x0080 }) << QByteArray() << char32_t(0x0080);
    QTest::newRow("a UTF-8 stand-in") << fromUnits({ 0xF7E9 }) << QByteArray() << char32_t(0xF7E9);
    QTest::newRow("a lone surrogate") << fromUnits({ 0xD83D }) << QByteArray() << char32_t(0xD83D);
}

void TestGrid::refusedText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(char32_t, refused);

    const EncodedText typed = textToBytes(text, TextEncoding::Windows1252);
    QCOMPARE(typed.bytes, bytes);
    // An unset `unencodable` becomes 0, which matches the 0 the data uses for "nothing refused".
    QCOMPARE(typed.unencodable.value_or(0), refused);
    if (refused == 0)
        QCOMPARE(bytesToText(bytes, TextEncoding::Windows1252), text);

    // UTF-8 holds every character; half a surrogate pair is none.
    const bool loneSurrogate = QChar::isSurrogate(refused);
    const EncodedText utf8 = textToBytes(text, TextEncoding::Utf8);
    QCOMPARE(utf8.unencodable.has_value(), loneSurrogate);
    if (loneSurrogate)
        QCOMPARE(*utf8.unencodable, refused);
    else
        QCOMPARE(bytesToText(utf8.bytes, TextEncoding::Utf8), text);
}

void TestGrid::detectedEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");

    QTest::newRow("empty") << QByteArray() << TextEncoding::Utf8;
    QTest::newRow("ASCII") << QByteArray("name,type\nx,y\n") << TextEncoding::Utf8;
    QTest::newRow("UTF-8 letters and emoji")
        << QByteArray("caf\xC3\xA9,\xF0\x9F\x9A\x80") << TextEncoding::Utf8;
    QTest::newRow("UTF-8 of a stand-in is still UTF-8")
        << QByteArray("\xEF\x9E\x80") << TextEncoding::Utf8;
    QTest::newRow("one Windows-1252 letter") << QByteArray("caf\xE9") << TextEncoding::Windows1252;
    QTest::newRow("UTF-8 cut short at the end")
        << QByteArray("caf\xC3") << TextEncoding::Windows1252;
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << TextEncoding::Windows1252;
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << TextEncoding::Windows1252;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << TextEncoding::Windows1252;
    // 100000 good bytes come before the bad one, so a check that looked at the beginning alone
    // would answer UTF-8.
    QTest::newRow("invalid byte far into ASCII")
        << QByteArray(100000, 'a') + "\x9D" << TextEncoding::Windows1252;
}

void TestGrid::detectedEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);

    QCOMPARE(detectEncoding(bytes), encoding);
}

// The check works on blocks of bytes; sequences that straddle blocks, or are
// cut off by the end, must be judged as Qt judges them.
void TestGrid::detectionAgreesWithQt()
{
    QRandomGenerator random(20261216);
    const QByteArray pieces[] = {
        "\xC3\xA9", // é
        "\xE2\x82\xAC", // €
        "\xF0\x9F\x98\x80", // an emoji
        "\xE0\xA0\x80", // the first three-byte character
        "\xE0\x9F\xBF", // overlong
        "\xED\x9F\xBF", // the last before the surrogates
        "\xED\xA0\x80", // a surrogate
        "\xF4\x8F\xBF\xBF", // U+10FFFF
        "\xF4\x90\x80\x80", // beyond it
        "\xC3", // cut off
        "\x80", // a lone continuation byte
        QByteArray(61, 'a'), // moves what follows across a block boundary
    };
    // Counts the valid strings; the bounds after the loop make sure that neither answer was so
    // rare that always giving the other would nearly pass.
    int utf8 = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int parts = int(random.bounded(40));
        for (int i = 0; i < parts; ++i) {
            // One part in sixteen is a random byte, the rest come from the list. More noise would
            // make nearly all strings invalid.
            if (random.bounded(16) == 0)
                bytes.append(char(random.bounded(256)));
            else
                bytes.append(pieces[random.bounded(int(std::size(pieces)))]);
        }
        const bool valid = QByteArrayView(bytes).isValidUtf8();
        utf8 += valid;
        if (detectEncoding(bytes) != (valid ? TextEncoding::Utf8 : TextEncoding::Windows1252))
            QFAIL(qPrintable(QStringLiteral("%1 judged otherwise than by Qt")
                                 .arg(QString::fromLatin1(bytes.toHex(' ')))));
    }
    // Both answers were put to the test.
    QVERIFY(utf8 > 1000 && utf8 < 19000);
}

void TestGrid::everyLeadByteAgainstTheStandard_data()
{
    QTest::addColumn<int>("lead");
    // Starts at C0 because bytes below it are ASCII or continuation bytes; C0, C1 and F5 to FF are
    // included although no sequence starts with them.
    for (int lead = 0xC0; lead <= 0xFF; ++lead)
        QTest::addRow("lead %02X", lead) << lead;
}

// The lead alone and followed by every run of up to four bytes (one more than
// any sequence takes): a second byte at each end of the table's ranges or
// just outside, later bytes at the ends of 80..BF or just outside. Each run
// is judged on its own and 16 and 64 bytes into a file, across the blocks
// the check works on, at the end of the bytes and before more.
void TestGrid::everyLeadByteAgainstTheStandard()
{
    QFETCH(int, lead);
    const QByteArray seconds("\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0");
    const QByteArray laters("\x7F\x80\xBF\xC0");
    QByteArrayList runs { QByteArray(1, char(lead)) };
    // The list grows while it is walked: runs shorter than five bytes append their extensions and
    // are reached later. That makes 1 + 8 + 32 + 128 + 512 = 681 runs for each lead byte. The run
    // is copied out first, because appending can move the list's storage.
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QByteArray run = runs[i];
        if (run.size() < 5) {
            for (const char next : run.size() == 1 ? seconds : laters)
                runs.append(run + next);
        }
    }

    for (const QByteArray &run : runs) {
        const QString hex = QString::fromLatin1(run.toHex(' '));
        // One verdict serves all placements, since ASCII before or after a run changes nothing
        // about its validity.
        const bool valid = isWellFormedUtf8(run);
        // 12 to 15 and 60 to 63 bytes of padding let the run begin shortly before offsets 16 and
        // 64: after 15 bytes, a three-byte run takes offsets 15, 16 and 17.
        for (const int before : { 0, 12, 13, 14, 15, 60, 61, 62, 63 }) {
            for (const char *after : { "", "a" }) {
                const QByteArray bytes = QByteArray(before, 'a') + run + after;
                if (detectEncoding(bytes)
                    != (valid ? TextEncoding::Utf8 : TextEncoding::Windows1252))
                    QFAIL(qPrintable(
                        QStringLiteral("%1 after %2 ASCII bytes: the table says %3, the check not")
                            .arg(hex)
                            .arg(before)
                            .arg(valid ? QStringLiteral("UTF-8") : QStringLiteral("no UTF-8"))));
            }
        }
        // Also checks how the run is shown, against shownUtf8(), which decodes by the table in
        // this file and not by the code under test.
        if (bytesToText(run, TextEncoding::Utf8) != shownUtf8(run))
            QFAIL(qPrintable(QStringLiteral("%1 is not shown as the table reads it").arg(hex)));
    }
}

// ---- the view ---------------------------------------------------------------

void TestGrid::modelStaysConsistent()
{
    GridWindow w(2, 3);
    QVERIFY(w.exposed);
    StringGrid *grid = w.grid;
    // The tester listens to the model's signals and checks the model as each change is announced.
    // In this mode it reports through Qt Test but cannot leave the test, which is why the loop
    // below asks currentTestFailed().
    QAbstractItemModelTester tester(
        grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The steps build on one another: each starts from the table the ones before it left, so
    // adding, dropping or moving one changes what the later ones test.
    const std::function<void()> steps[] = {
        [&] { grid->setColumnCount(4); },
        [&] { grid->setRowCount(7); },
        [&] { grid->setCell(3, 6, "far corner"); },
        [&] { grid->setFixedRows(1); },
        [&] { grid->setCell(1, 0, "header"); },
        [&] { grid->setCell(1, 2, "body"); },
        [&] { grid->insertEmptyRow(1); },
        [&] { grid->insertEmptyRow(grid->rowCount()); },
        [&] { grid->removeRow(3); },
        [&] { grid->appendCopyOfRow(0); },
        [&] { grid->appendCopyOfRow(2); },
        [&] {
            // The column's bytes "nd" with ends 1 and 2 give "n" to row 0 and "d" to row 1; the
            // rows below get empty cells.
            grid->insertColumn(grid->columnCount(), { "nd", { 1, 2 } });
        },
        [&] { grid->insertColumn(0, {}); },
        [&] { grid->removeColumn(grid->columnCount() - 1); },
        [&] {
            // Places 1 and 3 count in the widened table, so the next step takes out the same two
            // columns with the same numbers.
            const CellTable::PlacedColumn columns[] = { { 1, { "n", { 1 } } },
                { 3, { "md", { 1, 2 } } } };
            grid->insertColumns(columns);
        },
        [&] {
            const int columns[] = { 1, 3 };
            grid->removeColumns(columns);
        },
        [&] { grid->insertRows(1, grid->table().rowBlock(2, 3)); },
        [&] { grid->removeRows(grid->rowCount() - 3, 3); },
        [&] { grid->appendCopiesOfRows(1, 2); },
        [&] { grid->removeColumn(0); },
        [&] { grid->setRowCount(4); },
        [&] { grid->setColumnCount(2); },
        [&] { grid->setRowCount(1); },
        [&] { grid->setRowCount(5); },
        [&] { grid->setFixedRows(1); },
        [&] { grid->removeRow(0); },
        [&] { grid->setFixedRows(1); },
        [&] {
            // Removes whichever row is current until one is left, so the grid has to find a new
            // current row after each removal. If it pointed outside the table, the loop would not
            // end.
            while (grid->rowCount() > 1)
                grid->removeRow(grid->currentRow());
        },
        [&] { grid->removeRow(0); },
        [&] { grid->insertEmptyRow(0); },
        [&] { grid->replaceTable(loadedTable(4)); },
        [&] { grid->setFixedRows(1); },
        [&] { grid->setColumnCount(0); },
        [&] { grid->setColumnCount(3); },
        [&] { grid->setRowCount(0); },
        [&] { grid->setRowCount(2); },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        // Failures reported by the model tester are looked at first, then those of
        // verifyConsistent(), so the message tells which of the two noticed the step.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("model inconsistent after step %1").arg(i)));
        verifyConsistent(grid);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("grid inconsistent after step %1").arg(i)));
    }
}

void TestGrid::noInPlaceEditing_data()
{
    QTest::addColumn<QString>("opener");

    QTest::newRow("letters typed") << QString();
    QTest::newRow("F2 then letters") << QStringLiteral("F2");
    QTest::newRow("Enter then letters") << QStringLiteral("Enter");
    QTest::newRow("double click then letters") << QStringLiteral("double click");
}

void TestGrid::noInPlaceEditing()
{
    QFETCH(QString, opener);

    GridWindow w(3, 5, 1);
    QVERIFY(w.exposed);
    // Without an active window the grid could not take the focus, and the focus check at the end
    // would say nothing about an editor.
    QVERIFY(w.activate());
    w.grid->selectCell(1, 2);
    w.grid->setFocus();
    QVERIFY(w.grid->hasFocus());
    w.events.clear();

    if (opener == QLatin1String("F2")) {
        QTest::keyClick(w.grid, Qt::Key_F2);
    } else if (opener == QLatin1String("Enter")) {
        QTest::keyClick(w.grid, Qt::Key_Return);
    } else if (opener == QLatin1String("double click")) {
        QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {}, w.cellCenter(1, 2));
        // The number of events a double click raises is left open; they just have to name the cell
        // that is already current. They are cleared afterwards, so the letters are checked by
        // themselves.
        for (const QPoint &event : std::as_const(w.events))
            QCOMPARE(event, QPoint(1, 2));
        w.events.clear();
    }
    // Letters that start row texts, so a type-to-find would have somewhere to go.
    QTest::keyClicks(w.grid, QStringLiteral("r4c0xyz"));

    // The letters begin like the row texts "r4c0", and item views search by typed text by default,
    // so a search left switched on would raise an event and move the current cell.
    QCOMPARE(w.events, QList<QPoint>());
    QCOMPARE(w.current(), QPoint(1, 2));
    // An editor would have taken the focus.
    QCOMPARE(QApplication::focusWidget(), w.grid);
    // The delegate's usual editor for text is a line edit inside the view, so finding none means
    // no editor was opened, focused or not.
    QVERIFY(!w.grid->findChild<QLineEdit *>());
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column)
            QCOMPARE(w.grid->cell(column, row).toByteArray(), cellName(column, row));
    }
    VERIFY_CONSISTENT(w.grid);
}

void TestGrid::tabLeavesGrid_data()
{
    QTest::addColumn<int>("from"); // 0: the field before the grid, 1: the grid
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("to"); // 0: before, 1: grid, 2: after

    QTest::newRow("Tab from the grid") << 1 << Qt::KeyboardModifiers() << 2;
    QTest::newRow("Shift+Tab from the grid") << 1 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
    QTest::newRow("Tab into the grid") << 0 << Qt::KeyboardModifiers() << 1;
}

void TestGrid::tabLeavesGrid()
{
    QFETCH(int, from);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, to);

    // Builds its own window instead of a GridWindow, because the grid needs a field on either side
    // for the focus to come from and go to. The widgets are created in the order the Tab key
    // visits them.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *grid = new StringGrid(&window);
    auto *after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(grid);
    layout->addWidget(after);
    grid->setColumnCount(3);
    grid->setRowCount(4);
    grid->setFixedRows(1);
    grid->selectCell(1, 2);
    QList<QPoint> events;
    // Connected after the table is set up and the cell selected, so the list holds only what the
    // keys cause.
    QObject::connect(grid, &StringGrid::cellSelecting, grid,
        [&events](int column, int row, bool &) { events.append(QPoint(column, row)); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // `from` and `to` index this array, so its order must match the numbers given in the data
    // columns.
    QWidget *const widgets[] = { before, grid, after };
    widgets[from]->setFocus();
    QVERIFY(widgets[from]->hasFocus());
    QTest::keyClick(widgets[from], Qt::Key_Tab, modifiers);

    QCOMPARE(QApplication::focusWidget(), widgets[to]);
    // Moving the focus into or out of the grid must not count as choosing a cell, so no event
    // comes and the cell stays at (1, 2).
    QCOMPARE(events, QList<QPoint>());
    QCOMPARE(QPoint(grid->currentColumn(), grid->currentRow()), QPoint(1, 2));
}

void TestGrid::mouseClick_data()
{
    QTest::addColumn<QPoint>("clicked"); // (-1, -1): below the last row
    QTest::addColumn<QList<QPoint>>("expectedEvents");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("another cell") << QPoint(2, 4) << QList<QPoint> { { 2, 4 } } << QPoint(2, 4);
    // A click on the current cell raises an event although nothing moves, the same as selectCell()
    // on it.
    QTest::newRow("the current cell") << QPoint(1, 2) << QList<QPoint> { { 1, 2 } } << QPoint(1, 2);
    QTest::newRow("first row below the header")
        << QPoint(0, 1) << QList<QPoint> { { 0, 1 } } << QPoint(0, 1);
    QTest::newRow("empty space below the last row")
        << QPoint(-1, -1) << QList<QPoint>() << QPoint(1, 2);
}

void TestGrid::mouseClick()
{
    QFETCH(QPoint, clicked);
    QFETCH(QList<QPoint>, expectedEvents);
    QFETCH(QPoint, expected);

    GridWindow w(3, 5, 1);
    QVERIFY(w.exposed);
    QVERIFY(w.activate());
    w.grid->selectCell(1, 2);
    w.events.clear();

    // The point near the lower edge lies below the last line: four lines of 24 pixels take 96, far
    // less than the viewport's height in a window 420 pixels high.
    const QPoint at = clicked.x() < 0 ? QPoint(10, w.grid->viewport()->height() - 4)
                                      : w.cellCenter(clicked.x(), clicked.y());
    // Guards the test itself: a click sent to a point outside the viewport would raise no event
    // and let the empty-space case pass for the wrong reason.
    QVERIFY(w.grid->viewport()->rect().contains(at));
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, at);

    QCOMPARE(w.events, expectedEvents);
    QCOMPARE(w.current(), expected);
    QVERIFY(w.grid->hasFocus());
    VERIFY_CONSISTENT(w.grid);
}

void TestGrid::arrowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("Down") << int(Qt::Key_Down) << QPoint(1, 3);
    QTest::newRow("Up") << int(Qt::Key_Up) << QPoint(1, 1);
    QTest::newRow("Left") << int(Qt::Key_Left) << QPoint(0, 2);
    QTest::newRow("Right") << int(Qt::Key_Right) << QPoint(2, 2);
}

void TestGrid::arrowKeys()
{
    QFETCH(int, key);
    QFETCH(QPoint, expected);

    GridWindow w(3, 5, 1);
    QVERIFY(w.exposed);
    QVERIFY(w.activate());
    w.grid->selectCell(1, 2);
    w.grid->setFocus();
    w.events.clear();
    w.currentDuringEvent.clear();

    QTest::keyClick(w.grid, Qt::Key(key));

    QCOMPARE(w.events, QList<QPoint> { expected });
    // The listener still sees (1, 2) while the key's move is being asked about, so keys go through
    // the same question as selectCell() and do not report afterwards.
    QCOMPARE(w.currentDuringEvent, QList<QPoint> { QPoint(1, 2) });
    QCOMPARE(w.current(), expected);
    VERIFY_CONSISTENT(w.grid);
}

void TestGrid::upNeverEntersFixedRow()
{
    GridWindow w(3, 5, 1);
    QVERIFY(w.exposed);
    QVERIFY(w.activate());
    w.grid->selectCell(1, 2);
    w.grid->setFocus();
    w.events.clear();

    // From row 2 the first key reaches row 1, the first below the header; the second and Page Up
    // have nowhere to go. How many events they raise is left open, but none may name row 0.
    QTest::keyClick(w.grid, Qt::Key_Up);
    QTest::keyClick(w.grid, Qt::Key_Up);
    QTest::keyClick(w.grid, Qt::Key_PageUp);

    QCOMPARE(w.current(), QPoint(1, 1));
    QVERIFY(!w.events.isEmpty());
    for (const QPoint &event : std::as_const(w.events))
        QVERIFY2(event.y() >= 1, "an event named the fixed row");
    VERIFY_CONSISTENT(w.grid);
}

void TestGrid::defaultSizes()
{
    GridWindow w(1, 2);
    QVERIFY(w.exposed);
    StringGrid *grid = w.grid;

    // The grid as it starts: one column, two empty rows, nothing fixed.
    StringGrid fresh;
    QCOMPARE(fresh.columnCount(), 1);
    QCOMPARE(fresh.rowCount(), 2);
    QCOMPARE(fresh.fixedRows(), 0);
    QCOMPARE(rowCells(&fresh, 0), QList<QByteArray>(1));
    QCOMPARE(rowCells(&fresh, 1), QList<QByteArray>(1));

    // The sizes are read after the grid has grown, so they must hold for columns and rows added
    // later and not just for those it started with.
    grid->setColumnCount(5);
    grid->setRowCount(300);
    grid->setFixedRows(1);
    for (int column = 0; column < grid->columnCount(); ++column)
        QCOMPARE(grid->columnWidth(column), 128);
    // These are lines of the view: 300 rows with one fixed leave 299, so 298 is the last.
    for (int row : { 0, 1, 150, 298 })
        QCOMPARE(grid->rowHeight(row), 24);
    QCOMPARE(grid->horizontalHeader()->height(), 24);

    // Columns are resized by dragging their header borders; rows are not.
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(grid->verticalHeader()->isHidden());
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    QCOMPARE(grid->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QCOMPARE(grid->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QVERIFY(grid->focusPolicy() & Qt::TabFocus);
}

void TestGrid::headerRow_data()
{
    // `ops` and `args` run side by side, one argument for each operation, so both lists must have
    // the same length.
    QTest::addColumn<QList<GridOp>>("ops");
    QTest::addColumn<QList<int>>("args");
    QTest::addColumn<bool>("fixed");

    using enum GridOp;
    QTest::newRow("new grid") << QList<GridOp>() << QList<int>() << false;
    QTest::newRow("fixed row set") << QList<GridOp> { SetFixedRows } << QList<int> { 1 } << true;
    QTest::newRow("fixed row set, then cleared")
        << QList<GridOp> { SetFixedRows, SetFixedRows } << QList<int> { 1, 0 } << false;
    QTest::newRow("rows added below the fixed row")
        << QList<GridOp> { SetFixedRows, SetRowCount } << QList<int> { 1, 9 } << true;
    QTest::newRow("row count cut to the fixed row")
        << QList<GridOp> { SetFixedRows, SetRowCount } << QList<int> { 1, 1 } << false;
    QTest::newRow("row count cut to zero")
        << QList<GridOp> { SetFixedRows, SetRowCount } << QList<int> { 1, 0 } << false;
    // Starts from four rows and removes 3, 2 and 1, from the bottom up so the numbers stay right.
    // With only row 0 left there is nothing below a header, and the row stops being fixed.
    QTest::newRow("rows removed down to the fixed row")
        << QList<GridOp> { SetFixedRows, RemoveRow, RemoveRow, RemoveRow }
        << QList<int> { 1, 3, 2, 1 } << false;
    // Removing the fixed row does not make the next one a header: the grid ends with no fixed row
    // and "r1c0" in its first line.
    QTest::newRow("fixed row removed")
        << QList<GridOp> { SetFixedRows, RemoveRow } << QList<int> { 1, 0 } << false;
}

void TestGrid::headerRow()
{
    QFETCH(QList<GridOp>, ops);
    QFETCH(QList<int>, args);
    QFETCH(bool, fixed);

    GridWindow w(3, 4);
    QVERIFY(w.exposed);
    StringGrid *grid = w.grid;
    for (qsizetype i = 0; i < ops.size(); ++i)
        apply(grid, ops[i], args[i], 0);

    QCOMPARE(grid->fixedRows(), fixed ? 1 : 0);
    QCOMPARE(grid->horizontalHeader()->isVisible(), fixed);
    VERIFY_CONSISTENT(grid);
    // With no rows there is no row 0 whose text could be compared, nor one to rename below.
    if (grid->rowCount() == 0)
        return;

    // Whatever is row 0 now: in the header when fixed, else the first line.
    QAbstractItemModel *model = grid->model();
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QString row0 = bytesToText(grid->cell(column, 0), TextEncoding::Utf8);
        QVERIFY(!row0.isEmpty());
        // Fixed, row 0 is read from the header and row 1 from the first line of the view;
        // otherwise row 0 is the first line. The non-empty check before it keeps two missing texts
        // from comparing as equal.
        if (fixed) {
            QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), row0);
            if (grid->rowCount() > 1)
                QCOMPARE(model->data(model->index(0, column)).toString(),
                    bytesToText(grid->cell(column, 1), TextEncoding::Utf8));
        } else {
            QCOMPARE(model->data(model->index(0, column)).toString(), row0);
        }
    }

    // Renaming a field shows in the header at once.
    QSignalSpy headerChanged(model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy dataChanged(model, &QAbstractItemModel::dataChanged);
    grid->setCell(1, 0,
        "\xC3\x9C"
        "nit");
    // The same write to table row 0 must be announced once, as a header change or as a cell
    // change, depending on where that row is shown.
    if (fixed) {
        QCOMPARE(headerChanged.size(), 1);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral(u"Ünit"));
    } else {
        QCOMPARE(dataChanged.size(), 1);
        QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral(u"Ünit"));
    }
}

// A new encoding shows in every painted cell and in the header at once.
void TestGrid::newEncodingRepaints()
{
    GridWindow w(2, 3, 1);
    QVERIFY(w.exposed);
    StringGrid *grid = w.grid;
    // C6 followed by a letter and a lone E9 are not valid UTF-8 but are letters in Windows-1252,
    // so both texts look different after the change.
    grid->setCell(1, 0, "\xC6ther");
    grid->setCell(1, 2, "caf\xE9");
    QAbstractItemModel *model = grid->model();
    QCOMPARE(model->data(model->index(1, 1)).toString(), fromUnits({ u'c', u'a', u'f', 0xF7E9 }));

    QSignalSpy headerChanged(model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy dataChanged(model, &QAbstractItemModel::dataChanged);
    grid->setTextEncoding(TextEncoding::Windows1252);
    // One signal of each kind for the whole grid. The cells' range runs from (0, 0) to (1, 1),
    // which is all there is: two lines below the header and two columns.
    QCOMPARE(headerChanged.size(), 1);
    QCOMPARE(dataChanged.size(), 1);
    QCOMPARE(dataChanged[0][0].toModelIndex(), model->index(0, 0));
    QCOMPARE(dataChanged[0][1].toModelIndex(), model->index(1, 1));
    QCOMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral(u"café"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral(u"Æther"));
    // Only the reading changes: the stored byte is still E9.
    QCOMPARE(grid->cell(1, 2), "caf\xE9");

    // The same encoding again changes nothing.
    grid->setTextEncoding(TextEncoding::Windows1252);
    QCOMPARE(dataChanged.size(), 1);
    VERIFY_CONSISTENT(grid);
}

// Cells written as one change show at once: the header's and the other
// cells' signals span every cell written, however many there are.
void TestGrid::cellsWrittenTogetherRepaint()
{
    GridWindow w(4, 5, 1);
    StringGrid *grid = w.grid;
    QAbstractItemModel *model = grid->model();
    QSignalSpy headerChanged(model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy dataChanged(model, &QAbstractItemModel::dataChanged);
    // Out of table order, with one header cell at row 0 and the others spread over columns 0 to 3
    // and rows 1 to 4, so a range built from the first and last entry would miss some.
    const QList<CellPosition> cells { { 2, 3 }, { 1, 0 }, { 3, 1 }, { 0, 4 } };
    grid->setCells(int(cells.size()), [&](int i) {
        return CellTable::CellWrite { cells[i], "new" };
    });
    QCOMPARE(headerChanged.size(), 1);
    // Arguments 1 and 2 of the signal are the first and last header section; the range may be
    // wider than the one cell written but has to include column 1.
    QVERIFY(headerChanged[0][1].toInt() <= 1 && headerChanged[0][2].toInt() >= 1);
    QCOMPARE(dataChanged.size(), 1);
    const QModelIndex topLeft = dataChanged[0][0].toModelIndex();
    const QModelIndex bottomRight = dataChanged[0][1].toModelIndex();
    for (const CellPosition cell : cells) {
        QCOMPARE(grid->cell(cell.column, cell.row), "new");
        if (cell.row == 0)
            continue;
        const int viewRow = cell.row - 1;
        QVERIFY(topLeft.row() <= viewRow && viewRow <= bottomRight.row());
        QVERIFY(topLeft.column() <= cell.column && cell.column <= bottomRight.column());
    }

    // Only header cells: no other cell is said to change.
    grid->setCells(1, [](int) { return CellTable::CellWrite { { 2, 0 }, "field" }; });
    QCOMPARE(headerChanged.size(), 2);
    QCOMPARE(dataChanged.size(), 1);
    VERIFY_CONSISTENT(grid);
}

// Rows named by their column 0 text; the model keeps the same table as
// names in order and which names are shown, as a user would see them.
struct ShownModel
{
    // Entry i is the column 0 text of table row i. The names must be unique, since `shown` finds
    // rows by name.
    std::vector<QByteArray> names;
    // Holds names instead of row numbers, so a sort, insertion or removal needs no renumbering
    // here. Names of removed rows may stay in it, because no name is given twice.
    std::set<QByteArray> shown;
    bool filtered = false;
    int fixedRows = 1;

    // Under a header row, row 1 holds descriptions and units start at 2; a table of one row gives
    // 1. Without a header row units start at 0.
    int firstUnit() const { return fixedRows > 0 ? std::min(2, int(names.size())) : 0; }
    std::vector<QByteArray> shownNames() const
    {
        std::vector<QByteArray> result;
        // The header is left out because it is no line of the view, and the description row is let
        // through whatever the filter says. For names h, d, u, v with only v shown, the result is
        // d, v.
        for (int row = fixedRows; row < int(names.size()); ++row) {
            if (!filtered || row < firstUnit() || shown.count(names[size_t(row)]))
                result.push_back(names[size_t(row)]);
        }
        return result;
    }
};

// Random changes of the table and of the filter; after each, the grid shows
// exactly the rows the model says, in table order, and its view agrees.
void TestGrid::shownRowsFollowTheTable_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : { 1u, 2u, 3u, 17u, 4242u })
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestGrid::shownRowsFollowTheTable()
{
    QFETCH(quint32, seed);
    GridWindow w(2, 8, 1);
    QVERIFY(w.exposed);
    StringGrid *grid = w.grid;
    // Every insertion and removal the view is told of matches the rows shown.
    QAbstractItemModelTester tester(
        grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QRandomGenerator random(seed);
    ShownModel model;
    int named = 0;
    // Gives a row a text not used before, in the grid and in the model together. The model must
    // already have an entry for the row, so the callers insert or resize first.
    const auto name = [&](int row) {
        const QByteArray text = 'n' + QByteArray::number(named++);
        grid->setCell(0, row, text);
        model.names[size_t(row)] = text;
        return text;
    };
    model.names.resize(8);
    for (int row = 0; row < 8; ++row)
        name(row);
    for (int step = 0; step < 300; ++step) {
        const int rows = grid->rowCount();
        // Can be equal to `rows`, one past the last, so that insertions at the end come up; the
        // cases that need an existing row check for it.
        const int row = int(random.bounded(rows + 1));
        switch (random.bounded(8)) {
        case 0: { // a new filter of random rows
            std::vector<int> units;
            model.shown.clear();
            // Goes through the rows in order, so `units` is ascending, and it may end up empty.
            for (int unit = grid->table().firstUnitRow(); unit < rows; ++unit) {
                if (random.bounded(3) == 0) {
                    units.push_back(unit);
                    model.shown.insert(model.names[size_t(unit)]);
                }
            }
            grid->showOnlyUnits(units);
            model.filtered = true;
            // The description row is noted as shown as well: if an insertion later makes it a
            // unit, it has to stay in sight.
            for (int description = model.fixedRows; description < model.firstUnit(); ++description)
                model.shown.insert(model.names[size_t(description)]);
            if (!grid->shownRows().isShown(grid->currentRow()) && grid->hasCurrentCell())
                QFAIL("the current row is hidden");
            continue;
        }
        case 1:
            if (random.bounded(4) == 0) {
                // The model's `shown` set can stay as it is, since it is not asked while
                // `filtered` is false and the next filter empties it.
                grid->showAllRows();
                model.filtered = false;
            }
            break;
        case 2:
            // The header row stays: the model keeps it fixed.
            if (row > 0 && row < rows && rows > 2) {
                // Done only with more than two rows, so the header keeps a row below it and the
                // grid does not give it up, which the model's constant `fixedRows` relies on.
                grid->removeRow(row);
                model.names.erase(model.names.begin() + row);
            }
            break;
        case 3: {
            // The table says where a row asked for at `row` may go, and grid and model both use
            // its answer, so the model needs no rule of its own for the header's place.
            const int at = grid->table().insertionIndex(row);
            grid->insertEmptyRow(at);
            model.names.insert(model.names.begin() + at, QByteArray());
            // A new row is shown even under a filter, so it joins the set at once.
            model.shown.insert(name(at));
            break;
        }
        case 4:
            if (row < rows) {
                // The copy has its source's name for a moment and is then renamed; with two rows
                // of one name the model could not tell which of them is shown.
                grid->appendCopyOfRow(row);
                model.names.push_back({});
                model.shown.insert(name(grid->rowCount() - 1));
            }
            break;
        case 5: { // a sort moves every row below the descriptions
            const int first = grid->table().firstUnitRow();
            // A permutation of 0 to n - 1, counted from the first unit and not from row 0. With no
            // units it is empty, and the sort changes nothing.
            std::vector<quint32> order(size_t(rows - first));
            std::iota(order.begin(), order.end(), 0u);
            std::shuffle(order.begin(), order.end(), std::mt19937(random.generate()));
            const auto direction
                = random.bounded(2) ? CellTable::Reorder::Forward : CellTable::Reorder::Back;
            std::vector<QByteArray> moved(model.names.begin() + first, model.names.end());
            // For rows A, B, C and order 2, 0, 1, Forward takes the row from place order[i] and
            // gives C, A, B; Back sends row i to place order[i] and gives B, C, A. Each undoes the
            // other.
            for (size_t i = 0; i < order.size(); ++i) {
                if (direction == CellTable::Reorder::Forward)
                    model.names[size_t(first) + i] = moved[order[i]];
                else
                    model.names[size_t(first) + order[i]] = moved[i];
            }
            grid->reorderRows(first, order, direction);
            break;
        }
        case 6:
            if (row < rows && row >= grid->fixedRows()) {
                // Choosing a row the filter hides makes it shown, and it stays in the model's set
                // from then on.
                grid->selectCell(1, row);
                model.shown.insert(model.names[size_t(row)]);
            }
            break;
        case 7: { // the end of the table comes and goes
            // Changes the count by -2 to +2 but keeps at least three rows, so header and
            // descriptions are not cut off. When the count falls, the naming loop does not run.
            const int count = std::max(3, rows + int(random.bounded(5)) - 2);
            grid->setRowCount(count);
            model.names.resize(size_t(count));
            for (int added = rows; added < count; ++added)
                model.shown.insert(name(added));
            break;
        }
        }
        // Rows in the descriptions' place are shown, and stay shown when they move on.
        for (int description = model.fixedRows; description < model.firstUnit(); ++description)
            model.shown.insert(model.names[size_t(description)]);
        // Reads the names through the shown rows, so a wrong row, a missing one and a wrong order
        // all show in one comparison with the model.
        std::vector<QByteArray> shown;
        for (int line = 0; line < grid->shownRows().count(); ++line)
            shown.push_back(grid->cell(0, grid->shownRows().tableRow(line)).toByteArray());
        QCOMPARE(shown, model.shownNames());
        VERIFY_CONSISTENT(grid);
    }
}

// A filter keeps the current unit when it shows it; else the first shown
// unit becomes current, or the description row when no unit is shown.
void TestGrid::filterKeepsOrFindsCurrentRow_data()
{
    // With eight rows, row 0 is the header, row 1 the descriptions and rows 2 to 7 the units.
    QTest::addColumn<std::vector<int>>("units");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");
    QTest::newRow("current unit shown") << std::vector<int> { 3, 5 } << 5 << 5;
    QTest::newRow("current unit hidden") << std::vector<int> { 4, 6 } << 5 << 4;
    QTest::newRow("only units above it") << std::vector<int> { 2 } << 7 << 2;
    // With nothing to go to among the units, the current cell falls back to row 1, which a filter
    // does not hide.
    QTest::newRow("no unit shown") << std::vector<int> {} << 5 << 1;
    QTest::newRow("descriptions current") << std::vector<int> { 6 } << 1 << 1;
    QTest::newRow("last unit") << std::vector<int> { 2, 7 } << 7 << 7;
}

void TestGrid::filterKeepsOrFindsCurrentRow()
{
    QFETCH(std::vector<int>, units);
    QFETCH(int, current);
    QFETCH(int, expected);
    GridWindow w(3, 8, 1);
    QVERIFY(w.exposed);
    w.grid->selectCell(2, current);
    w.events.clear();
    w.grid->showOnlyUnits(units);
    QCOMPARE(w.current(), QPoint(2, expected));
    // One event comes even when the current row stays where it was, as with units 3 and 5 and row
    // 5 current; the column stays at 2 throughout.
    QCOMPARE(w.events, QList<QPoint> { QPoint(2, expected) });
    // The description row and the units, in table order.
    QCOMPARE(w.grid->shownRows().count(), int(units.size()) + 1);
    QCOMPARE(w.grid->shownRows().tableRow(0), 1);
    // Gives the units alone, without the description row, and in table row numbers.
    QCOMPARE(w.grid->shownUnitRows(), units);
    QCOMPARE(w.grid->table().rowCount(), 8);
    VERIFY_CONSISTENT(w.grid);

    // Taking the filter away must not bring back the cell that was current before it: the one the
    // filter settled on stays.
    w.grid->showAllRows();
    QCOMPARE(w.current(), QPoint(2, expected));
    QCOMPARE(w.grid->shownUnitRows(), (std::vector<int> { 2, 3, 4, 5, 6, 7 }));
    VERIFY_CONSISTENT(w.grid);
}

// Keys, the mouse and the unit-name strip see only the shown rows.
void TestGrid::movesKeepToShownRows_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");
    QTest::newRow("down over hidden rows") << int(Qt::Key_Down) << 3 << 6;
    QTest::newRow("up over hidden rows") << int(Qt::Key_Up) << 6 << 3;
    QTest::newRow("up to the descriptions") << int(Qt::Key_Up) << 3 << 1;
    QTest::newRow("down at the last shown row") << int(Qt::Key_Down) << 9 << 9;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 3 << 9;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 9 << 1;
}

void TestGrid::movesKeepToShownRows()
{
    QFETCH(int, key);
    QFETCH(int, from);
    QFETCH(int, expected);
    GridWindow w(3, 12, 1);
    QVERIFY(w.exposed);
    QVERIFY(w.activate());
    w.grid->showOnlyUnits({ 3, 6, 9 });
    w.grid->selectCell(1, from);
    w.grid->setFocus();
    w.events.clear();
    QTest::keyClick(w.grid, Qt::Key(key));
    QCOMPARE(w.current(), QPoint(1, expected));
    VERIFY_CONSISTENT(w.grid);

    // A click on the second line of units reaches the row shown there.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.cellCenter(2, 6));
    QCOMPARE(w.current(), QPoint(2, 6));
    // The unit-name strip names the rows shown, line by line.
    QCOMPARE(w.grid->model()->index(2, 0).data().toString(), QStringLiteral("r6c0"));
}

// A filter that leaves no row shown, and a row put in under it and taken out
// again: Show All finds the current row inside the table.
void TestGrid::showAllAfterTheLastShownRowWent()
{
    GridWindow w(2, 4);
    QVERIFY(w.exposed);
    w.grid->selectCell(1, 3);
    // There is no header row in this grid, so no description row stays behind and the empty filter
    // leaves nothing to be current.
    w.grid->showOnlyUnits({});
    QVERIFY(!w.grid->hasCurrentCell());
    w.grid->insertEmptyRow(4);
    // The new row is shown and becomes current, in column 1 as before, so the column outlives a
    // time without a current cell.
    QCOMPARE(w.current(), QPoint(1, 4));
    w.grid->removeRow(4);
    QVERIFY(!w.grid->hasCurrentCell());
    w.grid->showAllRows();
    // The row last current was 4, which no longer exists; it has to be brought down to 3, the last
    // of the four rows.
    QCOMPARE(w.current(), QPoint(1, 3));
    VERIFY_CONSISTENT(w.grid);
}

// A row made current by code, as a found cell or an undone step does, is
// shown among the others and stays shown; the table does not change.
void TestGrid::hiddenRowMadeCurrentIsShown()
{
    GridWindow w(3, 10, 1);
    QVERIFY(w.exposed);
    w.grid->showOnlyUnits({ 2, 8 });
    w.grid->selectCell(1, 5);
    QCOMPARE(w.current(), QPoint(1, 5));
    QCOMPARE(w.grid->shownUnitRows(), (std::vector<int> { 2, 5, 8 }));
    VERIFY_CONSISTENT(w.grid);
    // Moving away from row 5 does not hide it again: being made current has added it to the shown
    // rows for as long as the filter lasts.
    w.grid->selectCell(1, 2);
    QCOMPARE(w.grid->shownUnitRows(), (std::vector<int> { 2, 5, 8 }));
    // A refused move shows nothing.
    w.refuse = true;
    // Row 7 is hidden, so the grid has to ask the listener before it adds the row to the shown
    // ones; done the other way round, a refused move would leave it in sight.
    w.grid->selectCell(1, 7);
    QCOMPARE(w.grid->shownUnitRows(), (std::vector<int> { 2, 5, 8 }));
    QCOMPARE(w.current(), QPoint(1, 2));
}

// Rows taken out or put in together keep the filter's other rows in sight;
// a row selection never spans a row the filter hides.
void TestGrid::severalRowsUnderAFilter()
{
    GridWindow w(2, 9, 1);
    QVERIFY(w.exposed);
    w.grid->showOnlyUnits({ 2, 3, 5, 7 });
    // Taken before the removal, for the same rows 4 and 5, so that they can be put back below.
    const CellTable::RowBlock block = w.grid->table().rowBlock(4, 2);
    w.grid->removeRows(4, 2); // hidden 4, shown 5
    // The old row 7 has moved up by two and is now 5, so the 5 in this list is another row than
    // before, as the text "r7c0" confirms.
    QCOMPARE(w.grid->shownUnitRows(), (std::vector<int> { 2, 3, 5 }));
    QCOMPARE(w.grid->cell(0, 5).toByteArray(), QByteArray("r7c0"));
    VERIFY_CONSISTENT(w.grid);
    w.grid->insertRows(4, block); // rows put in are shown
    // Row 4 was hidden before it was taken out and is shown after coming back, while the old row 7
    // is 7 again.
    QCOMPARE(w.grid->shownUnitRows(), (std::vector<int> { 2, 3, 4, 5, 7 }));
    QCOMPARE(w.grid->cell(0, 5).toByteArray(), QByteArray("r5c0"));
    VERIFY_CONSISTENT(w.grid);
    // Copies rows 2 and 3 to the end of nine rows, so they become 9 and 10 and are shown under the
    // filter like other new rows.
    w.grid->appendCopiesOfRows(2, 2);
    QCOMPARE(w.grid->shownUnitRows(), (std::vector<int> { 2, 3, 4, 5, 7, 9, 10 }));
    VERIFY_CONSISTENT(w.grid);

    w.grid->selectCell(1, 3);
    w.grid->extendRowSelection(5); // 3, 4 and 5 are all shown
    QCOMPARE(w.grid->selectedRows().first, 3);
    QCOMPARE(w.grid->selectedRows().count, 3);
    // From 3 to 7 the selection would take in row 6, which the filter hides and the user cannot
    // see, so it falls back to row 7 alone.
    w.grid->extendRowSelection(7); // over hidden 6: one cell again
    QCOMPARE(w.current(), QPoint(1, 7));
    QCOMPARE(w.grid->selectedRows().first, 7);
    QCOMPARE(w.grid->selectedRows().count, 1);
    VERIFY_CONSISTENT(w.grid);
}

// Without a header row every row is a unit: a filter can show none, and
// then there is no current cell until a row comes.
void TestGrid::filterShowingNoRow()
{
    GridWindow w(2, 4, 0);
    QVERIFY(w.exposed);
    w.grid->selectCell(1, 2);
    w.grid->showOnlyUnits({});
    QVERIFY(!w.grid->hasCurrentCell());
    // The call that returns the cell must agree with hasCurrentCell(), since a caller may use
    // either to find out whether there is one.
    QVERIFY(!w.grid->currentCell());
    QCOMPARE(w.grid->model()->rowCount(), 0);
    VERIFY_CONSISTENT(w.grid);
    // Insert without a current cell adds a row at the end, which is shown.
    w.grid->insertEmptyRow(w.grid->rowCount());
    // The row put in at 4 is the only one shown, so it becomes current, and the column is still
    // the 1 chosen before the filter.
    QVERIFY(w.grid->hasCurrentCell());
    QCOMPARE(w.current(), QPoint(1, 4));
    VERIFY_CONSISTENT(w.grid);
}

// Expands to main(): it creates the QApplication the widgets need and runs the test's slots. The
// .moc file is included after it because the Q_OBJECT class is defined in a source file, and its
// generated code needs the definition.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
