#pragma once

#include "cellposition.h"

#include <QByteArrayView>
#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

namespace tabwick {

class CellTable;
class TableHistory;

enum class SortOrder { Ascending, Descending };

// The field name of a column as sort commands name it: row 0's text, cut
// short with an ellipsis when long.
QString sortFieldName(const CellTable &table, int column);

// The rows a sort moves start here: below the description row when row 0 is
// the fixed header row, so the field names and descriptions stay on top.
int firstSortedRow(const CellTable &table);

// The new order of rows, as offsets from the first row sorted: new row i is
// old row offsets()[i]. It is built in the block that held the sort keys.
class RowOrder
{
public:
    RowOrder(quint32 *offsets, size_t size)
        : m_offsets(offsets)
        , m_size(size)
    {
    }
    // A copy of `offsets`, which must be a permutation of 0..size-1.
    static RowOrder copyOf(std::span<const quint32> offsets);
    // Whether `offsets` holds each of 0..size-1 once.
    static bool isPermutation(std::span<const quint32> offsets);

    std::span<const quint32> offsets() const { return { m_offsets.get(), m_size }; }
    bool isIdentity() const;
    // The order that puts the rows back.
    RowOrder inverse() const;

private:
    struct Free
    {
        void operator()(quint32 *block) const { std::free(block); }
    };
    std::unique_ptr<quint32[], Free> m_offsets;
    size_t m_size;
};

// The order of the rows from firstSortedRow() on by `column`: by number when
// every non-empty cell of the column reads as one, otherwise by text with
// A-Z read as a-z and then by bytes; empty cells last either way; equal keys
// keep their order. It takes 16 bytes a row while it runs, 4 afterwards.
RowOrder sortedOrder(const CellTable &table, int column, SortOrder order);

// Sorts the rows by `column` as one step of the history, "Sort by FIELD",
// keeping the current cell on its row. A table already in that order gets
// no step.
void sortRows(
    TableHistory &history, int column, SortOrder order, std::optional<CellPosition> current);

// Puts the rows from firstSortedRow() on in `order` as one step "Sort by
// FIELD" of `column`, keeping `current` on its row.
void reorderRows(TableHistory &history, int column, RowOrder order, CellPosition current);

} // namespace tabwick
