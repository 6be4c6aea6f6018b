#pragma once

#include "textcodec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tabwick {

// The document's cells: rows of byte strings in two append-only pools.
// A row is a small handle onto its cells, so rows are moved, copied and
// dropped without touching cell bytes, and a loaded file stays one buffer.
class CellTable
{
public:
    // Where a row's cells lie in a pool: cell k ends at start + ends[firstCell + k]
    // and begins one byte after the end of cell k - 1 (at start for cell 0).
    struct RowSlice
    {
        qsizetype start = 0;
        quint32 firstCell = 0;
        quint32 cellCount : 31 = 0;
        quint32 edited : 1 = 0; // cells live in the edit pool, not the loaded one
    };

    // A row's cells taken out of the table: their bytes in the pool's own
    // shape, so the row goes back in with one append.
    struct RowCells
    {
        QByteArray bytes;
        std::vector<quint32> ends;
    };

    CellTable() = default;
    CellTable(int columns, int rows);

    // A table over bytes already split into rows: the reader's fast path.
    static CellTable fromSlices(
        QByteArray bytes, std::vector<quint32> cellEnds, std::vector<RowSlice> rows, int columns);

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }

    // Row 0 may be fixed as the header row. It needs a row below it that can
    // be current, so it stops being fixed when it goes or would be the only
    // row left; rows are never inserted above it.
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows) { m_fixedRows = allowedFixedRows(rows); }
    int allowedFixedRows(int rows) const
    {
        return std::clamp(rows, 0, std::max(rowCount() - 1, 0));
    }
    bool removalUnfixesHeader(int first, int last) const;
    // Where insertRow(at) puts the row: below the fixed rows, at most at the end.
    int insertionIndex(int at) const { return std::clamp(at, m_fixedRows, rowCount()); }

    // How the cells are shown as text. Chosen when a file is read and kept
    // through every edit: the bytes never change to suit it.
    TextEncoding encoding() const { return m_encoding; }
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }

    // Valid until the table next changes. A cell never set is empty.
    QByteArrayView cell(int column, int row) const;
    void setCell(int column, int row, QByteArrayView text);
    bool isRowEmpty(int row) const;

    // The cells of a row that hold bytes, in order; later cells are empty.
    int storedCellCount(int row) const { return int(m_rows[size_t(row)].cellCount); }

    // The first column in [from, to) of `row` whose stored cell `match`
    // accepts, or -1. Cells past the stored ones are empty and not offered.
    template <typename Match> int findInRow(int row, int from, int to, Match match) const;

    void setRowCount(int rows);
    void setColumnCount(int columns);
    void insertRow(int at, const RowCells &cells);
    RowCells rowCells(int row) const;
    void removeRow(int at);
    void appendCopyOfRow(int row);

private:
    struct Pool
    {
        QByteArray bytes;
        std::vector<quint32> ends;
    };

    const Pool &poolOf(const RowSlice &row) const { return row.edited ? m_edits : m_loaded; }

    Pool m_loaded;
    Pool m_edits;
    std::vector<RowSlice> m_rows;
    int m_columns = 0;
    int m_fixedRows = 0;

    TextEncoding m_encoding = TextEncoding::Utf8;
};

template <typename Match> int CellTable::findInRow(int row, int from, int to, Match match) const
{
    const RowSlice &slice = m_rows[size_t(row)];
    to = std::min(to, int(slice.cellCount));
    if (from >= to)
        return -1;
    const Pool &pool = poolOf(slice);
    const char *bytes = pool.bytes.constData() + slice.start;
    const quint32 *ends = pool.ends.data() + slice.firstCell;
    quint32 begin = from == 0 ? 0 : ends[from - 1] + 1;
    for (int column = from; column < to; ++column) {
        const quint32 end = ends[column];
        if (match(QByteArrayView(bytes + begin, end - begin)))
            return column;
        begin = end + 1;
    }
    return -1;
}

} // namespace tabwick
