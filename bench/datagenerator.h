#pragma once

#include <QByteArray>

// Units files for the benchmark, the same for the same arguments: row 0 the
// field names (column 1 is "mounts"), row 1 descriptions, then units of
// about 120 bytes with quoted fields that hold commas and some bytes
// 128-255. Only the very last cell holds the text LastCellText.
// With `numberColumn`, that column of every unit holds a number such as
// -1234.5 in place of text.
QByteArray generateUnitsFile(int rows, int columns, quint32 seed, int numberColumn = -1);

inline constexpr char LastCellText[] = "zz-last-cell";

// A reference file of `entries` name and value pairs.
QByteArray generateReferenceFile(int entries);
