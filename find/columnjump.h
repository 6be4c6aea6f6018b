#pragma once

#include <QStringList>
#include <QStringView>

#include <optional>

namespace tabwick {

class CellTable;

// The field names of row 0 as text, one for each column in order.
QStringList fieldNames(const CellTable &table);

// The column a typed name leads to: a field name equal to it (A-Z read as
// a-z) or, failing that, one that contains it; of several, the first after
// the column `from`, going on from column 0.
std::optional<int> columnNamed(const CellTable &table, QStringView typed, int from);

} // namespace tabwick
