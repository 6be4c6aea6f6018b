#include "taketheirs.h"

#include "cellchanges.h"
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

// There's texts in this table's encoding; the first that does not fit is
// kept for the message.
class TextTaker
{
public:
    TextTaker(const CellTable &here, const CellTable &there)
        : m_here(here.encoding())
        , m_there(there)
    {
    }

    // Appends there's cell (column, row) to `changes` as `cell`.
    void take(CellChanges &changes, CellPosition cell, int column, int row)
    {
        const QByteArrayView bytes = m_there.cell(column, row);
        if (m_here == m_there.encoding()) {
            changes.add(cell, bytes);
            return;
        }
        const EncodedText text = textToBytes(bytesToText(bytes, m_there.encoding()), m_here);
        if (text.unencodable && !m_refusal)
            m_refusal = refusal(*text.unencodable, column, row);
        changes.add(cell, text.bytes);
    }

    const std::optional<QString> &refusalMessage() const { return m_refusal; }

private:
    QString refusal(char32_t character, int column, int row) const
    {
        const QString codePoint
            = QString::number(uint(character), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        return QStringLiteral("The character %1 (U+%2) in unit \"%3\", field \"%4\" of the other "
                              "file cannot be stored\rin this file's encoding, %5.\r\r"
                              "Nothing has been taken.")
            .arg(QString::fromUcs4(&character, 1), codePoint,
                previewText(m_there.cell(0, row), m_there.encoding()),
                previewText(m_there.cell(column, 0), m_there.encoding()), encodingName(m_here));
    }

    TextEncoding m_here;
    const CellTable &m_there;
    std::optional<QString> m_refusal;
};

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

} // namespace

QString takeStepName(qint64 changes)
{
    return QStringLiteral("Take ") + counted(changes, u"change", u"changes");
}

TakeOutcome takeTheirs(TableHistory &history, const CellTable &there,
    const TableComparison &comparison, std::span<const int> lines)
{
    const CellTable &here = history.editor().table();
    std::vector<int> chosen(lines.begin(), lines.end());
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

    // Here's columns in order with the column there that fills each.
    std::vector<std::pair<int, int>> columns;
    for (size_t thereColumn = 0; thereColumn < comparison.hereColumnOf.size(); ++thereColumn) {
        if (const int hereColumn = comparison.hereColumnOf[thereColumn]; hereColumn >= 0)
            columns.emplace_back(hereColumn, int(thereColumn));
    }
    std::sort(columns.begin(), columns.end());

    TakeOutcome outcome;
    TextTaker taker(here, there);
    CellChanges cells;
    CellChanges newRows;
    int rows = here.rowCount();
    for (const int line : chosen) {
        if (line < 0 || size_t(line) >= comparison.lines.size())
            continue;
        const TableDifference &difference = comparison.lines[size_t(line)];
        switch (difference.kind) {
        case Kind::Changed:
            taker.take(cells, { difference.hereColumn, difference.hereRow }, difference.thereColumn,
                difference.thereRow);
            ++outcome.taken;
            break;
        case Kind::UnitOnlyThere:
            for (const auto &[hereColumn, thereColumn] : columns) {
                if (hereColumn == 0 || !there.cell(thereColumn, difference.thereRow).isEmpty())
                    taker.take(newRows, { hereColumn, rows }, thereColumn, difference.thereRow);
            }
            ++rows;
            ++outcome.taken;
            break;
        case Kind::FieldOnlyThere:
            ++outcome.fieldsLeft;
            break;
        case Kind::UnitOnlyHere:
        case Kind::FieldOnlyHere:
            break;
        }
    }
    if (taker.refusalMessage()) {
        outcome.taken = 0;
        outcome.refusal = *taker.refusalMessage();
        return outcome;
    }
    cells.append(newRows);
    if (QString unreadable = quoteCellsToReadBack(here, cells); !unreadable.isEmpty()) {
        outcome.taken = 0;
        outcome.refusal = std::move(unreadable);
        return outcome;
    }
    if (outcome.taken > 0) {
        takeCells(history, takeStepName(outcome.taken), rows,
            withNamesOfNewRows(cells, here.rowCount(), rows));
    }
    return outcome;
}

} // namespace tabwick
