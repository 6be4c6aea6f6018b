/*
 * Turns cells and rows into clipboard text and pastes text back as undoable edits. pasteText()
 * splits the text at line feeds and tabs, sends a single value through writeCell(), and otherwise
 * encodes the part of the block that fits before pushing one PasteBlockCommand. That command alone
 * writes the block, by swapping texts with the table, so the whole paste is one step. The
 * PasteOutcome records what was clipped or could not be encoded, and leftOutMessage() words the
 * clipping.
 */
#include "clipboardcells.h"

#include "cellwrite.h"
#include "csvwriter.h"
#include "editline.h"
#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace tabwick {

namespace {

// Doing and undoing are the same swap, as for one cell: each cell of the
// block takes the text the step holds, and the step keeps the one before.
class PasteBlockCommand final : public TableCommand
{
public:
    PasteBlockCommand(
        TableHistory &history, CellPosition at, int columns, std::vector<QByteArray> cells)
        : TableCommand(history,
            QStringLiteral("Paste %1 x %2 cells")
                .arg(columns)
                .arg(qsizetype(cells.size()) / columns))
        , m_at(at)
        , m_columns(columns)
        , m_cells(std::move(cells))
    {
    }
    // Moves the step into a new heap object, so the held cell texts change owner without being
    // copied.
    TableCommand *takeOver() override { return new PasteBlockCommand(std::move(*this)); }

protected:
    CellPosition forward() override { return swap(); }
    CellPosition backward() override { return swap(); }
    // The sum can change with each swap, as old and new texts differ in length;
    // TableCommand::apply() asks for it again after each run.
    qsizetype heldBytes() const override
    {
        return std::accumulate(m_cells.begin(), m_cells.end(), qsizetype(0),
            [](qsizetype sum, const QByteArray &cell) { return sum + cell.size(); });
    }

private:
    CellPosition swap()
    {
        // Cells lie row by row: in a block 3 columns wide, index 4 is one column right of and one
        // row below m_at.
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const int column = m_at.column + int(i % size_t(m_columns));
            const int row = m_at.row + int(i / size_t(m_columns));
            QByteArray previous = editor().table().cell(column, row).toByteArray();
            editor().setCell(column, row, m_cells[i]);
            m_cells[i] = std::move(previous);
        }
        return m_at;
    }

    CellPosition m_at;
    int m_columns;
    std::vector<QByteArray> m_cells;
};

QString count(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1StringView(n == 1 ? one : many));
}

} // namespace

QString copiedCell(const CellTable &table, CellPosition cell)
{
    return bytesToText(table.cell(cell.column, cell.row), table.encoding());
}

QString copiedRow(const CellTable &table, int row)
{
    return bytesToText(csvLine(table, row), table.encoding());
}

PasteOutcome pasteText(TableHistory &history, CellPosition at, QStringView text)
{
    const CellTable &table = history.editor().table();
    const TextEncoding encoding = table.encoding();
    QList<QStringView> lines = text.split(u'\n');
    // A final line feed ends the last line instead of starting another row. Empty text stays one
    // empty line, which empties the cell.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();

    PasteOutcome outcome;
    // A single value leaves the block counts alone. The text may still end in its line feed, which
    // cellTextFromEditLine() drops.
    if (lines.size() == 1 && !text.contains(u'\t')) {
        EncodedText cell = cellTextFromEditLine(text, encoding);
        outcome.unencodable = cell.unencodable;
        if (!cell.unencodable)
            writeCell(history, at.column, at.row, cell.bytes);
        return outcome;
    }

    std::vector<QList<QStringView>> block;
    block.reserve(size_t(lines.size()));
    for (QStringView line : lines) {
        block.push_back(line.split(u'\t'));
        outcome.blockColumns = std::max(outcome.blockColumns, int(block.back().size()));
    }
    outcome.blockRows = int(block.size());
    // Clips the block at the table's right and bottom edges: 4 columns pasted at column 8 of 10
    // keep 2 and leave out 2.
    const int columns = std::min(outcome.blockColumns, table.columnCount() - at.column);
    const int rows = std::min(outcome.blockRows, table.rowCount() - at.row);
    outcome.columnsLeftOut = outcome.blockColumns - columns;
    outcome.rowsLeftOut = outcome.blockRows - rows;

    std::vector<QByteArray> cells;
    cells.reserve(size_t(columns) * size_t(rows));
    bool changes = false;
    for (int row = 0; row < rows; ++row) {
        const QList<QStringView> &line = block[size_t(row)];
        for (int column = 0; column < columns; ++column) {
            // Lines may be shorter than the widest one; value() gives an empty view past their
            // end, so those cells are emptied.
            EncodedText cell = cellTextFromEditLine(line.value(column), encoding);
            if (cell.unencodable) {
                // Nothing has been pushed yet, so one cell that cannot be encoded leaves the whole
                // table as it was.
                outcome.unencodable = cell.unencodable;
                return outcome;
            }
            changes = changes || table.cell(at.column + column, at.row + row) != cell.bytes;
            cells.push_back(std::move(cell.bytes));
        }
    }
    // A paste of identical text adds no step. When no cell fits, changes stays false too, which
    // keeps the command's constructor from dividing by zero columns.
    if (changes)
        history.push(new PasteBlockCommand(history, at, columns, std::move(cells)));
    return outcome;
}

QString leftOutMessage(const PasteOutcome &outcome)
{
    if (outcome.unencodable || (outcome.columnsLeftOut == 0 && outcome.rowsLeftOut == 0))
        return {};
    QStringList parts;
    if (outcome.columnsLeftOut > 0)
        parts.append(count(outcome.columnsLeftOut, "column", "columns"));
    if (outcome.rowsLeftOut > 0)
        parts.append(count(outcome.rowsLeftOut, "row", "rows"));
    // The verb follows the sum of both counts: one column alone "was" left out, one column and one
    // row "were".
    return QStringLiteral("The pasted block of %1 x %2 cells does not fit the table.\r\r"
                          "%3 beyond its edge %4 left out.")
        .arg(outcome.blockColumns)
        .arg(outcome.blockRows)
        .arg(parts.join(QStringLiteral(" and ")),
            outcome.columnsLeftOut + outcome.rowsLeftOut == 1 ? QStringLiteral("was")
                                                              : QStringLiteral("were"));
}

} // namespace tabwick
