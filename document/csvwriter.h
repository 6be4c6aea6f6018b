#pragma once

#include "celltable.h"

#include <QByteArray>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace tabwick {

// Writes every row with all its columns joined by commas and ended by the
// table's line end; the last row only when it holds text. Cells go out byte
// for byte, never quoted here: a cell that needs quotes holds them
// (quoteForReading). Throws FileError with the device's text when a write
// fails. With `checksum`, puts there the FileChecksum of the bytes written.
void writeCsv(const CellTable &table, QIODevice &out, quint64 *checksum = nullptr);

// The bytes writeCsv writes for one row, without its line end.
QByteArray csvLine(const CellTable &table, int row);

// The bytes writeCsv would write.
QByteArray csvBytes(const CellTable &table);

// How many bytes writeCsv writes, counted without writing them.
qint64 csvSize(const CellTable &table);

} // namespace tabwick
