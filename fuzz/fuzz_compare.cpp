// Two tables of a few units, fields and names, each in UTF-8 or
// Windows-1252: a table compared with itself differs in nothing; every
// line taken across as one step and compared again leaves only what this
// table alone holds, each field only there standing right after the field
// before it there, and with nothing in the cells of units only here (but
// the description row, when the two files' do not pair up); undoing the
// step gives back the table byte for byte, and redoing it makes it again.
// A file can hold a cell that reads back as itself only where it stands
// (quoting opened on a line before it): a take writes it quoted to read
// back, so such cells take part in all but the comparison after the take.
//
// The input is read as two files in a small alphabet, so that names and
// cells meet often: a byte 0xFF divides them, and each byte gives a letter,
// a comma, a line feed, a double quote or an "é" (one byte, or two in UTF-8).

#include "cellquoting.h"
#include "csvparser.h"
#include "csvwriter.h"
#include "fuzzcheck.h"
#include "tablecomparison.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "taketheirs.h"
#include "textcodec.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace tabwick;

namespace {

using fuzzcheck::require;
using Kind = TableDifference::Kind;

QByteArray fileOf(const uint8_t *data, size_t size)
{
    QByteArray bytes;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        switch (b % 16) {
        case 0:
        case 1:
            bytes += ',';
            break;
        case 2:
            bytes += '\n';
            break;
        case 3:
            bytes += b < 0x40 ? "\"" : "a";
            break;
        case 4:
            bytes += b & 0x80 ? "\xc3\xa9" : "\xe9";
            break;
        default:
            bytes += char('a' + b % 3);
            break;
        }
    }
    return bytes;
}

CellTable tableOf(const QByteArray &bytes)
{
    CellTable table = parseCsv(bytes);
    // As a file is read: row 0 is the fixed header row where a row lies below it.
    table.setFixedRows(1);
    return table;
}

// Whether every cell of the table reads back as itself wherever it is written.
bool cellsReadBackAnywhere(const CellTable &table)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            if (cellQuoting(table.cell(column, row)) != CellQuoting::AsItIs)
                return false;
        }
    }
    return true;
}

bool listed(const TableComparison &comparison, TableDifference line)
{
    return std::find(comparison.lines.begin(), comparison.lines.end(), line)
        != comparison.lines.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::ensureCoreApplication();
    const auto *end = data + size;
    const auto *divide = std::find(data, end, uint8_t(0xff));
    const CellTable there = tableOf(fileOf(data, size_t(divide - data)));
    CellTableEditor editor(
        tableOf(fileOf(divide == end ? end : divide + 1, size_t(end - std::min(divide + 1, end)))));
    const QByteArray before = csvBytes(editor.table());
    const int rowsBefore = editor.table().rowCount();
    const int columnsBefore = editor.table().columnCount();

    require(compareTables(there, there).lines.empty());
    require(compareTables(editor.table(), editor.table()).lines.empty());

    TableHistory history(editor);
    const TableComparison comparison = compareTables(editor.table(), there);
    std::vector<int> lines(comparison.lines.size());
    std::iota(lines.begin(), lines.end(), 0);
    const TakeOutcome outcome = takeTheirs(history, there, comparison, lines);
    if (!outcome.refusal.isEmpty()) {
        // Refused whole: nothing written, no step.
        require(csvBytes(editor.table()) == before && history.stack().count() == 0);
        return 0;
    }
    // A changed cell that, quoted to read back, is what the cell holds is no change.
    const int fieldsTaken = rowsBefore > 0 ? comparison.count(Kind::FieldOnlyThere) : 0;
    const int others = comparison.count(Kind::UnitOnlyThere) + fieldsTaken;
    require(outcome.taken <= comparison.count(Kind::Changed) + others && outcome.taken >= others);
    require(editor.table().rowCount() == rowsBefore + comparison.count(Kind::UnitOnlyThere));
    require(editor.table().columnCount() == columnsBefore + fieldsTaken);
    require(history.stack().count() == (outcome.taken > 0 ? 1 : 0));

    if (cellsReadBackAnywhere(there) && rowsBefore > 0) {
        const TableComparison again = compareTables(editor.table(), there);
        for (const TableDifference &line : again.lines)
            require(line.kind == Kind::UnitOnlyHere || line.kind == Kind::FieldOnlyHere);
        require(again.count(Kind::UnitOnlyHere) == comparison.count(Kind::UnitOnlyHere));
        require(again.count(Kind::FieldOnlyHere) == comparison.count(Kind::FieldOnlyHere));

        // Each field taken stands right after the one before it there; the
        // units only here have nothing in it, nor the description row where
        // the two files' did not pair, which gets the field's description.
        const bool descriptionsUnpaired = listed(comparison, { Kind::UnitOnlyHere, 0, 1, -1, -1 })
            && listed(comparison, { Kind::UnitOnlyThere, -1, -1, 0, 1 });
        for (const TableDifference &line : comparison.lines) {
            if (line.kind != Kind::FieldOnlyThere)
                continue;
            const int column = again.hereColumnOf[size_t(line.thereColumn)];
            require(column == again.hereColumnOf[size_t(line.thereColumn) - 1] + 1);
            for (const TableDifference &unit : comparison.lines) {
                if (unit.kind != Kind::UnitOnlyHere)
                    continue;
                const QByteArrayView cell = editor.table().cell(column, unit.hereRow);
                require(unit.hereRow == 1 && descriptionsUnpaired
                        ? bytesToText(cell, editor.table().encoding())
                            == bytesToText(there.cell(line.thereColumn, 1), there.encoding())
                        : cell.isEmpty());
            }
        }
    }

    if (history.stack().canUndo()) {
        const QByteArray taken = csvBytes(editor.table());
        history.stack().undo();
        require(csvBytes(editor.table()) == before && editor.table().rowCount() == rowsBefore
            && editor.table().columnCount() == columnsBefore);
        history.stack().redo();
        require(csvBytes(editor.table()) == taken);
    }
    return 0;
}
