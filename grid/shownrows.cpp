#include "shownrows.h"

#include <algorithm>
#include <numeric>

namespace tabwick {

int ShownRows::count() const
{
    if (m_filtered)
        return int(m_rows.size());
    return std::max(m_table.rowCount() - m_table.fixedRows(), 0);
}

int ShownRows::tableRow(int index) const
{
    return m_filtered ? m_rows[size_t(index)] : index + m_table.fixedRows();
}

int ShownRows::indexOf(int row) const
{
    if (row < m_table.fixedRows() || row >= m_table.rowCount())
        return -1;
    if (!m_filtered)
        return row - m_table.fixedRows();
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), row);
    return at != m_rows.end() && *at == row ? int(at - m_rows.begin()) : -1;
}

int ShownRows::shownAbove(int row) const
{
    if (!m_filtered)
        return std::max(row - m_table.fixedRows(), 0);
    return int(std::lower_bound(m_rows.begin(), m_rows.end(), row) - m_rows.begin());
}

int ShownRows::nearestShown(int row) const
{
    const int fixed = m_table.fixedRows();
    const int inside = std::clamp(row, fixed, std::max(m_table.rowCount() - 1, fixed));
    if (count() == 0)
        return inside;
    return tableRow(std::min(shownAbove(inside), count() - 1));
}

std::vector<int> unitRows(const CellTable &table)
{
    std::vector<int> rows(
        static_cast<size_t>(std::max(table.rowCount() - table.firstUnitRow(), 0)));
    std::iota(rows.begin(), rows.end(), table.firstUnitRow());
    return rows;
}

std::vector<int> ShownRows::shownUnitRows() const
{
    if (!m_filtered)
        return unitRows(m_table);
    return { std::lower_bound(m_rows.begin(), m_rows.end(), m_table.firstUnitRow()), m_rows.end() };
}

int ShownRows::shownUnitCount() const
{
    if (!m_filtered)
        return unitCount();
    return int(
        m_rows.end() - std::lower_bound(m_rows.begin(), m_rows.end(), m_table.firstUnitRow()));
}

void ShownRows::showUnits(std::vector<int> unitRows)
{
    const int fixed = m_table.fixedRows();
    const int described = std::min(m_table.firstUnitRow(), m_table.rowCount());
    m_rows = std::move(unitRows);
    if (described > fixed)
        m_rows.insert(m_rows.begin(), size_t(described - fixed), 0);
    for (int row = fixed; row < described; ++row)
        m_rows[size_t(row - fixed)] = row;
    m_filtered = true;
}

void ShownRows::showAll()
{
    m_filtered = false;
    m_rows = {};
}

void ShownRows::show(int row)
{
    if (!m_filtered || row < m_table.fixedRows() || row >= m_table.rowCount())
        return;
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), row);
    if (at == m_rows.end() || *at != row)
        m_rows.insert(at, row);
}

void ShownRows::rowsInserted(int at, int count)
{
    if (!m_filtered || count <= 0)
        return;
    auto from = std::lower_bound(m_rows.begin(), m_rows.end(), at);
    std::for_each(from, m_rows.end(), [count](int &row) { row += count; });
    std::vector<int> inserted(static_cast<size_t>(count));
    std::iota(inserted.begin(), inserted.end(), at);
    m_rows.insert(from, inserted.begin(), inserted.end());
}

void ShownRows::rowsRemoved(int first, int count)
{
    if (!m_filtered || count <= 0)
        return;
    auto from = std::lower_bound(m_rows.begin(), m_rows.end(), first);
    from = m_rows.erase(from, std::lower_bound(from, m_rows.end(), first + count));
    std::for_each(from, m_rows.end(), [count](int &row) { row -= count; });
}

void ShownRows::showDescriptions()
{
    const int last = std::min(m_table.firstUnitRow(), m_table.rowCount());
    for (int row = m_table.fixedRows(); row < last; ++row)
        show(row);
}

void ShownRows::rowsReordered(
    int first, std::span<const quint32> order, CellTable::Reorder direction)
{
    if (!m_filtered)
        return;
    // One flag a row of the reordered range: the flags move as the rows did.
    const auto from = std::lower_bound(m_rows.begin(), m_rows.end(), first);
    const auto to = std::lower_bound(from, m_rows.end(), first + int(order.size()));
    std::vector<char> wasShown(order.size());
    for (auto row = from; row != to; ++row)
        wasShown[size_t(*row - first)] = 1;
    const std::vector<int> below(to, m_rows.end());
    std::vector<char> shown(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (direction == CellTable::Reorder::Forward)
            shown[i] = wasShown[order[i]];
        else
            shown[order[i]] = wasShown[i];
    }
    m_rows.erase(from, m_rows.end());
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i])
            m_rows.push_back(first + int(i));
    }
    m_rows.insert(m_rows.end(), below.begin(), below.end());
}

void ShownRows::rowCountChanged(int oldCount)
{
    if (!m_filtered)
        return;
    const int rows = m_table.rowCount();
    m_rows.erase(std::lower_bound(m_rows.begin(), m_rows.end(), rows), m_rows.end());
    for (int row = std::max(oldCount, m_table.fixedRows()); row < rows; ++row)
        m_rows.push_back(row);
}

void ShownRows::fixedRowsChanged(int oldFixed)
{
    if (!m_filtered)
        return;
    const int fixed = m_table.fixedRows();
    m_rows.erase(m_rows.begin(), std::lower_bound(m_rows.begin(), m_rows.end(), fixed));
    // Rows no longer fixed, and the descriptions under a header row just fixed.
    for (int row = fixed; row < std::min(oldFixed, m_table.rowCount()); ++row)
        show(row);
    showDescriptions();
}

} // namespace tabwick
