#pragma once

#include "celltable.h"

#include <QByteArray>

class QFile;

namespace tabwick {

// Cell ends are 32-bit offsets from the start of their line.
constexpr qsizetype LongestCsvLine = 0xFFFFFFFF;

// Splits the bytes of a CSV document into rows and cells. The table keeps
// the buffer and points into it, so no cell is copied. The data ends at the
// first byte 26; carriage returns are dropped; a line feed always ends a row;
// a comma ends a field unless a double quote has opened quoting (quotes stay
// in the text and a line feed does not close them). Empty data gives one
// empty cell. The table's encoding is UTF-8 when its bytes are all valid
// UTF-8, else Windows-1252. Its line end is CarriageReturnLineFeed when the
// data has line feeds and each follows a carriage return, else LineFeed. A
// line longer than longestLine bytes (carriage returns not counted; never
// more than LongestCsvLine) throws FileError.
CellTable parseCsv(QByteArray bytes, qsizetype longestLine = LongestCsvLine);

// Reads an open file to its end and splits it as parseCsv() does. A large
// file is read and split by two threads at once, each its half. Throws
// FileError when the file cannot be read. With `checksum`, puts there the
// FileChecksum of the bytes read, hashed as they come in.
CellTable readCsv(QFile &file, qsizetype longestLine = LongestCsvLine, quint64 *checksum = nullptr);

} // namespace tabwick
