// Checks the CSV parser against a plain byte-at-a-time reading of the same
// rules, that the document is judged UTF-8 exactly when every cell is, and
// that every table the format can hold survives a write and a read.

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

bool allCellsUtf8(const CellTable &table)
{
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (!table.cell(c, r).isValidUtf8())
                return false;
        }
    }
    return true;
}

bool writable(const CellTable &table)
{
    if (table.rowCount() == 0 || table.isRowEmpty(table.rowCount() - 1))
        return false;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (!holdsAsIs(table.cell(c, r)))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const CellTable table = parseCsv(bytes);
    const Rows expected = readSlowly(bytes);
    requireSameTable(table, expected);
    require((table.encoding() == TextEncoding::Utf8) == allCellsUtf8(table));

    if (writable(table)) {
        const CellTable again = parseCsv(csvBytes(table));
        requireSameTable(again, expected);
    }
    return 0;
}
