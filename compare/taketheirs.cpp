#include "taketheirs.h"

#include "cellchanges.h"
#include "cellquoting.h"
#include "countedtext.h"
#include "tablecomparison.h"
#include "tableeditor.h"
#include "tablehistory.h"
#include "takecells.h"
#include "textcodec.h"
#include "typedcell.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tabwick {

namespace {

using Kind = TableDifference::Kind;

// There's texts in this table's encoding, quoted where only that makes them
// read back; the first that cannot be taken is kept for the message.
class TextTaker
{
public:
    TextTaker(const CellTable &here, const CellTable &there)
        : m_hereTable(here)
        , m_here(here.encoding())
        , m_there(there)
    {
    }

    // Appends there's cell (column, row) to `changes` as `cell`, unless it
    // would write what here's cell `present` holds. Returns whether it did.
    bool take(CellChanges &changes, CellPosition cell, int column, int row,
        std::optional<CellPosition> present = std::nullopt)
    {
        QByteArrayView bytes = m_there.cell(column, row);
        // There's text in this table's encoding, where the two differ.
        QByteArray converted;
        if (m_here != m_there.encoding()) {
            EncodedText encoded = textToBytes(bytesToText(bytes, m_there.encoding()), m_here);
            if (encoded.unencodable && !m_refusal)
                m_refusal = unencodable(*encoded.unencodable, column, row);
            converted = std::move(encoded.bytes);
            bytes = converted;
        }
        const CellQuoting quoting = cellQuoting(bytes);
        if (quoting == CellQuoting::AsItIs) {
            changes.add(cell, bytes);
            return true;
        }
        if (isRefused(quoting)) {
            if (!m_refusal)
                m_refusal = unreadable(quoting, column, row);
            return false;
        }
        QByteArray text = bytes.toByteArray();
        quoteForReading(text);
        // Looked up only here: finding a cell of a row read from the file
        // reads the row up to it.
        if (present && text == m_hereTable.cell(present->column, present->row))
            return false;
        changes.add(cell, text);
        return true;
    }

    const std::optional<QString> &refusalMessage() const { return m_refusal; }

private:
    QString cellThere(int column, int row) const
    {
        return QStringLiteral("unit \"%1\", field \"%2\" of the other file")
            .arg(previewText(m_there.cell(0, row), m_there.encoding()),
                previewText(m_there.cell(column, 0), m_there.encoding()));
    }
    QString unencodable(char32_t character, int column, int row) const
    {
        const QString codePoint
            = QString::number(uint(character), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        return QStringLiteral("The character %1 (U+%2) in %3 cannot be stored\rin this file's "
                              "encoding, %4.\r\rNothing has been taken.")
            .arg(QString::fromUcs4(&character, 1), codePoint, cellThere(column, row),
                encodingName(m_here));
    }
    QString unreadable(CellQuoting quoting, int column, int row) const
    {
        return QStringLiteral("The text of %1 cannot be written so that it reads back as that "
                              "one cell:\r%2.\r\rNothing has been taken.")
            .arg(cellThere(column, row), unreadableReason(quoting));
    }

    const CellTable &m_hereTable;
    TextEncoding m_here;
    const CellTable &m_there;
    std::optional<QString> m_refusal;
};

// Where a take puts each column. A field only there goes in right after the
// field it follows there, the nearest one to its left that this table has
// (or will have, fields taken together keeping there's order), or right
// after the names in column 0 when none: beside its neighbours, where a
// reader of both files looks for it.
struct ColumnPlaces
{
    // Here's columns as they stand once the fields are in.
    std::vector<int> columnOf;
    // The taken fields in order of their columns: (column, there's column).
    std::vector<std::pair<int, int>> fields;
    // Every column that holds one of there's, in order: (column, there's column).
    std::vector<std::pair<int, int>> filled;
};

ColumnPlaces placeColumns(
    const TableComparison &comparison, const std::vector<bool> &fieldTaken, int hereColumns)
{
    // The fields taken that follow each of here's columns, in there's order.
    std::vector<std::vector<int>> followers(static_cast<size_t>(hereColumns));
    std::vector<int> thereOf(size_t(hereColumns), -1);
    int leftHere = 0;
    for (size_t thereColumn = 0; thereColumn < comparison.hereColumnOf.size(); ++thereColumn) {
        if (const int hereColumn = comparison.hereColumnOf[thereColumn]; hereColumn >= 0) {
            leftHere = hereColumn;
            thereOf[size_t(hereColumn)] = int(thereColumn);
        } else if (fieldTaken[thereColumn] && hereColumns > 0) {
            followers[size_t(leftHere)].push_back(int(thereColumn));
        }
    }
    ColumnPlaces places;
    places.columnOf.resize(size_t(hereColumns));
    int column = 0;
    for (int hereColumn = 0; hereColumn < hereColumns; ++hereColumn) {
        places.columnOf[size_t(hereColumn)] = column;
        if (thereOf[size_t(hereColumn)] >= 0)
            places.filled.emplace_back(column, thereOf[size_t(hereColumn)]);
        ++column;
        for (const int thereColumn : followers[size_t(hereColumn)]) {
            places.fields.emplace_back(column, thereColumn);
            places.filled.emplace_back(column, thereColumn);
            ++column;
        }
    }
    return places;
}

// The changes with the name cell of each row from `firstNewRow` to `rows`
// there, empty where the changes have none: every new row comes with a cell.
CellChanges withNamesOfNewRows(const CellChanges &changes, int firstNewRow, int rows)
{
    CellChanges named;
    int nextRow = firstNewRow;
    for (int i = 0; i < changes.count(); ++i) {
        const CellPosition cell = changes.cell(i);
        for (; nextRow <= cell.row && nextRow < rows; ++nextRow) {
            if (nextRow != cell.row || cell.column != 0)
                named.add({ 0, nextRow }, {});
        }
        named.add(cell, changes.text(i));
    }
    for (; nextRow < rows; ++nextRow)
        named.add({ 0, nextRow }, {});
    return named;
}

// A field's cells, which lie in one column in order of their rows, from row 0
// on: the rows between them empty.
CellTable::ColumnCells columnOf(const CellChanges &cells)
{
    CellTable::ColumnCells column;
    const int rows = cells.isEmpty() ? 0 : cells.cell(cells.count() - 1).row + 1;
    column.bytes.reserve(cells.heldBytes());
    column.ends.reserve(size_t(rows));
    for (int i = 0; i < cells.count(); ++i) {
        column.ends.resize(size_t(cells.cell(i).row), quint32(column.bytes.size()));
        column.bytes += cells.text(i);
        column.ends.push_back(quint32(column.bytes.size()));
    }
    return column;
}

} // namespace

QString takeStepName(qint64 changes)
{
    return QStringLiteral("Take ") + counted(changes, u"change", u"changes");
}

TakeOutcome takeTheirs(TableHistory &history, const CellTable &there,
    const TableComparison &comparison, std::span<const int> lines)
{
    const CellTable &here = history.editor().table();
    std::vector<int> chosen;
    chosen.reserve(lines.size());
    for (const int line : lines) {
        if (line >= 0 && size_t(line) < comparison.lines.size())
            chosen.push_back(line);
    }
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

    std::vector<bool> fieldTaken(comparison.hereColumnOf.size());
    for (const int line : chosen) {
        const TableDifference &difference = comparison.lines[size_t(line)];
        if (difference.kind == Kind::FieldOnlyThere)
            fieldTaken[size_t(difference.thereColumn)] = true;
    }
    // A table without rows has no names for a field to go beside.
    const ColumnPlaces places
        = placeColumns(comparison, fieldTaken, here.rowCount() > 0 ? here.columnCount() : 0);

    TakeOutcome outcome;
    TextTaker taker(here, there);
    CellChanges cells;
    CellChanges newRows;
    int rows = here.rowCount();
    for (const int line : chosen) {
        const TableDifference &difference = comparison.lines[size_t(line)];
        switch (difference.kind) {
        case Kind::Changed:
            outcome.taken += taker.take(cells,
                { places.columnOf[size_t(difference.hereColumn)], difference.hereRow },
                difference.thereColumn, difference.thereRow,
                CellPosition { difference.hereColumn, difference.hereRow });
            break;
        case Kind::UnitOnlyThere:
            for (const auto &[column, thereColumn] : places.filled) {
                if (column == 0 || !there.cell(thereColumn, difference.thereRow).isEmpty())
                    taker.take(newRows, { column, rows }, thereColumn, difference.thereRow);
            }
            ++rows;
            ++outcome.taken;
            break;
        case Kind::FieldOnlyThere:
        case Kind::UnitOnlyHere:
        case Kind::FieldOnlyHere:
            break;
        }
    }

    // Row 1 holds the descriptions: where the two files' do not pair up as
    // units, the field still comes with its own.
    const std::vector<int> &thereRowOf = comparison.thereRowOf;
    const bool descriptionsUnpaired = thereRowOf.size() > 1 && there.rowCount() > 1
        && thereRowOf[1] < 0
        && std::find(thereRowOf.begin(), thereRowOf.end(), 1) == thereRowOf.end();
    std::vector<TakenField> fields;
    fields.reserve(places.fields.size());
    for (const auto &[column, thereColumn] : places.fields) {
        CellChanges fieldCells;
        for (int row = 0; row < int(thereRowOf.size()); ++row) {
            const int thereRow = row == 1 && descriptionsUnpaired ? 1 : thereRowOf[size_t(row)];
            if (thereRow >= 0 && !there.cell(thereColumn, thereRow).isEmpty())
                taker.take(fieldCells, { column, row }, thereColumn, thereRow);
        }
        fields.push_back({ column, columnOf(fieldCells) });
        ++outcome.taken;
    }

    if (taker.refusalMessage()) {
        outcome.taken = 0;
        outcome.refusal = *taker.refusalMessage();
        return outcome;
    }
    cells.append(newRows);
    if (outcome.taken > 0) {
        takeCells(history, takeStepName(outcome.taken), rows,
            withNamesOfNewRows(cells, here.rowCount(), rows), std::move(fields));
    }
    return outcome;
}

} // namespace tabwick
