#include "celltable.h"

#include <algorithm>
#include <cstring>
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

QByteArrayView CellTable::lineIn(const EditPool &edits, const RowSlice &row) const
{
    if (!row.edited)
        return QByteArrayView(m_loaded.constData() + row.start, row.size);
    const quint32 size = row.cellCount == 0 ? 0 : edits.ends[row.firstEnd + row.cellCount - 1];
    return QByteArrayView(edits.bytes.constData() + row.start, size);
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

void CellTable::reserveEdits(qsizetype bytes, size_t cellCount)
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
        // Room for as much again, as doubling would leave: a change that
        // writes the same rows anew then appends without moving the pool.
        fresh.bytes.reserve(2 * m_editsInUse);
        fresh.ends.reserve(2 * ends);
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
    const QByteArrayView line = lineOf(slice);

    // The cells lie one comma apart: the bytes before the cell and after it
    // go over whole, and the ends from the cell on move by its new length.
    const RowSlice written = nextEditedRow(cells);
    QByteArrayView old;
    qsizetype shift = 0;
    visitCells(slice, [&](int k, QByteArrayView cell) {
        if (k == column) {
            old = cell;
            shift = text.size() - cell.size();
        }
        m_edits.ends.push_back(quint32(cell.data() + cell.size() - line.data() + shift));
        return false;
    });
    if (quint32(column) < slice.cellCount) {
        const qsizetype before = old.data() - line.data();
        m_edits.bytes.append(line.first(before));
        m_edits.bytes.append(text);
        m_edits.bytes.append(line.sliced(before + old.size()));
    } else {
        m_edits.bytes.append(line);
        for (quint32 k = slice.cellCount; k < cells; ++k) {
            if (k > 0)
                m_edits.bytes.append(',');
            if (k == quint32(column))
                m_edits.bytes.append(text);
            m_edits.ends.push_back(quint32(m_edits.bytes.size() - qsizetype(written.start)));
        }
    }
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
    // The runs of writes to one row; a change that writes rows in table order
    // and at least half of them builds the edit pool anew in one pass.
    size_t runs = 0;
    size_t longestRun = 0;
    bool inRowOrder = true;
    for (int i = 0, last = -1, run = 0; i < count; ++i) {
        const int row = write(i).cell.row;
        inRowOrder = inRowOrder && (i == 0 || row >= last);
        run = i == 0 || row != last ? 1 : run + 1;
        runs += run == 1;
        longestRun = std::max(longestRun, size_t(run));
        last = row;
    }
    if (inRowOrder && runs > 0 && 2 * runs >= m_rows.size())
        rebuildWithCells(count, write, longestRun);
    else
        setCellsOneByOne(count, write, runs);
}

CellTable::EditPool CellTable::takeSparePool(qsizetype bytes, size_t ends)
{
    EditPool pool = std::exchange(m_sparePool, {});
    // Too small, or shared with a copy of the table: let it go before new
    // memory is taken, so the two are never held at once.
    if (pool.bytes.capacity() < bytes || !pool.bytes.isDetached())
        pool.bytes = QByteArray();
    pool.bytes.resize(0);
    pool.bytes.reserve(bytes);
    pool.ends.clear();
    if (pool.ends.capacity() < ends)
        pool.ends = {};
    pool.ends.reserve(ends);
    return pool;
}

void CellTable::rebuildWithCells(int count, const CellWrites &write, size_t longestRun)
{
    // Room for every row the pool will hold: the edited rows, and the loaded
    // rows written, each with at most its text and a comma more per write,
    // and a comma for every empty cell a write past a row's cells adds.
    // Everything is built beside the table, which takes it only at the end:
    // a failure on the way leaves the table as it was.
    qsizetype bytes = 0;
    size_t ends = 0;
    for (const RowSlice &row : m_rows) {
        if (row.edited) {
            bytes += lineOf(row).size();
            ends += row.cellCount;
        }
    }
    for (int i = 0, last = -1; i < count; ++i) {
        const CellWrite cell = write(i);
        const int row = cell.cell.row;
        if (row < 0 || row >= rowCount() || cell.cell.column < 0 || cell.cell.column >= m_columns)
            continue;
        const RowSlice &slice = m_rows[size_t(row)];
        if (row != last && !slice.edited) {
            bytes += slice.size;
            ends += slice.cellCount;
        }
        const qsizetype added
            = std::max<qsizetype>(qsizetype(cell.cell.column) + 1 - qsizetype(slice.cellCount), 0);
        bytes += cell.text.size() + 1 + added;
        ends += 1 + size_t(added);
        last = row;
    }
    EditPool fresh = takeSparePool(bytes, ends);
    fresh.bytes.resize(bytes);
    std::vector<RowSlice> rows = m_rows;
    std::vector<CellWrite> rowWrites;
    rowWrites.reserve(longestRun);
    std::vector<quint32> loadedEnds;
    loadedEnds.reserve(size_t(m_columns));

    char *out = fresh.bytes.data();
    const char *const outStart = out;
    const auto copy = [&out](QByteArrayView text) {
        if (!text.isEmpty())
            std::memcpy(out, text.data(), size_t(text.size()));
        out += text.size();
    };
    // The ends [from, to) of a row's old cells, moved by `shift`.
    const auto carryEnds = [&fresh](const quint32 *from, const quint32 *to, qsizetype shift) {
        const size_t at = fresh.ends.size();
        fresh.ends.insert(fresh.ends.end(), from, to);
        for (size_t k = at; k < fresh.ends.size(); ++k)
            fresh.ends[k] += quint32(shift);
    };
    int next = 0;
    for (size_t at = 0; at < rows.size(); ++at) {
        const RowSlice old = m_rows[at];
        rowWrites.clear();
        for (; next < count; ++next) {
            const CellWrite cell = write(next);
            if (cell.cell.row > int(at))
                break;
            if (cell.cell.row == int(at) && cell.cell.column >= 0 && cell.cell.column < m_columns)
                rowWrites.push_back(cell);
        }
        if (rowWrites.empty() && !old.edited)
            continue;
        RowSlice &written = rows[at];
        written = RowSlice();
        written.start = quint64(out - outStart);
        written.firstEnd = quint32(fresh.ends.size());
        written.edited = 1;
        const QByteArrayView line = lineOf(old);
        // A loaded row's ends are not in the edit pool, which may be empty.
        const quint32 *oldEnds = old.edited ? m_edits.ends.data() + old.firstEnd : nullptr;
        if (!old.edited) {
            loadedEnds.clear();
            visitCells(old, [&](int, QByteArrayView cell) {
                loadedEnds.push_back(quint32(cell.data() + cell.size() - line.data()));
                return false;
            });
            oldEnds = loadedEnds.data();
        }
        written.cellCount = old.cellCount;
        if (rowWrites.empty()) {
            copy(line);
            carryEnds(oldEnds, oldEnds + old.cellCount, 0);
            continue;
        }
        const auto byColumn
            = [](const CellWrite &a, const CellWrite &b) { return a.cell.column < b.cell.column; };
        if (!std::is_sorted(rowWrites.begin(), rowWrites.end(), byColumn))
            std::stable_sort(rowWrites.begin(), rowWrites.end(), byColumn);
        written.cellCount = std::max(old.cellCount, quint32(rowWrites.back().cell.column) + 1);
        // The bytes between written cells go over whole; the ends move by
        // what the written cells before them grew or shrank. Of two writes
        // to one cell the later wins, as one by one.
        const char *rowStart = out;
        qsizetype copiedTo = 0;
        qsizetype shift = 0;
        quint32 carriedTo = 0; // the old cells before it have their ends
        for (size_t w = 0; w < rowWrites.size(); ++w) {
            const auto column = quint32(rowWrites[w].cell.column);
            if (w + 1 < rowWrites.size() && quint32(rowWrites[w + 1].cell.column) == column)
                continue;
            const QByteArrayView text = rowWrites[w].text;
            if (column < old.cellCount) {
                const qsizetype begin = column == 0 ? 0 : oldEnds[column - 1] + 1;
                copy(line.sliced(copiedTo, begin - copiedTo));
                copy(text);
                copiedTo = oldEnds[column];
                carryEnds(oldEnds + carriedTo, oldEnds + column, shift);
                shift += text.size() - (oldEnds[column] - begin);
                fresh.ends.push_back(quint32(oldEnds[column] + shift));
                carriedTo = column + 1;
                continue;
            }
            if (carriedTo <= old.cellCount) {
                carryEnds(oldEnds + carriedTo, oldEnds + old.cellCount, shift);
                copy(line.sliced(copiedTo));
                carriedTo = old.cellCount;
            }
            // Empty cells up to the written one, beyond the stored cells.
            for (; carriedTo <= column; ++carriedTo) {
                if (carriedTo > 0)
                    *out++ = ',';
                if (carriedTo == column)
                    copy(text);
                fresh.ends.push_back(quint32(out - rowStart));
            }
        }
        if (carriedTo < old.cellCount || (carriedTo == old.cellCount && copiedTo < line.size())) {
            carryEnds(oldEnds + carriedTo, oldEnds + old.cellCount, shift);
            copy(line.sliced(copiedTo));
        }
    }
    fresh.bytes.truncate(out - outStart);
    m_sparePool = std::exchange(m_edits, std::move(fresh));
    m_rows = std::move(rows);
    m_editsInUse = m_edits.bytes.size() + qsizetype(m_edits.ends.size() * sizeof(quint32));
}

void CellTable::setCellsOneByOne(int count, const CellWrites &write, size_t runs)
{
    // Each row's handle before the writes, taken once for each run of writes
    // to the row: putting the handles back cannot fail, and the bytes the
    // writes added to the pool are then dropped.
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

void CellTable::RowBlock::add(QByteArrayView line, std::span<const quint32> ends)
{
    bytes.append(line);
    layout.push_back(quint32(ends.size()));
    layout.insert(layout.end(), ends.begin(), ends.end());
    ++rowCount;
}

CellTable::RowBlock CellTable::rowBlock(int first, int count) const
{
    RowBlock block;
    if (first < 0 || count <= 0 || first + count > rowCount())
        return block;
    qsizetype bytes = 0;
    size_t cells = 0;
    for (int row = first; row < first + count; ++row) {
        bytes += line(row).size();
        cells += 1 + m_rows[size_t(row)].cellCount;
    }
    block.bytes.reserve(bytes);
    block.layout.reserve(cells);
    std::vector<quint32> ends;
    for (int row = first; row < first + count; ++row) {
        const RowSlice &slice = m_rows[size_t(row)];
        const QByteArrayView text = lineOf(slice);
        ends.clear();
        visitCells(slice, [&](int, QByteArrayView cell) {
            ends.push_back(quint32(cell.data() + cell.size() - text.data()));
            return false;
        });
        block.add(text, ends);
    }
    return block;
}

void CellTable::removeRows(int first, int count)
{
    if (first < 0 || count <= 0 || first + count > rowCount())
        return;
    if (removalUnfixesHeader(first, first + count - 1))
        m_fixedRows = 0;
    const auto begin = m_rows.begin() + first;
    for (auto row = begin; row != begin + count; ++row)
        forget(*row);
    m_rows.erase(begin, begin + count);
    compactEditsIfMostlyDead();
}

void CellTable::makeRoomForRows(const RowBlock &rows)
{
    // Every row's bytes are in the block, so one reservation covers them.
    reserveEdits(rows.bytes.size(), rows.layout.size());
    m_rows.reserve(m_rows.size() + size_t(rows.rowCount));
}

void CellTable::insertRows(int at, const RowBlock &rows)
{
    if (rows.rowCount <= 0)
        return;
    makeRoomForRows(rows);
    const auto first
        = m_rows.insert(m_rows.begin() + insertionIndex(at), size_t(rows.rowCount), {});
    qsizetype lineStart = 0;
    size_t cellsAt = 0;
    for (auto slice = first; slice != first + rows.rowCount; ++slice) {
        const quint32 cells = rows.layout[cellsAt];
        const quint32 *ends = rows.layout.data() + cellsAt + 1;
        cellsAt += 1 + cells;
        const quint32 size = cells == 0 ? 0 : ends[cells - 1];
        if (cells > 0) {
            *slice = appendToEdits(
                QByteArrayView(rows.bytes.constData() + lineStart, size), ends, cells);
            keepFirstCells(*slice, quint32(m_columns));
        }
        lineStart += size;
    }
    compactEditsIfMostlyDead();
}

void CellTable::appendCopiesOfRows(int first, int count)
{
    if (first < 0 || count <= 0 || first + count > rowCount())
        return;
    m_rows.reserve(m_rows.size() + size_t(count));
    for (int row = first; row < first + count; ++row) {
        m_rows.push_back(m_rows[size_t(row)]);
        m_editsInUse += editFootprint(m_rows.back());
    }
}

std::span<const quint32> CellTable::cellEndsIn(
    const EditPool &from, const RowSlice &row, std::vector<quint32> &loadedEnds) const
{
    if (row.edited)
        return { from.ends.data() + row.firstEnd, row.cellCount };
    // A loaded row's ends are found by reading it.
    const char *const line = lineIn(from, row).data();
    loadedEnds.clear();
    visitCellsIn(from, row, [&](int, QByteArrayView cell) {
        loadedEnds.push_back(quint32(cell.data() + cell.size() - line));
        return false;
    });
    return loadedEnds;
}

// A row written anew at the end of the edit pool, cell after cell or a
// run of a row's old cells at once.
class CellTable::RowWriter
{
public:
    RowWriter(EditPool &edits, QByteArrayView line, std::span<const quint32> ends)
        : m_edits(edits)
        , m_start(edits.bytes.size())
        , m_line(line)
        , m_ends(ends)
    {
    }

    quint32 written() const { return m_written; }

    void add(QByteArrayView text)
    {
        if (m_written++ > 0)
            m_edits.bytes.append(',');
        m_edits.bytes.append(text);
        m_edits.ends.push_back(quint32(m_edits.bytes.size() - m_start));
    }
    // The old cells [first, last), their ends moved by where they now begin.
    void addOld(quint32 first, quint32 last)
    {
        if (first >= last)
            return;
        if (m_written > 0)
            m_edits.bytes.append(',');
        const quint32 begin = first == 0 ? 0 : m_ends[first - 1] + 1;
        const qsizetype shift = m_edits.bytes.size() - m_start - qsizetype(begin);
        m_edits.bytes.append(m_line.sliced(begin, m_ends[last - 1] - begin));
        for (quint32 cell = first; cell < last; ++cell)
            m_edits.ends.push_back(quint32(m_ends[cell] + shift));
        m_written += last - first;
    }

private:
    EditPool &m_edits;
    const qsizetype m_start;
    const QByteArrayView m_line;
    const std::span<const quint32> m_ends;
    quint32 m_written = 0;
};

quint32 CellTable::storedAfterInsert(
    const RowSlice &row, int rowIndex, std::span<const PlacedColumn> columns)
{
    // As one column after another would leave it: a column inside the
    // stored cells or with a cell of its own for the row is stored.
    quint32 count = row.cellCount;
    for (const PlacedColumn &column : columns) {
        const auto at = quint32(column.column);
        if (at < count)
            ++count;
        else if (!column.cells.cell(rowIndex).isEmpty())
            count = at + 1;
    }
    return count;
}

CellTable::RowSlice CellTable::withCellsInserted(const EditPool &from, const RowSlice &row,
    int rowIndex, std::span<const PlacedColumn> columns, std::vector<quint32> &loadedEnds)
{
    const quint32 count = storedAfterInsert(row, rowIndex, columns);
    const RowSlice written = nextEditedRow(count);
    RowWriter out(m_edits, lineIn(from, row), cellEndsIn(from, row, loadedEnds));
    quint32 oldWritten = 0;
    for (const PlacedColumn &column : columns) {
        const auto at = quint32(column.column);
        if (at >= count)
            break;
        // The old cells before it, then empty ones past them.
        const quint32 upTo = std::min(row.cellCount, oldWritten + (at - out.written()));
        out.addOld(oldWritten, upTo);
        oldWritten = upTo;
        while (out.written() < at)
            out.add({});
        out.add(column.cells.cell(rowIndex));
    }
    out.addOld(oldWritten, row.cellCount);
    m_editsInUse += editFootprint(written);
    return written;
}

CellTable::RowSlice CellTable::withCellsRemoved(const EditPool &from, const RowSlice &row,
    std::span<const int> columns, std::vector<quint32> &loadedEnds)
{
    const auto inside = quint32(std::lower_bound(columns.begin(), columns.end(),
                                    int(row.cellCount)) - columns.begin());
    const quint32 count = row.cellCount - inside;
    // The row's last stored cells go: the row only ends earlier.
    if (inside > 0 && quint32(columns[inside - 1]) - quint32(columns.front()) == inside - 1
        && quint32(columns[inside - 1]) == row.cellCount - 1) {
        if (count == 0)
            return RowSlice();
        if (!row.edited) {
            RowSlice kept = row;
            keepFirstCells(kept, count);
            return kept;
        }
        const quint32 *cellEnds = from.ends.data() + row.firstEnd;
        return appendToEdits(lineIn(from, row).first(cellEnds[count - 1]), cellEnds, count);
    }
    const RowSlice written = nextEditedRow(count);
    RowWriter out(m_edits, lineIn(from, row), cellEndsIn(from, row, loadedEnds));
    quint32 kept = 0;
    for (quint32 i = 0; i < inside; ++i) {
        out.addOld(kept, quint32(columns[i]));
        kept = quint32(columns[i]) + 1;
    }
    out.addOld(kept, row.cellCount);
    m_editsInUse += editFootprint(written);
    return written;
}

template <typename Changes, typename Write>
void CellTable::rewriteRows(qsizetype bytes, size_t ends, Changes changes, Write write)
{
    for (int row = 0; row < rowCount(); ++row) {
        const RowSlice &slice = m_rows[size_t(row)];
        if (slice.edited && !changes(slice, row)) {
            bytes += lineOf(slice).size();
            ends += slice.cellCount;
        }
    }
    // Room to spare, so that putting rows back after this needs no copy of
    // the whole pool.
    EditPool old = std::exchange(m_edits, takeSparePool(bytes + bytes / 8, ends + ends / 8));
    m_editsInUse = 0;
    for (int row = 0; row < rowCount(); ++row) {
        RowSlice &slice = m_rows[size_t(row)];
        if (changes(slice, row)) {
            slice = write(old, slice, row);
        } else if (slice.edited) {
            slice = appendToEdits(
                lineIn(old, slice), old.ends.data() + slice.firstEnd, slice.cellCount);
        }
    }
    m_sparePool = std::move(old);
}

void CellTable::insertColumn(int at, const ColumnCells &cells)
{
    const PlacedColumn column { std::clamp(at, 0, m_columns), cells };
    insertColumns({ &column, 1 });
}

void CellTable::insertColumns(std::span<const PlacedColumn> columns)
{
    if (columns.empty())
        return;
    const auto changes = [&](const RowSlice &slice, int row) {
        return storedAfterInsert(slice, row, columns) != slice.cellCount;
    };
    qsizetype bytes = 0;
    size_t ends = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const RowSlice &slice = m_rows[size_t(row)];
        if (const quint32 written = storedAfterInsert(slice, row, columns);
            written != slice.cellCount) {
            bytes += lineOf(slice).size() + written;
            for (const PlacedColumn &column : columns)
                bytes += column.cells.cell(row).size();
            ends += written;
        }
    }
    std::vector<quint32> loadedEnds;
    loadedEnds.reserve(size_t(m_columns));
    rewriteRows(bytes, ends, changes, [&](const EditPool &old, const RowSlice &slice, int row) {
        return withCellsInserted(old, slice, row, columns, loadedEnds);
    });
    m_columns += int(columns.size());
}

void CellTable::removeColumn(int at)
{
    if (at >= 0 && at < m_columns)
        removeColumns({ &at, 1 });
}

void CellTable::removeColumns(std::span<const int> columns)
{
    if (columns.empty())
        return;
    const auto changes
        = [&](const RowSlice &slice, int) { return quint32(columns.front()) < slice.cellCount; };
    qsizetype bytes = 0;
    size_t ends = 0;
    for (const RowSlice &slice : m_rows) {
        if (changes(slice, 0)) {
            bytes += lineOf(slice).size();
            ends += slice.cellCount;
        }
    }
    std::vector<quint32> loadedEnds;
    loadedEnds.reserve(size_t(m_columns));
    rewriteRows(bytes, ends, changes, [&](const EditPool &old, const RowSlice &slice, int) {
        return withCellsRemoved(old, slice, columns, loadedEnds);
    });
    m_columns -= int(columns.size());
}

CellTable::ColumnCells CellTable::columnCells(int at) const
{
    ColumnCells cells;
    if (at < 0 || at >= m_columns)
        return cells;
    int rows = rowCount();
    while (rows > 0 && cell(at, rows - 1).isEmpty())
        --rows;
    cells.ends.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        cells.bytes.append(cell(at, row));
        cells.ends.push_back(quint32(cells.bytes.size()));
    }
    return cells;
}

} // namespace tabwick
