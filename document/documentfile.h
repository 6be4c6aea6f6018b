#pragma once

#include "filestamp.h"

#include <QString>

#include <optional>

namespace tabwick {

class CellTable;
class TableEditor;

// Reads a CSV document into the editor's table: row 0 becomes the fixed
// header row when there is a row below it, and cell (0, 1) is selected once
// the table is replaced. The whole file is read and parsed before the table
// changes, so a failure (FileError) leaves it as it was. A file that would
// not fit in the memory the system has is not read at all (Refusal).
// Returns how the file stood when it was read.
FileVersion readCsvFile(TableEditor &editor, const QString &path);

// Writes the table to `path` through a temporary file that replaces the old
// one only when complete; throws FileError and keeps the old file whole when
// anything fails. Returns how the written file stands.
FileVersion writeCsvFile(const CellTable &table, const QString &path);

// Makes the editor's table a blank one of two rows and `columns` columns, at
// least two.
void newBlankTable(TableEditor &editor, int columns);

} // namespace tabwick
