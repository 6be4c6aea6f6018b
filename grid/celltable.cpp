#include "celltable.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

namespace tabwick {

namespace {

// Below this the edit pool is left as it is, whatever it holds.
constexpr qsizetype CompactFrom = 1024 * 1024;

} // namespace

CellTable::CellTable(int columns, int rows)
    : m_rows(size_t(std::max(rows, 0)))
    , m_columns(std::max(columns, 0))
{
}

CellTable CellTable::fromLines(QByteArray bytes, std::vector<RowSlice> lines, int columns)
{
    CellTable table;
    table.m_loaded = std::move(bytes);
    table.m_rows = std::move(lines);
    table.m_columns = columns;
    return table;
}

QByteArrayView CellTable::lineOf(const RowSlice &row) const
{
    if (!row.edited)
        return QByteArrayView(m_loaded.constData() + row.start, row.size);
    const quint32 size = row.cellCount == 0 ? 0 : m_edits.ends[row.firstEnd + row.cellCount - 1];
    return QByteArrayView(m_edits.bytes.constData() + row.start, size);
}

QByteArrayView CellTable::line(int row) const
{
    return lineOf(m_rows[size_t(row)]);
}

QByteArrayView CellTable::loadedRun(int first, int last) const
{
    if (first < 0 || first >= last || last > rowCount())
        return {};
    const RowSlice *rows = m_rows.data();
    for (int row = first; row < last; ++row) {
        if (rows[row].edited
            || (row > first && rows[row].start != rows[row - 1].start + rows[row - 1].size + 1))
            return {};
    }
    const quint64 end = rows[last - 1].start + rows[last - 1].size;
    return QByteArrayView(
        m_loaded.constData() + rows[first].start, qsizetype(end - rows[first].start));
}

QByteArrayView CellTable::cell(int column, int row) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= storedCellCount(row))
        return {};
    return cellOf(m_rows[size_t(row)], column);
}

QByteArrayView CellTable::cellOf(const RowSlice &row, int column) const
{
    if (!row.edited) {
        const char *bytes = m_loaded.constData();
        return cellOfLine(bytes + row.start, row.size, row.quoted, bytes + m_loaded.size(), column);
    }
    const quint32 *ends = m_edits.ends.data() + row.firstEnd;
    const quint32 begin = column == 0 ? 0 : ends[column - 1] + 1;
    return QByteArrayView(m_edits.bytes.constData() + row.start + begin, ends[column] - begin);
}

bool CellTable::isRowEmpty(int row) const
{
    // Cells lie one comma apart: only commas means only empty cells.
    const RowSlice &slice = m_rows[size_t(row)];
    return slice.cellCount == 0 || lineOf(slice).size() == qsizetype(slice.cellCount) - 1;
}

CellTable::RowSlice CellTable::nextEditedRow(quint32 cellCount) const
{
    RowSlice row;
    row.start = quint64(m_edits.bytes.size());
    row.firstEnd = quint32(m_edits.ends.size());
    row.cellCount = cellCount;
    row.edited = 1;
    return row;
}

qsizetype CellTable::editsOffsetOf(QByteArrayView text) const
{
    const char *pool = m_edits.bytes.constData();
    const std::less_equal<const char *> notAfter;
    if (text.isEmpty() || !notAfter(pool, text.data())
        || !notAfter(text.data() + text.size(), pool + m_edits.bytes.size()))
        return -1;
    return text.data() - pool;
}

void CellTable::reserveEdits(qsizetype bytes, quint32 cellCount)
{
    // Doubling keeps a run of edits linear; a pool shared with a copy of the
    // table is copied here, not in the middle of an append.
    const qsizetype neededBytes = m_edits.bytes.size() + bytes;
    if (neededBytes > m_edits.bytes.capacity() || !m_edits.bytes.isDetached())
        m_edits.bytes.reserve(std::max(neededBytes, 2 * m_edits.bytes.capacity()));
    const size_t neededEnds = m_edits.ends.size() + cellCount;
    if (neededEnds > m_edits.ends.capacity())
        m_edits.ends.reserve(std::max(neededEnds, 2 * m_edits.ends.capacity()));
}

CellTable::RowSlice CellTable::appendToEdits(
    QByteArrayView line, const quint32 *ends, quint32 cellCount)
{
    const RowSlice row = nextEditedRow(cellCount);
    m_edits.bytes.append(line);
    m_edits.ends.insert(m_edits.ends.end(), ends, ends + cellCount);
    m_editsInUse += editFootprint(row);
    return row;
}

qsizetype CellTable::editFootprint(const RowSlice &row) const
{
    if (!row.edited)
        return 0;
    return lineOf(row).size() + qsizetype(row.cellCount * sizeof(quint32));
}

void CellTable::compactEditsIfMostlyDead()
{
    const qsizetype held = m_edits.bytes.size() + qsizetype(m_edits.ends.size() * sizeof(quint32));
    if (m_compactionHeld || held < CompactFrom || held < 2 * m_editsInUse)
        return;
    // Compacting only saves memory: without the memory for a fresh pool the
    // old one stays. Once it is taken, nothing below can fail.
    EditPool fresh;
    try {
        size_t ends = 0;
        for (const RowSlice &row : m_rows)
            ends += row.edited ? row.cellCount : 0;
        fresh.bytes.reserve(m_editsInUse);
        fresh.ends.reserve(ends);
    } catch (const std::bad_alloc &) {
        return;
    }
    // A row shared by a duplicate is copied once for each row that has it.
    const EditPool old = std::exchange(m_edits, std::move(fresh));
    m_editsInUse = 0;
    for (RowSlice &row : m_rows) {
        if (!row.edited)
            continue;
        const quint32 *ends = old.ends.data() + row.firstEnd;
        const quint32 size = row.cellCount == 0 ? 0 : ends[row.cellCount - 1];
        row = appendToEdits(
            QByteArrayView(old.bytes.constData() + row.start, size), ends, row.cellCount);
    }
}

void CellTable::setCell(int column, int row, QByteArrayView text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return;
    RowSlice &slice = m_rows[size_t(row)];
    const quint32 cells = std::max(slice.cellCount, quint32(column) + 1);

    // The row is written out again at the end of the edit pool; its old
    // cells may be shared with a duplicate, so they are never changed. The
    // new text and the row's other cells may lie in the pool, so it gets
    // room for the row first: the appends below then never move it. The
    // row needs at most its old line, the new text and a comma per cell.
    const qsizetype textInPool = editsOffsetOf(text);
    reserveEdits(lineOf(slice).size() + text.size() + cells, cells);
    if (textInPool >= 0)
        text = QByteArrayView(m_edits.bytes.constData() + textInPool, text.size());

    const RowSlice written = nextEditedRow(cells);
    const auto add = [&](int k, QByteArrayView cell) {
        if (k > 0)
            m_edits.bytes.append(',');
        m_edits.bytes.append(k == column ? text : cell);
        m_edits.ends.push_back(quint32(m_edits.bytes.size() - qsizetype(written.start)));
        return false;
    };
    visitCells(slice, add);
    for (quint32 k = slice.cellCount; k < cells; ++k)
        add(int(k), {});
    forget(slice);
    slice = written;
    m_editsInUse += editFootprint(slice);
    compactEditsIfMostlyDead();
}

void CellTable::rewriteRow(int row, std::span<const CellWrite> writes)
{
    RowSlice &slice = m_rows[size_t(row)];
    const quint32 cells = std::max(slice.cellCount, quint32(writes.back().cell.column) + 1);

    // As in setCell: room first, so that the texts and the row's cells that
    // lie in the edit pool stay where they are while the row is appended.
    qsizetype textBytes = 0;
    for (const CellWrite &write : writes)
        textBytes += write.text.size();
    std::vector<qsizetype> textsInPool(writes.size());
    for (size_t i = 0; i < writes.size(); ++i)
        textsInPool[i] = editsOffsetOf(writes[i].text);
    reserveEdits(lineOf(slice).size() + textBytes + cells, cells);
    const auto textOf = [&](size_t i) {
        return textsInPool[i] < 0
            ? writes[i].text
            : QByteArrayView(m_edits.bytes.constData() + textsInPool[i], writes[i].text.size());
    };

    // Cells that keep their text lie one comma apart in the old line, so a
    // run of them is copied at once.
    const RowSlice written = nextEditedRow(cells);
    const qsizetype start = qsizetype(written.start);
    const char *keptFrom = nullptr;
    const char *keptTo = nullptr;
    const auto copyKept = [&] {
        if (keptFrom)
            m_edits.bytes.append(QByteArrayView(keptFrom, keptTo - keptFrom));
        keptFrom = nullptr;
    };
    size_t next = 0;
    const auto writeNext = [&](int column) {
        copyKept();
        if (column > 0)
            m_edits.bytes.append(',');
        m_edits.bytes.append(textOf(next++));
        m_edits.ends.push_back(quint32(m_edits.bytes.size() - start));
    };
    visitCells(slice, [&](int column, QByteArrayView cell) {
        if (next < writes.size() && writes[next].cell.column == column) {
            writeNext(column);
            return false;
        }
        if (!keptFrom)
            keptFrom = column > 0 ? cell.data() - 1 : cell.data();
        keptTo = cell.data() + cell.size();
        m_edits.ends.push_back(quint32(m_edits.bytes.size() + (keptTo - keptFrom) - start));
        return false;
    });
    copyKept();
    for (quint32 column = slice.cellCount; column < cells; ++column) {
        if (next < writes.size() && writes[next].cell.column == int(column)) {
            writeNext(int(column));
            continue;
        }
        if (column > 0)
            m_edits.bytes.append(',');
        m_edits.ends.push_back(quint32(m_edits.bytes.size() - start));
    }
    forget(slice);
    slice = written;
    m_editsInUse += editFootprint(slice);
}

void CellTable::setCells(int count, const CellWrites &write)
{
    // Each row's handle before the writes, taken once for each run of writes
    // to the row: putting the handles back cannot fail, and the bytes the
    // writes added to the pool are then dropped.
    size_t runs = 0;
    for (int i = 0, last = -1; i < count; ++i) {
        const int row = write(i).cell.row;
        runs += i == 0 || row != last;
        last = row;
    }
    std::vector<std::pair<int, RowSlice>> before;
    before.reserve(runs);
    const qsizetype poolBytes = m_edits.bytes.size();
    const size_t poolEnds = m_edits.ends.size();
    const qsizetype inUse = m_editsInUse;
    m_compactionHeld = true;
    try {
        // Each run of writes to a row rewrites the row once, its cells by
        // column, the last write to a cell the one it keeps.
        std::vector<CellWrite> run;
        for (int i = 0; i < count;) {
            const int row = write(i).cell.row;
            run.clear();
            for (; i < count && write(i).cell.row == row; ++i) {
                const CellWrite cell = write(i);
                if (cell.cell.column >= 0 && cell.cell.column < m_columns)
                    run.push_back(cell);
            }
            if (row < 0 || row >= rowCount() || run.empty())
                continue;
            std::stable_sort(run.begin(), run.end(), [](const CellWrite &a, const CellWrite &b) {
                return a.cell.column < b.cell.column;
            });
            const auto lastOfEach
                = std::unique(run.rbegin(), run.rend(), [](const CellWrite &a, const CellWrite &b) {
                      return a.cell.column == b.cell.column;
                  });
            run.erase(run.begin(), lastOfEach.base());
            before.emplace_back(row, m_rows[size_t(row)]);
            rewriteRow(row, run);
        }
    } catch (...) {
        for (auto kept = before.rbegin(); kept != before.rend(); ++kept)
            m_rows[size_t(kept->first)] = kept->second;
        if (m_edits.bytes.size() != poolBytes)
            m_edits.bytes.truncate(poolBytes);
        m_edits.ends.resize(poolEnds);
        m_editsInUse = inUse;
        m_compactionHeld = false;
        throw;
    }
    m_compactionHeld = false;
    compactEditsIfMostlyDead();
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
    for (size_t row = size_t(rows); row < m_rows.size(); ++row)
        forget(m_rows[row]);
    m_rows.resize(size_t(rows));
}

void CellTable::keepFirstCells(RowSlice &row, quint32 cells)
{
    if (row.cellCount <= cells)
        return;
    forget(row);
    if (cells == 0) {
        row = RowSlice();
        return;
    }
    if (!row.edited) {
        // The line ends where its last kept cell does.
        const QByteArrayView last = cellOf(row, int(cells) - 1);
        row.size = quint32(last.data() + last.size() - (m_loaded.constData() + row.start));
    }
    row.cellCount = cells;
    m_editsInUse += editFootprint(row);
}

void CellTable::setColumnCount(int columns)
{
    m_columns = std::max(columns, 0);
    // Cells beyond the new last column are gone for good, also when the
    // table widens again later.
    for (RowSlice &row : m_rows)
        keepFirstCells(row, quint32(m_columns));
}

void CellTable::makeRoomForRow(const RowCells &cells)
{
    if (!cells.ends.empty())
        reserveEdits(cells.bytes.size(), quint32(cells.ends.size()));
    // Doubling, as a growing vector does, so a run of insertions stays linear.
    if (m_rows.size() == m_rows.capacity())
        m_rows.reserve(std::max(m_rows.size() + 1, 2 * m_rows.capacity()));
}

void CellTable::insertRow(int at, const RowCells &cells)
{
    makeRoomForRow(cells);
    RowSlice row;
    if (!cells.ends.empty()) {
        const auto kept = quint32(std::min(cells.ends.size(), size_t(m_columns)));
        row = appendToEdits(cells.bytes, cells.ends.data(), quint32(cells.ends.size()));
        keepFirstCells(row, kept);
    }
    m_rows.insert(m_rows.begin() + insertionIndex(at), row);
    compactEditsIfMostlyDead();
}

CellTable::RowCells CellTable::rowCells(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const RowSlice &slice = m_rows[size_t(row)];
    RowCells cells;
    const QByteArrayView line = lineOf(slice);
    cells.bytes = line.toByteArray();
    cells.ends.reserve(slice.cellCount);
    visitCells(slice, [&](int, QByteArrayView cell) {
        cells.ends.push_back(quint32(cell.data() + cell.size() - line.data()));
        return false;
    });
    return cells;
}

void CellTable::removeRow(int at)
{
    if (at < 0 || at >= rowCount())
        return;
    if (removalUnfixesHeader(at, at))
        m_fixedRows = 0;
    forget(m_rows[size_t(at)]);
    m_rows.erase(m_rows.begin() + at);
}

void CellTable::appendCopyOfRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows.push_back(m_rows[size_t(row)]);
    m_editsInUse += editFootprint(m_rows.back());
}

void CellTable::reorderRows(int first, std::span<const quint32> order, Reorder direction)
{
    if (first < 0 || size_t(first) + order.size() > m_rows.size())
        return;
    // Each cycle of the permutation is walked once, carrying one handle, so
    // the rows need no second array: one bit a row says what has moved.
    RowSlice *rows = m_rows.data() + first;
    std::vector<bool> moved(order.size());
    for (size_t start = 0; start < order.size(); ++start) {
        if (moved[start])
            continue;
        RowSlice carried = rows[start];
        size_t at = start;
        if (direction == Reorder::Forward) {
            for (size_t from = order[at]; from != start; at = from, from = order[at]) {
                moved[at] = true;
                rows[at] = rows[from];
            }
            moved[at] = true;
            rows[at] = carried;
        } else {
            do {
                moved[at] = true;
                at = order[at];
                std::swap(carried, rows[at]);
            } while (at != start);
        }
    }
}

} // namespace tabwick
