#pragma once

#include "cellposition.h"
#include "csvblock.h"
#include "textcodec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tabwick {

// What ends each line of the document's file: a line feed, or a carriage
// return and a line feed, as files made on Windows have.
enum class LineEnd : quint8 { LineFeed, CarriageReturnLineFeed };

// The document's cells. A row read from a file is only where its line lies
// in the loaded bytes: it is split into cells when they are asked for, one
// short scan of bytes that are read anyway. A row written since lives in the
// edit pool with the end of each cell, as its cells may hold commas and
// quotes of their own. Rows are small handles, so they are moved, copied and
// dropped without touching cell bytes, and a loaded file stays one buffer.
class CellTable
{
public:
    struct RowSlice
    {
        quint64 start : 62 = 0; // where the row's bytes begin in its pool
        quint64 quoted : 1 = 0; // a loaded line that begins inside quotes
        quint64 edited : 1 = 0; // the row lives in the edit pool
        union {
            quint32 size = 0; // loaded: the line's bytes, without its line feed
            quint32 firstEnd; // edited: where its cell ends begin in the edit pool
        };
        quint32 cellCount = 0;
    };

    // A row's cells taken out of the table: the cells joined by commas and
    // where each one ends, so the row goes back in with one append.
    struct RowCells
    {
        QByteArray bytes;
        std::vector<quint32> ends;
    };

    // A column's cells taken out of the table, one for each row from row 0
    // on: the cells one after the other and where each ends. Rows past the
    // last end have an empty cell.
    struct ColumnCells
    {
        QByteArray bytes;
        std::vector<quint32> ends;

        QByteArrayView cell(int row) const
        {
            if (row < 0 || size_t(row) >= ends.size())
                return {};
            const quint32 begin = row == 0 ? 0 : ends[size_t(row) - 1];
            return QByteArrayView(bytes.constData() + begin, ends[size_t(row)] - begin);
        }
    };

    // Several rows' cells taken out of the table: their lines one after the
    // other, and for each row its cell count followed by where each of its
    // cells ends in its own line.
    struct RowBlock
    {
        QByteArray bytes;
        std::vector<quint32> layout;
        int rowCount = 0;

        void add(QByteArrayView line, std::span<const quint32> ends);
    };

    CellTable() = default;
    CellTable(int columns, int rows);

    // A table over the lines of a file, as the reader found them: the line
    // of each slice has cellCount cells, never more than `columns`.
    static CellTable fromLines(QByteArray bytes, std::vector<RowSlice> lines, int columns);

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
    // The first unit's row: below the field names and their descriptions
    // when row 0 is the fixed header row, else row 0.
    int firstUnitRow() const { return m_fixedRows > 0 ? std::min(2, rowCount()) : 0; }
    // Where insertRow(at) puts the row: below the fixed rows, at most at the end.
    int insertionIndex(int at) const { return std::clamp(at, m_fixedRows, rowCount()); }

    // How the cells are shown as text. Chosen when a file is read and kept
    // through every edit: the bytes never change to suit it.
    TextEncoding encoding() const { return m_encoding; }
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }
    // How the lines are ended when the table is saved; chosen and kept as
    // the encoding is.
    LineEnd lineEnd() const { return m_lineEnd; }
    void setLineEnd(LineEnd lineEnd) { m_lineEnd = lineEnd; }

    // Valid until the table next changes. A cell never set is empty.
    QByteArrayView cell(int column, int row) const;
    // Each change of the table either is made whole or, when it fails for
    // want of memory, leaves the table as it was.
    void setCell(int column, int row, QByteArrayView text);
    // The write number i of `count` that setCells() makes.
    struct CellWrite
    {
        CellPosition cell;
        QByteArrayView text;
    };
    using CellWrites = std::function<CellWrite(int i)>;
    // Writes several cells as one change: all of them, or none.
    void setCells(int count, const CellWrites &write);
    bool isRowEmpty(int row) const;

    // The cells of a row that hold bytes, in order; later cells are empty.
    int storedCellCount(int row) const { return int(m_rows[size_t(row)].cellCount); }
    // The stored cells of a row joined by commas, as they are written out.
    QByteArrayView line(int row) const;

    // The lines of the rows [first, last) as one run of bytes, line feeds
    // between them, when they are loaded lines that follow each other in the
    // file; a null view otherwise. Every cell of those rows lies inside it.
    QByteArrayView loadedRun(int first, int last) const;

    // The first column in [from, to) of `row` whose stored cell `match`
    // accepts, or -1. Cells past the stored ones are empty and not offered.
    template <typename Match> int findInRow(int row, int from, int to, Match match) const;

    void setRowCount(int rows);
    void setColumnCount(int columns);
    void insertRow(int at, const RowCells &cells);
    // Takes the memory that inserting or appending a row with these cells
    // needs, so that the insertion itself cannot fail.
    void makeRoomForRow(const RowCells &cells);
    RowCells rowCells(int row) const;
    void removeRow(int at);
    void appendCopyOfRow(int row);

    // The rows [first, first + count), and the same taken out or put back
    // in one pass over the row handles, whatever the count.
    RowBlock rowBlock(int first, int count) const;
    void removeRows(int first, int count);
    // Puts the block's rows in at insertionIndex(at); all or none of them.
    void insertRows(int at, const RowBlock &rows);
    // Takes the memory insertRows() needs, so that it cannot fail then.
    void makeRoomForRows(const RowBlock &rows);
    // Copies of the rows [first, first + count) at the end, sharing their bytes.
    void appendCopiesOfRows(int first, int count);

    // A new column at `at` (0 to columnCount()) with the given cells, and
    // the column at `at` taken out: each row whose stored cells it touches is
    // written anew once, in one pass into a fresh edit pool; all rows or none.
    void insertColumn(int at, const ColumnCells &cells);
    void removeColumn(int at);
    // A column that insertColumns() puts in: where it goes, counted with the
    // columns put in before it, and its cells.
    struct PlacedColumn
    {
        int column;
        ColumnCells cells;
    };
    // Several columns in one pass, as one after another in the order given,
    // which is that of their places (each at most the column count by then),
    // would leave the table; and several taken out, their places ascending
    // and inside the table.
    void insertColumns(std::span<const PlacedColumn> columns);
    void removeColumns(std::span<const int> columns);
    // The cells of the column at `at`, empty ones at the end left out.
    ColumnCells columnCells(int at) const;

    // Reorders the rows from `first` on by a permutation of their offsets:
    // Forward makes row first + i the one that was at first + order[i], Back
    // undoes that. Only the row handles move.
    enum class Reorder { Forward, Back };
    void reorderRows(int first, std::span<const quint32> order, Reorder direction);

private:
    // Rows written since the file was read: their bytes one after the other,
    // and the end of each cell counted from the start of its row.
    struct EditPool
    {
        QByteArray bytes;
        std::vector<quint32> ends;
    };

    // Calls visit(column, cell) for the stored cells of a row in order, until
    // it returns true; returns that column, or -1.
    template <typename Visit> int visitCells(const RowSlice &row, Visit visit) const;
    // The same for a row whose edited bytes lie in `edits`.
    template <typename Visit>
    int visitCellsIn(const EditPool &edits, const RowSlice &row, Visit visit) const;
    QByteArrayView lineOf(const RowSlice &row) const { return lineIn(m_edits, row); }
    QByteArrayView lineIn(const EditPool &edits, const RowSlice &row) const;
    // The stored cell at `column` of a row; column < row.cellCount.
    QByteArrayView cellOf(const RowSlice &row, int column) const;
    // The slice of a row about to be appended to the edit pool.
    RowSlice nextEditedRow(quint32 cellCount) const;
    // Where text lies in the edit pool, or -1 when it lies elsewhere.
    qsizetype editsOffsetOf(QByteArrayView text) const;
    // Room in the edit pool for a row of `bytes` and `cellCount` cells.
    void reserveEdits(qsizetype bytes, size_t cellCount);
    RowSlice appendToEdits(QByteArrayView line, const quint32 *ends, quint32 cellCount);
    // What a row holds of the edit pool; the pool compacts once it holds
    // mostly bytes no row refers to any more.
    qsizetype editFootprint(const RowSlice &row) const;
    void forget(const RowSlice &row) { m_editsInUse -= editFootprint(row); }
    void compactEditsIfMostlyDead();
    // The pool the last rebuild or rewrite left behind, empty, with room for
    // `bytes` and `ends`: a step and its undo take turns with two pools,
    // since writing over old memory costs less than fresh memory.
    EditPool takeSparePool(qsizetype bytes, size_t ends);
    // setCells() for writes in table order to many rows: the edit pool is
    // built anew with every row it keeps, in one pass.
    void rebuildWithCells(int count, const CellWrites &write, size_t longestRun);
    // setCells() for other writes: each appends its row to the edit pool.
    void setCellsOneByOne(int count, const CellWrites &write, size_t runs);
    void keepFirstCells(RowSlice &row, quint32 cells);
    class RowWriter;
    // Where each cell of a row whose edited bytes lie in `from` ends: in the
    // pool, or for a loaded row read into `loadedEnds`.
    std::span<const quint32> cellEndsIn(
        const EditPool &from, const RowSlice &row, std::vector<quint32> &loadedEnds) const;
    // The stored cells of row `rowIndex` once `columns` are in.
    static quint32 storedAfterInsert(
        const RowSlice &row, int rowIndex, std::span<const PlacedColumn> columns);
    // The row, whose edited bytes lie in `from`, written anew at the end of
    // the edit pool with the cells of `columns` put in, or without its cells
    // at `columns`; the pool has room for it.
    RowSlice withCellsInserted(const EditPool &from, const RowSlice &row, int rowIndex,
        std::span<const PlacedColumn> columns, std::vector<quint32> &loadedEnds);
    RowSlice withCellsRemoved(const EditPool &from, const RowSlice &row,
        std::span<const int> columns, std::vector<quint32> &loadedEnds);
    // Writes every row that `changes(slice, row)` picks anew, through
    // `write(old pool, slice, row)`, into a fresh edit pool that holds
    // `bytes` and `ends` for them; other edited rows are copied over as they
    // are. One pass, and the old pool's dead bytes stay behind. All or none:
    // the fresh pool is taken before any row changes.
    template <typename Changes, typename Write>
    void rewriteRows(qsizetype bytes, size_t ends, Changes changes, Write write);
    // Writes a row's cells, sorted by column, each once, in one new version of the row.
    void rewriteRow(int row, std::span<const CellWrite> writes);

    QByteArray m_loaded;
    EditPool m_edits;
    // The pool a rebuild or rewrite left behind, its memory kept for the next one.
    EditPool m_sparePool;
    qsizetype m_editsInUse = 0;
    std::vector<RowSlice> m_rows;
    int m_columns = 0;
    int m_fixedRows = 0;
    // While several cells are written as one change, the edit pool keeps
    // its place: the rows' old bytes must stay where they are to go back to.
    bool m_compactionHeld = false;

    TextEncoding m_encoding = TextEncoding::Utf8;
    LineEnd m_lineEnd = LineEnd::LineFeed;
};

template <typename Visit> int CellTable::visitCells(const RowSlice &row, Visit visit) const
{
    return visitCellsIn(m_edits, row, visit);
}

template <typename Visit>
int CellTable::visitCellsIn(const EditPool &edits, const RowSlice &row, Visit visit) const
{
    if (row.cellCount == 0)
        return -1;
    if (!row.edited) {
        const char *bytes = m_loaded.constData();
        return forEachCellOfLine(
            bytes + row.start, row.size, row.quoted, bytes + m_loaded.size(), visit);
    }
    const char *line = edits.bytes.constData() + row.start;
    const quint32 *ends = edits.ends.data() + row.firstEnd;
    quint32 begin = 0;
    for (quint32 column = 0; column < row.cellCount; ++column) {
        if (visit(int(column), QByteArrayView(line + begin, ends[column] - begin)))
            return int(column);
        begin = ends[column] + 1;
    }
    return -1;
}

template <typename Match> int CellTable::findInRow(int row, int from, int to, Match match) const
{
    const RowSlice &slice = m_rows[size_t(row)];
    if (from >= std::min(to, int(slice.cellCount)))
        return -1;
    int found = -1;
    visitCells(slice, [&](int column, QByteArrayView cell) {
        if (column >= to)
            return true;
        if (column >= from && match(cell)) {
            found = column;
            return true;
        }
        return false;
    });
    return found;
}

} // namespace tabwick
