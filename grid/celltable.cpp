#include "celltable.h"

#include <algorithm>

namespace tabwick {

CellTable::CellTable(int columns, int rows)
    : m_rows(size_t(std::max(rows, 0)))
    , m_columns(std::max(columns, 0))
{
}

CellTable CellTable::fromSlices(
    QByteArray bytes, std::vector<quint32> cellEnds, std::vector<RowSlice> rows, int columns)
{
    CellTable table;
    table.m_loaded.bytes = std::move(bytes);
    table.m_loaded.ends = std::move(cellEnds);
    table.m_rows = std::move(rows);
    table.m_columns = columns;
    return table;
}

QByteArrayView CellTable::cell(int column, int row) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    const RowSlice &slice = m_rows[size_t(row)];
    if (quint32(column) >= slice.cellCount)
        return {};
    const Pool &pool = poolOf(slice);
    const quint32 *ends = pool.ends.data() + slice.firstCell;
    const qsizetype begin = column == 0 ? 0 : qsizetype(ends[column - 1]) + 1;
    const qsizetype end = ends[column];
    return QByteArrayView(pool.bytes.constData() + slice.start + begin, end - begin);
}

bool CellTable::isRowEmpty(int row) const
{
    for (int column = 0; column < storedCellCount(row); ++column) {
        if (!cell(column, row).isEmpty())
            return false;
    }
    return true;
}

void CellTable::setCell(int column, int row, QByteArrayView text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return;
    RowSlice &slice = m_rows[size_t(row)];
    const int cells = std::max(int(slice.cellCount), column + 1);

    // The row is written out again at the end of the edit pool; its old
    // cells may be shared with a duplicate, so they are never changed.
    RowSlice edited;
    edited.start = m_edits.bytes.size();
    edited.firstCell = quint32(m_edits.ends.size());
    edited.cellCount = quint32(cells);
    edited.edited = 1;
    // The new text and the row's other cells may lie in the edit pool, which
    // an append can move, so the row is put together aside and added at once.
    QByteArray line;
    for (int k = 0; k < cells; ++k) {
        if (k > 0)
            line.append(',');
        line.append(k == column ? text : cell(k, row));
        m_edits.ends.push_back(quint32(line.size()));
    }
    m_edits.bytes.append(line);
    slice = edited;
}

bool CellTable::removalUnfixesHeader(int first, int last) const
{
    return m_fixedRows > 0
        && (first < m_fixedRows || rowCount() - (last - first + 1) <= m_fixedRows);
}

void CellTable::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    if (rows < rowCount() && removalUnfixesHeader(rows, rowCount() - 1))
        m_fixedRows = 0;
    m_rows.resize(size_t(rows));
}

void CellTable::setColumnCount(int columns)
{
    m_columns = std::max(columns, 0);
    // Cells beyond the new last column are gone for good, also when the
    // table widens again later.
    for (RowSlice &row : m_rows)
        row.cellCount = std::min(row.cellCount, quint32(m_columns));
}

void CellTable::insertRow(int at, const RowCells &cells)
{
    RowSlice row;
    if (!cells.ends.empty()) {
        row.start = m_edits.bytes.size();
        row.firstCell = quint32(m_edits.ends.size());
        row.cellCount = quint32(std::min(cells.ends.size(), size_t(m_columns)));
        row.edited = 1;
        m_edits.bytes.append(cells.bytes);
        m_edits.ends.insert(m_edits.ends.end(), cells.ends.begin(), cells.ends.end());
    }
    m_rows.insert(m_rows.begin() + insertionIndex(at), row);
}

CellTable::RowCells CellTable::rowCells(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const RowSlice &slice = m_rows[size_t(row)];
    if (slice.cellCount == 0)
        return {};
    const Pool &pool = poolOf(slice);
    const auto firstEnd = pool.ends.begin() + slice.firstCell;
    RowCells cells;
    cells.ends.assign(firstEnd, firstEnd + slice.cellCount);
    cells.bytes = pool.bytes.sliced(slice.start, cells.ends.back());
    return cells;
}

void CellTable::removeRow(int at)
{
    if (at < 0 || at >= rowCount())
        return;
    if (removalUnfixesHeader(at, at))
        m_fixedRows = 0;
    m_rows.erase(m_rows.begin() + at);
}

void CellTable::appendCopyOfRow(int row)
{
    if (row >= 0 && row < rowCount())
        m_rows.push_back(m_rows[size_t(row)]);
}

} // namespace tabwick
