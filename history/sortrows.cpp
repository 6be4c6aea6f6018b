#include "sortrows.h"

#include "caseless.h"
#include "cellnumber.h"
#include "tablecommand.h"
#include "tableeditor.h"
#include "tablehistory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace tabwick {

namespace {

constexpr qsizetype LongestShownFieldName = 32;

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const int common = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    if (common != 0)
        return common;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// One row's key, 16 bytes: the keys lie side by side and hold a text's
// first bytes, so most comparisons read no cell at all.
struct SortKey
{
    union {
        double number;
        quint64 prefix; // the first 8 bytes, the first one highest, 0 after the end
    };
    quint32 size; // 0 for an empty cell
    quint32 offset;
};

quint64 prefixOf(QByteArrayView cell)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < cell.size() ? uchar(cell[i]) : 0u);
    return prefix;
}
static_assert(sizeof(SortKey) == 16);

struct FreeKeys
{
    void operator()(SortKey *keys) const { std::free(keys); }
};
using SortKeys = std::unique_ptr<SortKey[], FreeKeys>;

// Sorts the keys by `compare`, which puts empty cells last, and leaves the
// offsets in order at the start of their block, shrunk to fit. Ties go by
// offset, which makes an in-place sort stable: a stable sort would take a
// buffer of its own.
template <typename Compare> RowOrder orderOf(SortKeys keys, size_t rows, Compare compare)
{
    std::sort(keys.get(), keys.get() + rows, [&](const SortKey &a, const SortKey &b) {
        if (a.size == 0 || b.size == 0) {
            if ((a.size == 0) != (b.size == 0))
                return b.size == 0;
        } else if (const int c = compare(a, b); c != 0) {
            return c < 0;
        }
        return a.offset < b.offset;
    });
    // Offset i goes where key i began or earlier, over keys already read.
    auto *offsets = reinterpret_cast<quint32 *>(keys.get());
    for (size_t i = 0; i < rows; ++i)
        offsets[i] = keys[i].offset;
    auto *shrunk = static_cast<quint32 *>(
        std::realloc(keys.get(), std::max(rows, size_t(1)) * sizeof(quint32)));
    if (shrunk)
        keys.release();
    return RowOrder(shrunk ? shrunk : reinterpret_cast<quint32 *>(keys.release()), rows);
}

// The rows move as their handles; the step keeps only the permutation, 4
// bytes a row, and finds the current cell's row in it.
class SortRowsCommand final : public TableCommand
{
public:
    SortRowsCommand(TableHistory &history, int column, RowOrder order, CellPosition current)
        : TableCommand(history, stepName(sortFieldName(history.editor().table(), column)))
        , m_column(column)
        , m_first(firstSortedRow(editor().table()))
        , m_order(std::move(order))
        , m_current(current)
    {
    }
    TableCommand *takeOver() override { return new SortRowsCommand(std::move(*this)); }
    TableStep nextStep(bool forward) const override
    {
        if (forward)
            return reorderStep(m_order, m_current.row);
        return reorderStep(m_order.inverse(), sorted().row);
    }

protected:
    CellPosition forward() override
    {
        editor().reorderRows(m_first, m_order.offsets(), CellTable::Reorder::Forward);
        const CellPosition moved = sorted();
        editor().moveCurrentCell(moved);
        return moved;
    }

    CellPosition backward() override
    {
        editor().reorderRows(m_first, m_order.offsets(), CellTable::Reorder::Back);
        return m_current;
    }

    qsizetype heldBytes() const override { return qsizetype(m_order.offsets().size_bytes()); }

private:
    // The part after the line break names the step in menus, where '&' would
    // mark a mnemonic.
    static QString stepName(const QString &field)
    {
        return QStringLiteral("Sort by ") + field + QLatin1Char('\n') + QStringLiteral("Sort by ")
            + QString(field).replace(QLatin1Char('&'), QStringLiteral("&&"));
    }

    // The current cell once the rows are sorted: on the row it was on.
    CellPosition sorted() const
    {
        CellPosition moved = m_current;
        if (m_current.row >= m_first) {
            const std::span<const quint32> order = m_order.offsets();
            const auto at = std::find(order.begin(), order.end(), quint32(m_current.row - m_first));
            moved.row = m_first + int(at - order.begin());
        }
        return moved;
    }

    // A replay keeps the current cell on the sorted column.
    TableStep reorderStep(const RowOrder &order, int currentRow) const
    {
        const std::span<const quint32> offsets = order.offsets();
        return { TableStep::Kind::Reorder, m_column, currentRow, 0, {},
            { offsets.begin(), offsets.end() }, {} };
    }

    int m_column;
    int m_first;
    RowOrder m_order;
    CellPosition m_current;
};

} // namespace

QString sortFieldName(const CellTable &table, int column)
{
    QString name = previewText(table.cell(column, 0), table.encoding());
    if (name.size() <= LongestShownFieldName)
        return name;
    qsizetype kept = LongestShownFieldName - 1;
    if (name.at(kept - 1).isHighSurrogate())
        --kept;
    name.truncate(kept);
    return name + QChar(0x2026);
}

int firstSortedRow(const CellTable &table)
{
    return table.firstUnitRow();
}

RowOrder RowOrder::copyOf(std::span<const quint32> offsets)
{
    auto *block = static_cast<quint32 *>(std::malloc(std::max(offsets.size_bytes(), size_t(1))));
    if (!block)
        throw std::bad_alloc();
    std::copy(offsets.begin(), offsets.end(), block);
    return RowOrder(block, offsets.size());
}

bool RowOrder::isPermutation(std::span<const quint32> offsets)
{
    std::vector<bool> seen(offsets.size());
    for (const quint32 offset : offsets) {
        if (offset >= offsets.size() || seen[offset])
            return false;
        seen[offset] = true;
    }
    return true;
}

RowOrder RowOrder::inverse() const
{
    RowOrder back = copyOf(offsets());
    for (size_t i = 0; i < m_size; ++i)
        back.m_offsets[m_offsets[i]] = quint32(i);
    return back;
}

bool RowOrder::isIdentity() const
{
    for (size_t i = 0; i < m_size; ++i) {
        if (m_offsets[i] != i)
            return false;
    }
    return true;
}

RowOrder sortedOrder(const CellTable &table, int column, SortOrder order)
{
    const int first = firstSortedRow(table);
    const auto rows = size_t(table.rowCount() - first);
    const int direction = order == SortOrder::Ascending ? 1 : -1;
    const auto cellAt = [&](size_t offset) { return table.cell(column, first + int(offset)); };
    SortKeys keys(static_cast<SortKey *>(std::malloc(std::max(rows, size_t(1)) * sizeof(SortKey))));
    if (!keys)
        throw std::bad_alloc();

    bool allNumbers = true;
    for (size_t offset = 0; offset < rows && allNumbers; ++offset) {
        const QByteArrayView cell = cellAt(offset);
        const std::optional<double> number = cell.isEmpty() ? 0.0 : numberIn(cell);
        allNumbers = number.has_value();
        keys[offset]
            = { { .number = number.value_or(0) }, quint32(!cell.isEmpty()), quint32(offset) };
    }
    if (allNumbers) {
        return orderOf(std::move(keys), rows, [&](const SortKey &a, const SortKey &b) {
            return a.number == b.number ? 0 : (a.number < b.number ? -direction : direction);
        });
    }

    for (size_t offset = 0; offset < rows; ++offset) {
        const QByteArrayView cell = cellAt(offset);
        keys[offset] = { { .prefix = prefixOf(cell) }, quint32(cell.size()), quint32(offset) };
    }
    const auto threeWay = [](auto x, auto y) { return x == y ? 0 : (x < y ? -1 : 1); };
    return orderOf(std::move(keys), rows, [&](const SortKey &a, const SortKey &b) {
        if (const int caseless = threeWay(foldAsciiEight(a.prefix), foldAsciiEight(b.prefix)))
            return direction * caseless;
        if (a.size <= 8 && b.size <= 8) {
            // Both cells lie whole in their prefixes.
            const int c
                = a.size != b.size ? threeWay(a.size, b.size) : threeWay(a.prefix, b.prefix);
            return direction * c;
        }
        const QByteArrayView x = cellAt(a.offset);
        const QByteArrayView y = cellAt(b.offset);
        const int caseless = compareIgnoringCase(x, y);
        return direction * (caseless != 0 ? caseless : compareBytes(x, y));
    });
}

void sortRows(
    TableHistory &history, int column, SortOrder order, std::optional<CellPosition> current)
{
    const CellTable &table = history.editor().table();
    if (!current || column < 0 || column >= table.columnCount())
        return;
    RowOrder sorted = sortedOrder(table, column, order);
    if (sorted.isIdentity())
        return;
    reorderRows(history, column, std::move(sorted), *current);
}

void reorderRows(TableHistory &history, int column, RowOrder order, CellPosition current)
{
    history.push(new SortRowsCommand(history, column, std::move(order), current));
}

} // namespace tabwick
