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
    const CellTable hereBefore = editor.table();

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
        const CellTable &taken = editor.table();
        const auto sameText = [&](QByteArrayView here, QByteArrayView thereCell) {
            return bytesToText(here, taken.encoding()) == bytesToText(thereCell, there.encoding());
        };
        // The model of where the fields go: each field only there, in
        // there's order, right after the nearest field to its left there
        // that the table has by then; for each column, there's that it holds.
        std::vector<int> order(size_t(columnsBefore), -1);
        for (size_t column = 0; column < comparison.hereColumnOf.size(); ++column) {
            if (comparison.hereColumnOf[column] >= 0)
                order[size_t(comparison.hereColumnOf[column])] = int(column);
        }
        std::vector<int> newUnits;
        bool fieldNamesRepeat = false;
        for (const TableDifference &line : comparison.lines) {
            if (line.kind == Kind::UnitOnlyThere)
                newUnits.push_back(line.thereRow);
            if (line.kind != Kind::FieldOnlyThere)
                continue;
            auto left = order.end();
            for (int column = line.thereColumn - 1; left == order.end(); --column)
                left = std::find(order.begin(), order.end(), column);
            order.insert(left + 1, line.thereColumn);
            const QByteArrayView name = there.cell(line.thereColumn, 0);
            const QString nameText = bytesToText(name, there.encoding());
            for (int column = 0; column < std::max(columnsBefore, there.columnCount()); ++column) {
                fieldNamesRepeat = fieldNamesRepeat
                    || (column < columnsBefore && sameText(hereBefore.cell(column, 0), name))
                    || (column != line.thereColumn
                        && bytesToText(there.cell(column, 0), there.encoding()) == nameText);
            }
        }
        require(int(order.size()) == taken.columnCount());

        // A field taken holds there's cells for the units both tables hold
        // and the new ones, nothing for units only here, and its description
        // where the two files' description rows did not pair.
        const bool descriptionsUnpaired = listed(comparison, { Kind::UnitOnlyHere, 0, 1, -1, -1 })
            && listed(comparison, { Kind::UnitOnlyThere, -1, -1, 0, 1 });
        for (int column = 0; column < taken.columnCount(); ++column) {
            const int thereColumn = order[size_t(column)];
            if (thereColumn < 0 || comparison.hereColumnOf[size_t(thereColumn)] >= 0)
                continue;
            for (int row = 0; row < taken.rowCount(); ++row) {
                const int thereRow = row >= rowsBefore ? newUnits[size_t(row - rowsBefore)]
                    : row == 1 && descriptionsUnpaired ? 1
                                                       : comparison.thereRowOf[size_t(row)];
                require(sameText(taken.cell(column, row),
                    thereRow >= 0 ? there.cell(thereColumn, thereRow) : QByteArrayView()));
            }
        }

        // Compared again, only what this table alone holds is left. The n-th
        // field of a name pairs with the n-th: where a field taken shares its
        // name, it may pair with another one.
        if (!fieldNamesRepeat) {
            const TableComparison again = compareTables(taken, there);
            for (const TableDifference &line : again.lines)
                require(line.kind == Kind::UnitOnlyHere || line.kind == Kind::FieldOnlyHere);
            require(again.count(Kind::UnitOnlyHere) == comparison.count(Kind::UnitOnlyHere));
            require(again.count(Kind::FieldOnlyHere) == comparison.count(Kind::FieldOnlyHere));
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
