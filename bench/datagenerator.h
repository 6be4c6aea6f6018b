#pragma once

#include <QByteArray>
#include <QList>

#include <array>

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

// A reference file of `entries` values {NAME;1;1}, each NAME 6 to 12 random
// lower-case letters and unique.
QByteArray generateEntryReferenceFile(int entries, quint32 seed);

// A units file whose six keyword columns (mounts to cargo, in the order of
// `names`) each hold 0 to 6 entries {NAME;1;1} taken from the matching list
// of names. `typos` entries, spread over the file, have one letter replaced:
// each is one edit from a known name.
QByteArray generateEntriesFile(
    int rows, const std::array<QList<QByteArray>, 6> &names, int typos, quint32 seed);

// Another version of a generated units file: about `changedCells` cells of
// its units (never a name) with a byte added, `removedUnits` units left out,
// `addedUnits` new ones at the end, and `addedFields` new fields, spread
// evenly between the others.
QByteArray generateChangedUnitsFile(const QByteArray &units, int changedCells, int removedUnits,
    int addedUnits, quint32 seed, int addedFields = 0);
