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
    QByteArrayView lineOf(const RowSlice &row) const;
    // The stored cell at `column` of a row; column < row.cellCount.
    QByteArrayView cellOf(const RowSlice &row, int column) const;
    // The slice of a row about to be appended to the edit pool.
    RowSlice nextEditedRow(quint32 cellCount) const;
    // Where text lies in the edit pool, or -1 when it lies elsewhere.
    qsizetype editsOffsetOf(QByteArrayView text) const;
    // Room in the edit pool for a row of `bytes` and `cellCount` cells.
    void reserveEdits(qsizetype bytes, quint32 cellCount);
    RowSlice appendToEdits(QByteArrayView line, const quint32 *ends, quint32 cellCount);
    // What a row holds of the edit pool; the pool compacts once it holds
    // mostly bytes no row refers to any more.
    qsizetype editFootprint(const RowSlice &row) const;
    void forget(const RowSlice &row) { m_editsInUse -= editFootprint(row); }
    void compactEditsIfMostlyDead();
    void keepFirstCells(RowSlice &row, quint32 cells);
    // Writes a row's cells, sorted by column, each once, in one new version of the row.
    void rewriteRow(int row, std::span<const CellWrite> writes);

    QByteArray m_loaded;
    EditPool m_edits;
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
    if (row.cellCount == 0)
        return -1;
    if (!row.edited) {
        const char *bytes = m_loaded.constData();
        return forEachCellOfLine(
            bytes + row.start, row.size, row.quoted, bytes + m_loaded.size(), visit);
    }
    const char *line = m_edits.bytes.constData() + row.start;
    const quint32 *ends = m_edits.ends.data() + row.firstEnd;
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
