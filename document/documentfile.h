#pragma once

#include "filestamp.h"

#include <QString>

#include <optional>

class QLabel;

namespace tabwick {

class StringGrid;

// Reads a CSV document into the grid: row 0 becomes the fixed header row
// when there is a row below it, and cell (0, 1) is selected once the grid is
// shown again. The whole file is read and parsed before the grid changes, so
// a failure (FileError) leaves the grid as it was. A file that would not fit
// in the memory the system has is not read at all (Refusal), and the status
// is left as it was. Returns how the file stood when it was read.
FileVersion readCsvFile(StringGrid &grid, QLabel &documentStatus, const QString &path);

// Writes the grid's table to `path` through a temporary file that replaces
// the old one only when complete; throws FileError and keeps the old file
// whole when anything fails. Returns how the written file stands.
FileVersion writeCsvFile(const StringGrid &grid, QLabel &documentStatus, const QString &path);

// Turns the grid into a blank UTF-8 table of two rows and `columns` columns
// with no fixed row, in view, so the selection follows every size change.
void newBlankTable(StringGrid &grid, int columns);

} // namespace tabwick
