// Checks the CSV parser against a plain byte-at-a-time reading of the same
// rules, that the document is judged UTF-8 exactly when every cell is, that
// a row's cells are the same however they are asked for and move whole with
// their row, that every table the format can hold survives a write and a
// read, line ends included, and that the quoting chosen for a cell's text
// is the one with which the rules give the text back.

#include "cellquoting.h"
#include "csvparser.h"
#include "csvwriter.h"
#include "fuzzcheck.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace tabwick;

namespace {

using fuzzcheck::require;

// The cells the rules give, one after another: `bytes` holds them all,
// `cellEnds` where each ends and `rowEnds` where each row's cells end.
// Cleared, not freed, between inputs, so reading costs no allocation.
struct ExpectedTable
{
    std::string bytes;
    std::vector<size_t> cellEnds;
    std::vector<size_t> rowEnds;

    int rowCount() const { return int(rowEnds.size()); }
    int cellCount(int row) const { return int(rowEnds[size_t(row)] - firstCell(row)); }
    size_t firstCell(int row) const { return row == 0 ? 0 : rowEnds[size_t(row) - 1]; }

    // Empty past the row's cells.
    QByteArrayView cell(int column, int row) const
    {
        if (column >= cellCount(row))
            return {};
        const size_t k = firstCell(row) + size_t(column);
        const size_t begin = k == 0 ? 0 : cellEnds[k - 1];
        return QByteArrayView(bytes.data() + begin, qsizetype(cellEnds[k] - begin));
    }

    template <typename Test> bool everyCell(Test test) const
    {
        for (int row = 0; row < rowCount(); ++row) {
            for (int column = 0; column < cellCount(row); ++column) {
                if (!test(cell(column, row)))
                    return false;
            }
        }
        return true;
    }

    int widestRow() const
    {
        int widest = 0;
        for (int row = 0; row < rowCount(); ++row)
            widest = std::max(widest, cellCount(row));
        return widest;
    }

    // The rules, one byte at a time: data ends at byte 26, CR is dropped, LF
    // ends a row, a comma outside quotes ends a field, quotes stay in the text.
    void read(QByteArrayView input)
    {
        bytes.clear();
        cellEnds.clear();
        rowEnds.clear();
        bool inQuotes = false;
        for (char c : input) {
            if (c == 26)
                break;
            if (c == '\r')
                continue;
            if (c == '\n') {
                cellEnds.push_back(bytes.size());
                rowEnds.push_back(cellEnds.size());
            } else if (c == ',' && !inQuotes) {
                cellEnds.push_back(bytes.size());
            } else {
                if (c == '"')
                    inQuotes = !inQuotes;
                bytes.push_back(c);
            }
        }
        // A final line feed adds no row; empty data is one empty cell.
        const size_t lastRowStart = rowEnds.empty() ? 0 : rowEnds.back();
        if (rowEnds.empty() || cellEnds.size() > lastRowStart
            || bytes.size() > (cellEnds.empty() ? 0 : cellEnds.back())) {
            cellEnds.push_back(bytes.size());
            rowEnds.push_back(cellEnds.size());
        }
    }
};

void requireSameTable(const CellTable &table, const ExpectedTable &expected)
{
    require(table.rowCount() == expected.rowCount());
    require(table.columnCount() == expected.widestRow());
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            const QByteArrayView cell = table.cell(c, r);
            require(!cell.contains('\r') && !cell.contains('\n'));
            require(cell == expected.cell(c, r));
        }
    }
}

// A cell the format holds as it is: its quotes pair up and shield every comma.
bool holdsAsIs(QByteArrayView cell)
{
    bool inQuotes = false;
    for (char c : cell) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == ',' && !inQuotes)
            return false;
    }
    return !inQuotes;
}

// Judged on the expected cells, which the table was found to hold.
bool allCellsUtf8(const ExpectedTable &expected)
{
    return expected.everyCell([](QByteArrayView cell) { return cell.isValidUtf8(); });
}

bool writable(const CellTable &table, const ExpectedTable &expected)
{
    return table.rowCount() > 0 && !table.isRowEmpty(table.rowCount() - 1)
        && expected.everyCell(holdsAsIs);
}

// A row's cells visited in order are the expected row's first `columns`
// cells; cells stored past the expected ones are empty.
void requireSameVisit(const CellTable &table, int row, const ExpectedTable &expected, int columns)
{
    const int cells = std::min(expected.cellCount(row), columns);
    int visited = 0;
    table.findInRow(row, 0, table.columnCount(), [&](QByteArrayView cell) {
        require(visited < columns && cell == expected.cell(visited++, row));
        return false;
    });
    // Only cells that hold bytes need be stored.
    for (int column = visited; column < cells; ++column)
        require(expected.cell(column, row).isEmpty());
    require(visited == table.storedCellCount(row));
}

// A row's cells as the table hands them over whole: visited in order, and
// taken out with where each ends.
void requireSameRowEveryWay(const CellTable &table, int row, const CellTable::RowCells &taken,
    const ExpectedTable &expected, int columns)
{
    requireSameVisit(table, row, expected, columns);
    require(taken.bytes == table.line(row));
    require(qsizetype(taken.ends.size()) == table.storedCellCount(row));
    quint32 begin = 0;
    for (size_t column = 0; column < taken.ends.size(); ++column) {
        const QByteArrayView cell
            = QByteArrayView(taken.bytes).sliced(begin, taken.ends[column] - begin);
        require(cell == expected.cell(int(column), row));
        begin = taken.ends[column] + 1;
    }
}

// Every row taken out, checked, and put back into another table; then the
// table narrowed by one column: the cells move with their rows and the cut
// column is gone.
void requireRowsMoveWhole(const CellTable &table, const ExpectedTable &expected)
{
    CellTable copy(table.columnCount(), 0);
    for (int row = 0; row < table.rowCount(); ++row) {
        // The reader stores every cell of a line, empty or not.
        require(table.storedCellCount(row) == expected.cellCount(row));
        const CellTable::RowCells taken = table.rowCells(row);
        requireSameRowEveryWay(table, row, taken, expected, table.columnCount());
        copy.insertRow(row, taken);
    }
    requireSameTable(copy, expected);

    CellTable narrowed = table;
    narrowed.setColumnCount(table.columnCount() - 1);
    for (int row = 0; row < narrowed.rowCount(); ++row) {
        // A row that lost no cell was taken out whole above already.
        if (expected.cellCount(row) > narrowed.columnCount()) {
            requireSameRowEveryWay(
                narrowed, row, narrowed.rowCells(row), expected, narrowed.columnCount());
        } else {
            requireSameVisit(narrowed, row, expected, narrowed.columnCount());
        }
    }
}

// Whether every line of the data (up to a byte 26) ends in a carriage
// return and a line feed, the last line aside, and there is a line feed.
bool crLfLines(QByteArrayView input)
{
    const qsizetype end = input.indexOf(char(26));
    const QByteArrayView data = end < 0 ? input : input.first(end);
    bool feed = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] != '\n')
            continue;
        if (i == 0 || data[i - 1] != '\r')
            return false;
        feed = true;
    }
    return feed;
}

// The input taken as a cell's text: kept as it is exactly when a row of it
// twice reads back as those two cells, else wrapped in double quotes exactly
// when the wrapped text does so, else refused.
void requireQuotingAgrees(QByteArrayView input)
{
    static ExpectedTable row;
    const auto readsBack = [](const QByteArray &cell) {
        row.read(cell + ',' + cell);
        return row.rowCount() == 1 && row.cellCount(0) == 2 && row.cell(0, 0) == cell
            && row.cell(1, 0) == cell;
    };
    const QByteArray text = input.toByteArray();
    const QByteArray wrapped = '"' + text + '"';
    QByteArray written = text;
    const CellQuoting quoting = quoteForReading(written);
    if (readsBack(text))
        require(quoting == CellQuoting::AsItIs && written == text);
    else if (readsBack(wrapped))
        require(quoting == CellQuoting::Wrapped && written == wrapped);
    else
        require(isRefused(quoting) && written == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ExpectedTable expected;
    const QByteArrayView input(data, qsizetype(size));
    const CellTable table = parseCsv(input.toByteArray());
    expected.read(input);
    requireSameTable(table, expected);
    require((table.encoding() == TextEncoding::Utf8) == allCellsUtf8(expected));
    require((table.lineEnd() == LineEnd::CarriageReturnLineFeed) == crLfLines(input));
    requireRowsMoveWhole(table, expected);

    // Cells asked for one by one were checked above: here it is the bytes
    // that count, and one visit of each row sees them all.
    if (writable(table, expected)) {
        const CellTable again = parseCsv(csvBytes(table));
        require(again.rowCount() == expected.rowCount());
        require(again.columnCount() == table.columnCount());
        require(again.lineEnd() == table.lineEnd());
        for (int row = 0; row < again.rowCount(); ++row)
            requireSameVisit(again, row, expected, again.columnCount());
    }
    requireQuotingAgrees(input);
    return 0;
}
