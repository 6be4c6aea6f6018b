/*
 * Reads row 0 as field names and leads from a typed name to a column. The typed text is first put
 * into the table's encoding, so that fields are compared as bytes and none is decoded.
 */
#include "columnjump.h"

#include "bytefinder.h"
#include "caseless.h"
#include "celltable.h"

namespace tabwick {

QStringList fieldNames(const CellTable &table)
{
    QStringList names;
    names.reserve(table.columnCount());
    for (int column = 0; column < table.columnCount(); ++column)
        names.append(previewText(table.cell(column, 0), table.encoding()));
    return names;
}

std::optional<int> columnNamed(const CellTable &table, QStringView typed, int from)
{
    const EncodedText name = textToBytes(typed, table.encoding());
    const int columns = table.columnCount();
    if (name.unencodable || name.bytes.isEmpty() || columns == 0)
        return std::nullopt;
    const auto firstAfterFrom = [&](auto matches) -> std::optional<int> {
        for (int step = 1; step <= columns; ++step) {
            // With 4 columns and `from` 2 the order is 3, 0, 1, 2: `from` itself comes last, so it
            // is still found when nothing else matches.
            const int column = (from + step) % columns;
            if (matches(table.cell(column, 0)))
                return column;
        }
        return std::nullopt;
    };
    // Equality gets a full round first, so an equal name far off wins over a nearer one that
    // merely contains the text.
    if (const auto equal = firstAfterFrom(
            [&](QByteArrayView field) { return sameTextIgnoringCase(field, name.bytes); }))
        return equal;
    const ByteFinder part(name.bytes, false);
    return firstAfterFrom([&](QByteArrayView field) { return part.isIn(field); });
}

} // namespace tabwick
