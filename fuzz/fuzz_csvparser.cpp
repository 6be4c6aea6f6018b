// Checks the CSV parser against a plain byte-at-a-time reading of the same
// rules, that the document is judged UTF-8 exactly when every cell is, that
// a row's cells are the same however they are asked for and move whole with
// their row, and that every table the format can hold survives a write and
// a read.

#include "csvparser.h"
#include "csvwriter.h"

#include <QList>

#include <cstdlib>

using namespace tabwick;

namespace {

using Rows = QList<QList<QByteArray>>;

// The rules, one byte at a time: data ends at byte 26, CR is dropped, LF
// ends a row, a comma outside quotes ends a field, quotes stay in the text.
Rows readSlowly(QByteArrayView bytes)
{
    Rows rows(1);
    QByteArray field;
    bool inQuotes = false;
    for (char c : bytes) {
        if (c == 26)
            break;
        if (c == '\r')
            continue;
        if (c == '\n') {
            rows.back().append(field);
            field.clear();
            rows.append(QList<QByteArray>());
        } else if (c == ',' && !inQuotes) {
            rows.back().append(field);
            field.clear();
        } else {
            if (c == '"')
                inQuotes = !inQuotes;
            field.append(c);
        }
    }
    if (rows.back().isEmpty() && field.isEmpty() && rows.size() > 1)
        rows.removeLast(); // a final line feed adds no row
    else
        rows.back().append(field);
    return rows;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void requireSameTable(const CellTable &table, const Rows &rows)
{
    qsizetype widest = 0;
    for (const auto &row : rows)
        widest = std::max(widest, row.size());
    require(table.rowCount() == rows.size());
    require(table.columnCount() == widest);
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            const QByteArrayView cell = table.cell(c, r);
            require(!cell.contains('\r') && !cell.contains('\n'));
            require(cell == (c < rows[r].size() ? QByteArrayView(rows[r][c]) : QByteArrayView()));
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
bool allCellsUtf8(const Rows &rows)
{
    for (const auto &row : rows) {
        for (const QByteArray &cell : row) {
            if (!cell.isValidUtf8())
                return false;
        }
    }
    return true;
}

bool writable(const CellTable &table, const Rows &rows)
{
    if (table.rowCount() == 0 || table.isRowEmpty(table.rowCount() - 1))
        return false;
    for (const auto &row : rows) {
        for (const QByteArray &cell : row) {
            if (!holdsAsIs(cell))
                return false;
        }
    }
    return true;
}

// A row's cells as the table hands them over whole: visited in order, and
// taken out with where each ends.
void requireSameRowEveryWay(const CellTable &table, int row, const QList<QByteArray> &cells)
{
    int visited = 0;
    table.findInRow(row, 0, table.columnCount(), [&](QByteArrayView cell) {
        require(visited < cells.size() && cell == cells[visited++]);
        return false;
    });
    // Only cells that hold bytes need be stored.
    for (int column = visited; column < cells.size(); ++column)
        require(cells[column].isEmpty());
    require(visited == table.storedCellCount(row));

    const CellTable::RowCells taken = table.rowCells(row);
    require(taken.bytes == table.line(row));
    require(qsizetype(taken.ends.size()) == table.storedCellCount(row));
    quint32 begin = 0;
    for (size_t column = 0; column < taken.ends.size(); ++column) {
        const quint32 end = taken.ends[column];
        require(taken.bytes.sliced(begin, end - begin) == cells[qsizetype(column)]);
        begin = end + 1;
    }
}

// Every row taken out and put back into another table, then the table
// narrowed by one column: the cells move with their rows and the cut
// column is gone.
void requireRowsMoveWhole(const CellTable &table, const Rows &expected)
{
    CellTable copy(table.columnCount(), 0);
    for (int row = 0; row < table.rowCount(); ++row)
        copy.insertRow(row, table.rowCells(row));
    requireSameTable(copy, expected);

    CellTable narrowed = table;
    narrowed.setColumnCount(table.columnCount() - 1);
    Rows cut = expected;
    for (auto &row : cut) {
        if (row.size() == table.columnCount())
            row.removeLast();
    }
    for (int row = 0; row < narrowed.rowCount(); ++row)
        requireSameRowEveryWay(narrowed, row, cut[row]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const CellTable table = parseCsv(bytes);
    const Rows expected = readSlowly(bytes);
    requireSameTable(table, expected);
    require((table.encoding() == TextEncoding::Utf8) == allCellsUtf8(expected));
    for (int row = 0; row < table.rowCount(); ++row)
        requireSameRowEveryWay(table, row, expected[row]);
    requireRowsMoveWhole(table, expected);

    if (writable(table, expected)) {
        const CellTable again = parseCsv(csvBytes(table));
        requireSameTable(again, expected);
    }
    return 0;
}
