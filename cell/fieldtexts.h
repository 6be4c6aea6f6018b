#pragma once

#include "cellchanges.h"
#include "celltable.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tabwick {

// A field's name and description as the cells of row 0 and row 1 take them.
struct FieldTexts
{
    QByteArray name;
    QByteArray description;
    // Why they cannot be written, for a message box; empty when they can.
    QString refusal;
};

// The bytes for a field's name and description typed by the user, by the
// edit line's rules and wrapped in double quotes where only that makes them
// read back as one cell. Refused: a character the document's encoding cannot
// hold, text no quoting keeps whole, an empty name, and a name equal to
// another field's by the search box's case rule. `column` is the field's
// own column, or -1 for a new field.
FieldTexts fieldTexts(
    const CellTable &table, QStringView name, QStringView description, int column);

// A new field's cells: its name in row 0 and its description in row 1.
CellTable::ColumnCells newFieldCells(const FieldTexts &texts);

// The cells of `column` that a rename writes: those whose bytes change.
CellChanges renamedFieldCells(const CellTable &table, int column, const FieldTexts &texts);

} // namespace tabwick
