#include "tablecomparison.h"

#include "celltable.h"
#include "textcodec.h"

#include <QHash>

#include <algorithm>
#include <future>
#include <thread>

namespace tabwick {

namespace {

using Kind = TableDifference::Kind;

// Below this many pairs of units one thread compares: a second one costs
// more than it saves.
constexpr size_t TwoThreadsFrom = 16384;

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Names and cells as text when the two tables' encodings differ, bytes
// when they share one.
class TextMatch
{
public:
    TextMatch(const CellTable &here, const CellTable &there)
        : m_here(here.encoding())
        , m_there(there.encoding())
    {
    }

    bool sameEncoding() const { return m_here == m_there; }

    bool equal(QByteArrayView here, QByteArrayView there) const
    {
        if (sameEncoding())
            return here == there;
        const bool ascii = isAscii(here) && isAscii(there);
        if (ascii)
            return here == there;
        return bytesToText(here, m_here) == bytesToText(there, m_there);
    }

    // A key under which equal names meet: the bytes themselves, or for a
    // Windows-1252 table's non-ASCII name against a UTF-8 table, its text in
    // UTF-8 (a UTF-8 table's own bytes are that already, and its stray
    // bytes are never valid UTF-8, so they meet nothing from the other).
    QByteArrayView key(
        QByteArrayView name, TextEncoding encoding, std::vector<QByteArray> &kept) const
    {
        if (sameEncoding() || encoding != TextEncoding::Windows1252 || isAscii(name))
            return name;
        kept.push_back(bytesToText(name, encoding).toUtf8());
        return kept.back();
    }

private:
    TextEncoding m_here;
    TextEncoding m_there;
};

// Pairs names in order of appearance: the n-th of a name on one side with
// the n-th on the other. Returns for each of here's names the index of its
// partner there, or -1.
template <typename HereName, typename ThereName>
std::vector<int> pairByName(int hereCount, HereName hereName, int thereCount, ThereName thereName)
{
    // Where both sides begin with the same names, each pairs with its own
    // place (the n-th of a name there is the n-th here), and only the rest
    // need the hash table: two versions of a file mostly hold the same units
    // in the same order.
    std::vector<int> partner(size_t(hereCount), -1);
    int same = 0;
    for (; same < std::min(hereCount, thereCount) && hereName(same) == thereName(same); ++same)
        partner[size_t(same)] = same;

    // Each there name's first unpaired index, and the next of the same name.
    QHash<QByteArrayView, std::pair<int, int>> firstAndLast;
    firstAndLast.reserve(thereCount - same);
    std::vector<int> next(size_t(thereCount), -1);
    for (int i = same; i < thereCount; ++i) {
        const QByteArrayView name = thereName(i);
        auto found = firstAndLast.find(name);
        if (found == firstAndLast.end()) {
            firstAndLast.insert(name, { i, i });
        } else {
            next[size_t(found->second)] = i;
            found->second = i;
        }
    }
    for (int i = same; i < hereCount; ++i) {
        auto found = firstAndLast.find(hereName(i));
        if (found == firstAndLast.end() || found->first < 0)
            continue;
        partner[size_t(i)] = found->first;
        found->first = next[size_t(found->first)];
    }
    return partner;
}

// The stored cells of a row, by column.
void splitRow(const CellTable &table, int row, std::vector<QByteArrayView> &cells)
{
    cells.clear();
    table.findInRow(row, 0, table.columnCount(), [&cells](QByteArrayView cell) {
        cells.push_back(cell);
        return false;
    });
}

QByteArrayView cellIn(const std::vector<QByteArrayView> &cells, int column)
{
    return size_t(column) < cells.size() ? cells[size_t(column)] : QByteArrayView();
}

struct UnitPair
{
    int hereRow;
    int thereRow;
};

// The changed cells of the pairs [first, last), in order.
std::vector<TableDifference> changedCells(const CellTable &here, const CellTable &there,
    const TextMatch &match, const std::vector<std::pair<int, int>> &columns, bool sameLayout,
    const std::vector<UnitPair> &pairs, size_t first, size_t last, int &changedUnits)
{
    std::vector<TableDifference> lines;
    std::vector<QByteArrayView> hereCells;
    std::vector<QByteArrayView> thereCells;
    changedUnits = 0;
    for (size_t i = first; i < last; ++i) {
        const UnitPair pair = pairs[i];
        // Most units of two versions of a file are the same line.
        if (sameLayout && here.line(pair.hereRow) == there.line(pair.thereRow))
            continue;
        splitRow(here, pair.hereRow, hereCells);
        splitRow(there, pair.thereRow, thereCells);
        const size_t before = lines.size();
        for (const auto &[hereColumn, thereColumn] : columns) {
            if (!match.equal(cellIn(hereCells, hereColumn), cellIn(thereCells, thereColumn)))
                lines.push_back(
                    { Kind::Changed, hereColumn, pair.hereRow, thereColumn, pair.thereRow });
        }
        changedUnits += lines.size() != before;
    }
    return lines;
}

} // namespace

int TableComparison::count(TableDifference::Kind kind) const
{
    return int(std::count_if(lines.begin(), lines.end(),
        [kind](const TableDifference &line) { return line.kind == kind; }));
}

TableComparison compareTables(const CellTable &here, const CellTable &there)
{
    const TextMatch match(here, there);
    std::vector<QByteArray> keptKeys;
    const auto keyOf = [&](const CellTable &table, int column, int row) {
        return match.key(table.cell(column, row), table.encoding(), keptKeys);
    };
    TableComparison comparison;

    // Fields: column 0 holds the names units are matched by, so it is
    // column 0 on both sides whatever row 0 calls it.
    const int hereFields = here.rowCount() > 0 ? here.columnCount() : 0;
    const int thereFields = there.rowCount() > 0 ? there.columnCount() : 0;
    const bool names = hereFields > 0 && thereFields > 0;
    std::vector<int> fieldPartner = pairByName(
        std::max(hereFields - 1, 0), [&](int i) { return keyOf(here, i + 1, 0); },
        std::max(thereFields - 1, 0), [&](int i) { return keyOf(there, i + 1, 0); });
    comparison.hereColumnOf.assign(size_t(thereFields), -1);
    if (names)
        comparison.hereColumnOf[0] = 0;
    std::vector<std::pair<int, int>> columns;
    if (names)
        columns.emplace_back(0, 0);
    for (size_t i = 0; i < fieldPartner.size(); ++i) {
        if (fieldPartner[i] >= 0) {
            columns.emplace_back(int(i) + 1, fieldPartner[i] + 1);
            comparison.hereColumnOf[size_t(fieldPartner[i]) + 1] = int(i) + 1;
        }
    }
    // Column 0 holds equal names, as the units were paired by them.
    if (!columns.empty())
        columns.erase(columns.begin());
    const bool sameLayout = match.sameEncoding() && hereFields == thereFields
        && std::all_of(columns.begin(), columns.end(),
            [](std::pair<int, int> pair) { return pair.first == pair.second; })
        && int(columns.size()) == std::max(hereFields - 1, 0);

    // Units: every row below row 0.
    const int hereUnits = std::max(here.rowCount() - 1, 0);
    const int thereUnits = std::max(there.rowCount() - 1, 0);
    std::vector<int> unitPartner = pairByName(
        hereUnits, [&](int i) { return keyOf(here, 0, i + 1); }, thereUnits,
        [&](int i) { return keyOf(there, 0, i + 1); });

    comparison.thereRowOf.assign(size_t(here.rowCount()), -1);
    if (names)
        comparison.thereRowOf[0] = 0;
    std::vector<bool> thereUnitPaired(size_t(thereUnits), false);
    std::vector<UnitPair> pairs;
    pairs.reserve(unitPartner.size());
    for (int i = 0; i < hereUnits; ++i) {
        const int partner = unitPartner[size_t(i)];
        if (partner < 0) {
            comparison.lines.push_back({ Kind::UnitOnlyHere, 0, i + 1, -1, -1 });
            continue;
        }
        thereUnitPaired[size_t(partner)] = true;
        comparison.thereRowOf[size_t(i) + 1] = partner + 1;
        pairs.push_back({ i + 1, partner + 1 });
    }
    for (int i = 0; i < thereUnits; ++i) {
        if (!thereUnitPaired[size_t(i)])
            comparison.lines.push_back({ Kind::UnitOnlyThere, -1, -1, 0, i + 1 });
    }
    std::vector<bool> thereFieldPaired(size_t(std::max(thereFields - 1, 0)));
    for (size_t i = 0; i < fieldPartner.size(); ++i) {
        if (fieldPartner[i] < 0)
            comparison.lines.push_back({ Kind::FieldOnlyHere, int(i) + 1, 0, -1, -1 });
        else
            thereFieldPaired[size_t(fieldPartner[i])] = true;
    }
    for (size_t i = 0; i < thereFieldPaired.size(); ++i) {
        if (!thereFieldPaired[i])
            comparison.lines.push_back({ Kind::FieldOnlyThere, -1, -1, int(i) + 1, 0 });
    }
    if (!names)
        return comparison;

    // The cells of paired units, the later half on a second thread when it pays.
    const auto compare = [&](size_t first, size_t last, int &changedUnits) {
        return changedCells(
            here, there, match, columns, sameLayout, pairs, first, last, changedUnits);
    };
    const size_t middle = pairs.size() >= TwoThreadsFrom && std::thread::hardware_concurrency() >= 2
        ? pairs.size() / 2
        : pairs.size();
    int laterChangedUnits = 0;
    auto later = std::async(middle < pairs.size() ? std::launch::async : std::launch::deferred,
        [&] { return compare(middle, pairs.size(), laterChangedUnits); });
    int earlierChangedUnits = 0;
    std::vector<TableDifference> changed = compare(0, middle, earlierChangedUnits);
    const std::vector<TableDifference> laterChanged = later.get();
    changed.insert(changed.end(), laterChanged.begin(), laterChanged.end());
    comparison.changedUnits = earlierChangedUnits + laterChangedUnits;
    comparison.lines.insert(comparison.lines.end(), changed.begin(), changed.end());
    return comparison;
}

} // namespace tabwick
