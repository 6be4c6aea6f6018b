#pragma once

#include <QByteArray>

namespace tabwick {

class TableHistory;

// Writes `text` into the cell (column, row) as one step of the history, and
// the document status then reads unsaved. Text equal to the cell's bytes
// changes nothing and adds no step.
void writeCell(TableHistory &history, int column, int row, const QByteArray &text);

} // namespace tabwick
