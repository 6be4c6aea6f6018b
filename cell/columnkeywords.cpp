/*
 * Matches a column's field name against six fixed keywords by scanning a constexpr table from the
 * top, whole name against whole name. Both functions hand out pointers into that table, which
 * lives as long as the program.
 */
#include "columnkeywords.h"

#include "caseless.h"

#include <array>

namespace tabwick {

namespace {
// "cargo_import" comes before "cargo"; whole-name matching keeps them apart anyway.
constexpr std::array<ColumnKeyword, 6> Keywords { {
    { "mounts", 0, u"Mounts: " },
    { "sub_units", 1, u"SubUnits: " },
    { "light", 2, u"Lights: " },
    { "upgrades", 3, u"Upgrades: " },
    { "cargo_import", 4, u"Cargo Imp: " },
    { "cargo", 5, u"Cargo: " },
} };
}

const ColumnKeyword *columnKeywordFor(QByteArrayView fieldName)
{
    for (const ColumnKeyword &keyword : Keywords) {
        if (sameTextIgnoringCase(fieldName, keyword.keyword))
            return &keyword;
    }
    return nullptr;
}

std::span<const ColumnKeyword> columnKeywords()
{
    return Keywords;
}

} // namespace tabwick
