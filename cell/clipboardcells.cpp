#include "clipboardcells.h"

#include "cellchanges.h"
#include "cellwrite.h"
#include "countedtext.h"
#include "csvwriter.h"
#include "editline.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "writecells.h"

#include <QStringList>

#include <algorithm>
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

PasteOutcome pasteText(TableHistory &history, CellPosition at, QStringView text)
{
    const CellTable &table = history.editor().table();
    const TextEncoding encoding = table.encoding();
    QList<QStringView> lines = text.split(u'\n');
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();

    PasteOutcome outcome;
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
    const int columns = std::min(outcome.blockColumns, table.columnCount() - at.column);
    const int rows = std::min(outcome.blockRows, table.rowCount() - at.row);
    outcome.columnsLeftOut = outcome.blockColumns - columns;
    outcome.rowsLeftOut = outcome.blockRows - rows;

    CellChanges cells;
    bool changes = false;
    for (int row = 0; row < rows; ++row) {
        const QList<QStringView> &line = block[size_t(row)];
        for (int column = 0; column < columns; ++column) {
            EncodedText cell = cellTextFromEditLine(line.value(column), encoding);
            if (cell.unencodable) {
                outcome.unencodable = cell.unencodable;
                return outcome;
            }
            const CellPosition place { at.column + column, at.row + row };
            changes = changes || table.cell(place.column, place.row) != cell.bytes;
            cells.add(place, cell.bytes);
        }
    }
    if (changes)
        pasteBlock(history, columns, std::move(cells));
    return outcome;
}

void pasteBlock(TableHistory &history, int columns, CellChanges cells)
{
    const QString name
        = QStringLiteral("Paste %1 x %2 cells").arg(columns).arg(cells.count() / columns);
    writeCells(history, name, std::move(cells), TableStep::Kind::PasteBlock);
}

QString leftOutMessage(const PasteOutcome &outcome)
{
    if (outcome.unencodable || (outcome.columnsLeftOut == 0 && outcome.rowsLeftOut == 0))
        return {};
    QStringList parts;
    if (outcome.columnsLeftOut > 0)
        parts.append(counted(outcome.columnsLeftOut, u"column", u"columns", Digits::Plain));
    if (outcome.rowsLeftOut > 0)
        parts.append(counted(outcome.rowsLeftOut, u"row", u"rows", Digits::Plain));
    return QStringLiteral("The pasted block of %1 x %2 cells does not fit the table.\r\r"
                          "%3 beyond its edge %4 left out.")
        .arg(outcome.blockColumns)
        .arg(outcome.blockRows)
        .arg(parts.join(QStringLiteral(" and ")),
            outcome.columnsLeftOut + outcome.rowsLeftOut == 1 ? QStringLiteral("was")
                                                              : QStringLiteral("were"));
}

} // namespace tabwick
