#pragma once

#include <QtGlobal>

#include <vector>

namespace tabwick {

class CellTable;

// One difference between this table ("here") and another file's ("there").
// Units are matched by name (column 0, as each table shows it; the n-th unit
// of a name here with the n-th of that name there), fields by name in row 0,
// which is compared only as the fields' names. A place a difference does not
// have is -1.
struct TableDifference
{
    enum class Kind : quint8 {
        UnitOnlyHere,
        UnitOnlyThere,
        FieldOnlyHere,
        FieldOnlyThere,
        Changed
    };

    Kind kind;
    int hereColumn;
    int hereRow;
    int thereColumn;
    int thereRow;

    friend bool operator==(const TableDifference &, const TableDifference &) = default;
};

// The differences, by kind in the order of TableDifference::Kind, then in
// table order (here's, or there's for what only there holds).
struct TableComparison
{
    std::vector<TableDifference> lines;
    // Where each of there's columns lies here, or -1: column 0, the names,
    // always lies in column 0.
    std::vector<int> hereColumnOf;
    // The unit there each of here's rows is paired with, or -1: row 0, the
    // field names, pairs with row 0.
    std::vector<int> thereRowOf;
    int changedUnits = 0;
    int count(TableDifference::Kind kind) const;
};

TableComparison compareTables(const CellTable &here, const CellTable &there);

} // namespace tabwick
