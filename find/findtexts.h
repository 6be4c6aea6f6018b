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

// Cells where the expression engine gave up, neither matches nor misses.
inline QString tooComplexFor(qint64 cells)
{
    return QStringLiteral("the expression was too complex for ") + FindTexts::cells(cells);
}

// A status, with the cells the expression was too complex for after it.
inline QString withTooComplex(const QString &status, qint64 cells)
{
    if (cells == 0)
        return status;
    const QString tooComplex = tooComplexFor(cells);
    if (status.isEmpty())
        return tooComplex.at(0).toUpper() + tooComplex.sliced(1);
    return status + QStringLiteral("; ") + tooComplex;
}

inline QString nothingReplacedTooComplex(qint64 cells)
{
    return withTooComplex(QString(), cells) + QStringLiteral("; nothing was replaced");
}

// A long run stopped by the user, which changed nothing.
inline QString stopped(QStringView command)
{
    return command.toString() + QStringLiteral(" was cancelled");
}

} // namespace tabwick::FindTexts
