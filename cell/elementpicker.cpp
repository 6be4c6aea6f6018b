/*
 * Appends the chosen drop-down value to the cell's stored bytes.
 */
#include "elementpicker.h"

#include "celltable.h"
#include "columnkeywords.h"

namespace tabwick {

std::optional<QByteArray> pickedText(
    const CellTable &table, int column, int row, int selected, const ReferenceLists &lists)
{
    QByteArray text = table.cell(column, row).toByteArray();
    const ColumnKeyword *keyword = columnKeywordFor(table.cell(column, 0));
    if (!keyword)
        return text;
    const QList<QByteArray> &values = lists[size_t(keyword->referenceList)].Values;
    // With three values, 0 to 2 pass; -1 and 3 give nullopt rather than the unchanged text.
    if (selected < 0 || selected >= values.size())
        return std::nullopt;
    return text + values[selected];
}

} // namespace tabwick
