#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tabwick {

// Cells are bytes; the screen shows text. Valid UTF-8 shows as itself and
// every other byte b (0x80..0xFF) as the private-use character U+F700 + b,
// which maps back to b. Bytes to text to bytes is therefore exact for any
// byte string, whatever encoding a file was written in.
QString bytesToText(QByteArrayView bytes);
QByteArray textToBytes(QStringView text);

// The start of a cell as text, for places that show it on one line: the
// grid, the status panels, the memo. Laying out a cell of many megabytes
// would stall every repaint, and no screen shows more than this.
QString previewText(QByteArrayView bytes);

} // namespace tabwick
