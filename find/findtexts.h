#pragma once

#include "countedtext.h"

#include <QString>

// The texts Find and Replace shows, in one place.
namespace tabwick::FindTexts {

inline constexpr QStringView NoMatchingCells = u"No matching cells";

inline QString cells(qint64 n)
{
    return counted(n, u"cell", u"cells");
}

inline QString matchingCells(qint64 cells, qint64 rows)
{
    return counted(cells, u"matching cell", u"matching cells") + QStringLiteral(" in ")
        + counted(rows, u"row", u"rows");
}

inline QString replacedCells(qint64 n)
{
    return QStringLiteral("Replaced ") + cells(n);
}

inline QString replaceAllStep(qint64 n)
{
    return QStringLiteral("Replace All (%1)").arg(cells(n));
}

inline constexpr QStringView ReplaceStep = u"Replace";

} // namespace tabwick::FindTexts
