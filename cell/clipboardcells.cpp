/*
 * Turns cells and rows of a table into clipboard text and clipboard text back into cells,
 * converting between text and bytes in the table's own encoding. Pasted text takes one of two
 * ways. rowsFromText parses comma-separated lines into whole rows and leaves the table alone.
 * pasteText writes at a cell: one plain line goes to writeTypedCell, and a tab-separated block is
 * cut to the table's edge, checked cell by cell and written in one step by pasteBlock. A block is
 * written only after its last cell has passed, so a refusal halfway leaves the table as it was.
 */
#include "clipboardcells.h"

#include "cellchanges.h"
#include "cellquoting.h"
#include "countedtext.h"
#include "csvwriter.h"
#include "editline.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "typedcell.h"
#include "writecells.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tabwick {

QString copiedCell(const CellTable &table, CellPosition cell)
{
    return bytesToText(table.cell(cell.column, cell.row), table.encoding());
}

QString copiedRow(const CellTable &table, int row)
{
    return bytesToText(csvLine(table, row), table.encoding());
}

// The line end stands between rows, not after the last one, and a count of 0 gives an empty text.
QString copiedRows(const CellTable &table, int first, int count)
{
    const QByteArrayView lineEnd
        = table.lineEnd() == LineEnd::CarriageReturnLineFeed ? "\r\n" : "\n";
    QByteArray lines;
    for (int row = first; row < first + count; ++row) {
        if (row > first)
            lines.append(lineEnd);
        lines.append(csvLine(table, row));
    }
    return bytesToText(lines, table.encoding());
}

namespace {

// The pattern tries \r\n first, so that pair counts as one break and not two. One empty line at
// the end is dropped, as it only comes from a final line break; "a\n\n" still gives "a" and an
// empty line. There is at least one line, even for empty text, so front() is valid for callers.
// The views point into the text, which must outlive them.
QList<QStringView> linesOf(QStringView text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QList<QStringView> lines = text.split(lineEnd);
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// A tab anywhere marks a block of cells instead, and a single line with commas may just be the
// text of one cell: "a,b\n" is false, "a,b\nc,d" is true.
bool looksLikeRows(QStringView text)
{
    const QList<QStringView> lines = linesOf(text);
    return lines.size() > 1 && !text.contains(u'\t') && lines.front().contains(u',');
}

PastedRows rowsFromText(const CellTable &table, QStringView text)
{
    PastedRows pasted;
    const QList<QStringView> lines = linesOf(text);
    std::vector<quint32> ends;
    for (QStringView line : lines) {
        EncodedText bytes = cellTextFromEditLine(line, table.encoding());
        if (bytes.unencodable) {
            pasted.refusal = unencodableMessage(*bytes.unencodable, table.encoding());
            return pasted;
        }
        const QByteArrayView cells = bytes.bytes;
        ends.clear();
        std::optional<CellQuoting> unreadable;
        forEachCellOfLine(cells.data(), cells.size(), false, cells.data() + cells.size(),
            [&](int, QByteArrayView cell) {
                // Ends are counted in bytes of the encoded line, not in characters: "ab,c" gives 2
                // and 4.
                ends.push_back(quint32(cell.data() + cell.size() - cells.data()));
                if (const CellQuoting quoting = cellQuoting(cell); isRefused(quoting))
                    unreadable = quoting;
                return unreadable.has_value();
            });
        if (unreadable) {
            pasted.refusal = QStringLiteral("Line %1 of the pasted rows cannot be written so that "
                                            "it reads back as the same cells:\r%2.\r\r"
                                            "Nothing has been changed.")
                                 .arg(pasted.rows.rowCount + 1)
                                 .arg(unreadableReason(*unreadable));
            pasted.rows = {};
            return pasted;
        }
        // Each line must fill the table's width exactly; rows are neither padded nor cut, unlike a
        // block in pasteText.
        if (int(ends.size()) != table.columnCount()) {
            pasted.refusal
                = QStringLiteral("The pasted rows do not fit the table: line %1 has "
                                 "%2, the table has %3.\r\rNothing has been changed.")
                      .arg(pasted.rows.rowCount + 1)
                      .arg(counted(int(ends.size()), u"cell", u"cells", Digits::Plain),
                          counted(table.columnCount(), u"column", u"columns", Digits::Plain));
            pasted.rows = {};
            return pasted;
        }
        pasted.rows.add(cells, ends);
    }
    return pasted;
}

PasteOutcome pasteText(TableHistory &history, CellPosition at, QStringView text)
{
    PasteOutcome outcome;
    if (text.isEmpty())
        return outcome;
    const CellTable &table = history.editor().table();
    const TextEncoding encoding = table.encoding();
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QList<QStringView> lines = text.split(lineEnd);
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();

    // One line without a tab is the text of a single cell, commas included. The block sizes in the
    // outcome keep their initial values here.
    if (lines.size() == 1 && !text.contains(u'\t')) {
        outcome.refusal = writeTypedCell(history, at, lines.front()).refusal;
        return outcome;
    }

    std::vector<QList<QStringView>> block;
    block.reserve(size_t(lines.size()));
    for (QStringView line : lines) {
        block.push_back(line.split(u'\t'));
        outcome.blockColumns = std::max(outcome.blockColumns, int(block.back().size()));
    }
    outcome.blockRows = int(block.size());
    // Cuts the block at the table's edge: 4 columns pasted at column 8 of 10 leave 2 to write and
    // 2 left out. Cells beyond the edge are not checked, so they cannot cause a refusal.
    const int columns = std::min(outcome.blockColumns, table.columnCount() - at.column);
    const int rows = std::min(outcome.blockRows, table.rowCount() - at.row);
    outcome.columnsLeftOut = outcome.blockColumns - columns;
    outcome.rowsLeftOut = outcome.blockRows - rows;

    CellChanges cells;
    bool changes = false;
    for (int row = 0; row < rows; ++row) {
        const QList<QStringView> &line = block[size_t(row)];
        for (int column = 0; column < columns; ++column) {
            // Lines may differ in length while the block is as wide as the longest; value() gives
            // an empty view past the end of a shorter line, where operator[] would be out of
            // range.
            EncodedText cell = cellTextFromEditLine(line.value(column), encoding);
            if (cell.unencodable) {
                outcome.refusal = unencodableMessage(*cell.unencodable, encoding);
                return outcome;
            }
            const CellPosition place { at.column + column, at.row + row };
            // As in the edit line, the text a cell holds already is never refused.
            if (table.cell(place.column, place.row) != cell.bytes) {
                if (const CellQuoting quoting = quoteForReading(cell.bytes); isRefused(quoting)) {
                    outcome.refusal = unreadableMessage(table, place, quoting);
                    return outcome;
                }
                // Compared again after quoteForReading, so that the bytes as they are added below
                // decide whether the paste changes anything.
                changes = changes || table.cell(place.column, place.row) != cell.bytes;
            }
            // Unchanged cells are added too, since pasteBlock works out the number of rows from
            // the number of cells.
            cells.add(place, cell.bytes);
        }
    }
    // A paste that changes nothing makes no history step. A change also implies at least one
    // column, so pasteBlock does not divide by zero.
    if (changes)
        pasteBlock(history, columns, std::move(cells));
    return outcome;
}

// The cells must form a full rectangle of the given width, at least 1: 12 cells in 4 columns are
// named "Paste 4 x 3 cells". The name is built first because the cells are moved away in the
// write.
void pasteBlock(TableHistory &history, int columns, CellChanges cells)
{
    const QString name
        = QStringLiteral("Paste %1 x %2 cells").arg(columns).arg(cells.count() / columns);
    writeCells(history, name, std::move(cells), TableStep::Kind::PasteBlock);
}

// Empty when the paste was refused, as nothing was written then, or when the whole block fitted.
QString leftOutMessage(const PasteOutcome &outcome)
{
    if (!outcome.refusal.isEmpty() || (outcome.columnsLeftOut == 0 && outcome.rowsLeftOut == 0))
        return {};
    QStringList parts;
    if (outcome.columnsLeftOut > 0)
        parts.append(counted(outcome.columnsLeftOut, u"column", u"columns", Digits::Plain));
    if (outcome.rowsLeftOut > 0)
        parts.append(counted(outcome.rowsLeftOut, u"row", u"rows", Digits::Plain));
    // The size given is that of the whole block, before the cut. The verb follows the sum of both
    // counts, so 1 column and 1 row together take "were".
    return QStringLiteral("The pasted block of %1 x %2 cells does not fit the table.\r\r"
                          "%3 beyond its edge %4 left out.")
        .arg(outcome.blockColumns)
        .arg(outcome.blockRows)
        .arg(parts.join(QStringLiteral(" and ")),
            outcome.columnsLeftOut + outcome.rowsLeftOut == 1 ? QStringLiteral("was")
                                                              : QStringLiteral("were"));
}

} // namespace tabwick
