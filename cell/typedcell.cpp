/*
 * Writes user text into cells so that the saved file reads it back unchanged, and words the
 * refusal when that is impossible. writeTypedCell handles one cell: it encodes, compares, quotes
 * and then writes. quoteCellsToReadBack applies the same quoting to a prepared set of changes and
 * leaves the writing to its caller.
 */
#include "typedcell.h"

#include "cellchanges.h"
#include "cellwrite.h"
#include "editline.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <QStringList>

#include <optional>
#include <utility>

namespace tabwick {

QString unreadableReason(CellQuoting quoting)
{
    switch (quoting) {
    case CellQuoting::LineBreak:
        return QStringLiteral("it holds a line break, which would end the row there");
    case CellQuoting::EndOfData:
        return QStringLiteral(
            "it holds the control character 26 (Ctrl+Z), which ends the data of a file read");
    case CellQuoting::OddQuotes:
        return QStringLiteral("it has an odd number of double quotes (\"), so the cells after "
                              "it would be read as part of it");
    case CellQuoting::CommasInAndOutOfQuotes:
        return QStringLiteral("it has commas both inside and outside double quotes (\"), and no "
                              "quoting keeps them all in one cell");
    // These two are no refusals and give an empty reason. Without a default label, a compiler that
    // checks switches can point out a new enumerator.
    case CellQuoting::AsItIs:
    case CellQuoting::Wrapped:
        break;
    }
    return {};
}

TypedCellOutcome writeTypedCell(TableHistory &history, CellPosition cell, QStringView text)
{
    const CellTable &table = history.editor().table();
    EncodedText bytes = cellTextFromEditLine(text, table.encoding());
    if (bytes.unencodable)
        return { unencodableMessage(*bytes.unencodable, table.encoding()), false };
    // Compared before the quoting check, so a stored cell with an odd quote can be confirmed
    // unchanged without a refusal.
    if (table.cell(cell.column, cell.row) == bytes.bytes)
        return {};
    // Wraps the bytes in place when needed: a,b becomes "a,b" with its quotes.
    const CellQuoting quoting = quoteForReading(bytes.bytes);
    if (isRefused(quoting))
        return { unreadableMessage(table, cell, quoting), false };
    writeCell(history, cell.column, cell.row, bytes.bytes);
    return { QString(), quoting == CellQuoting::Wrapped };
}

QString cellName(const CellTable &table, CellPosition cell)
{
    const TextEncoding encoding = table.encoding();
    const QString unit = previewText(table.cell(0, cell.row), encoding);
    const QString field = previewText(table.cell(cell.column, 0), encoding);
    // The unit comes from column 0 and the field from row 0. A row named Fighter with an unnamed
    // column 3 gives: unit "Fighter", column 3.
    return QStringList {
        unit.isEmpty() ? QStringLiteral("row %1").arg(cell.row)
                       : QStringLiteral("unit \"%1\"").arg(unit),
        field.isEmpty() ? QStringLiteral("column %1").arg(cell.column)
                        : QStringLiteral("field \"%1\"").arg(field),
    }
        .join(QStringLiteral(", "));
}

QString unreadableMessage(const CellTable &table, CellPosition cell, CellQuoting quoting)
{
    // One arg call fills both places in a single pass, so a %2 inside a unit's name stays plain
    // text.
    return QStringLiteral("The text for the cell of %1 cannot be written so that it reads back "
                          "as that one cell:\r%2.\r\rNothing has been changed.")
        .arg(cellName(table, cell), unreadableReason(quoting));
}

QString quoteCellsToReadBack(const CellTable &table, CellChanges &changes)
{
    // The first pass only inspects, so a refusal returns before `changes` is touched, and a set
    // that needs no quotes is never copied.
    std::optional<int> firstWrapped;
    for (int i = 0; i < changes.count(); ++i) {
        const CellQuoting quoting = cellQuoting(changes.text(i));
        if (isRefused(quoting))
            return unreadableMessage(table, changes.cell(i), quoting);
        if (quoting == CellQuoting::Wrapped && !firstWrapped)
            firstWrapped = i;
    }
    if (!firstWrapped)
        return {};
    CellChanges quoted;
    for (int i = 0; i < changes.count(); ++i) {
        const CellPosition cell = changes.cell(i);
        // The first pass found these fine as they are. With five changes and the first wrap at
        // index 2, 0 and 1 are copied and 2 to 4 are quoted and compared.
        if (i < *firstWrapped) {
            quoted.add(cell, changes.text(i));
            continue;
        }
        QByteArray text = changes.text(i).toByteArray();
        quoteForReading(text);
        // The new text a,b is dropped here when the cell already stores it in quotes.
        if (text != table.cell(cell.column, cell.row))
            quoted.add(cell, text);
    }
    changes = std::move(quoted);
    return {};
}

} // namespace tabwick
