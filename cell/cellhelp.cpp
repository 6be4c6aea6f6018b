/*
 * Gathers the texts of one cell and its headings from the table; the field name read from row 0 is
 * then the key to the column's keyword.
 */
#include "cellhelp.h"

#include "celltable.h"
#include "columnkeywords.h"

namespace tabwick {

CellHelp describeCell(const CellTable &table, int column, int row)
{
    CellHelp help;
    help.unitName = table.cell(0, row).toByteArray();
    help.fieldName = table.cell(column, 0).toByteArray();
    help.description = table.cell(column, 1).toByteArray();
    help.text = table.cell(column, row).toByteArray();
    help.keyword = columnKeywordFor(help.fieldName);
    return help;
}

} // namespace tabwick
