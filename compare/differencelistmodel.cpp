#include "differencelistmodel.h"

#include "celltable.h"

namespace tabwick {

namespace {

// Longer texts are cut to this many characters and an ellipsis, so a line
// shows both sides of a change.
constexpr qsizetype ShownCharacters = 60;

QString elided(QString text)
{
    if (text.size() <= ShownCharacters)
        return text;
    // Never between the two halves of a surrogate pair.
    qsizetype cut = ShownCharacters;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    text.truncate(cut);
    return text + QChar(0x2026);
}

} // namespace

DifferenceListModel::DifferenceListModel(
    const CellTable &here, const CellTable &there, QObject *parent)
    : CellListModel({ QStringLiteral("Difference") }, parent)
    , m_here(here)
    , m_there(there)
{
}

void DifferenceListModel::setComparison(TableComparison comparison)
{
    beginResetModel();
    m_comparison = std::move(comparison);
    endResetModel();
}

QString DifferenceListModel::lineText(int line, int) const
{
    const TableDifference &difference = m_comparison.lines[size_t(line)];
    const auto here = [&](int column, int row) { return elided(cellText(m_here, column, row)); };
    const auto there = [&](int column, int row) { return elided(cellText(m_there, column, row)); };
    switch (difference.kind) {
    case TableDifference::Kind::UnitOnlyHere:
        return QStringLiteral("unit only here: ") + here(0, difference.hereRow);
    case TableDifference::Kind::UnitOnlyThere:
        return QStringLiteral("unit only there: ") + there(0, difference.thereRow);
    case TableDifference::Kind::FieldOnlyHere:
        return QStringLiteral("field only here: ") + here(difference.hereColumn, 0);
    case TableDifference::Kind::FieldOnlyThere:
        return QStringLiteral("field only there: ") + there(difference.thereColumn, 0);
    case TableDifference::Kind::Changed:
        break;
    }
    return QStringLiteral("changed: %1, %2: here %3 / there %4")
        .arg(here(0, difference.hereRow), here(difference.hereColumn, 0),
            here(difference.hereColumn, difference.hereRow),
            there(difference.thereColumn, difference.thereRow));
}

} // namespace tabwick
