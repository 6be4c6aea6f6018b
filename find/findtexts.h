#pragma once

#include <QLocale>
#include <QString>

// The texts Find and Replace shows, in one place.
namespace tabwick::FindTexts {

inline constexpr QStringView NoMatchingCells = u"No matching cells";

// "1 cell", "1,287 cells": a comma between thousands whatever the desktop's language.
inline QString count(qint64 n, QStringView one, QStringView many)
{
    return QLocale(QLocale::English).toString(n) + u' ' + (n == 1 ? one : many).toString();
}

inline QString cells(qint64 n)
{
    return count(n, u"cell", u"cells");
}

inline QString matchingCells(qint64 cells, qint64 rows)
{
    return count(cells, u"matching cell", u"matching cells") + QStringLiteral(" in ")
        + count(rows, u"row", u"rows");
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
