/*
 * Converts between a cell's bytes and the edit line's text; the flag beside the text is false when
 * the cell was cut at EditLineLimit bytes.
 */
#include "editline.h"

#include "textcodec.h"

namespace tabwick {

EditLineText editLineText(QByteArrayView cell)
{
    if (cell.size() <= EditLineLimit)
        return { bytesToText(cell), true };
    return { bytesToText(cell.first(EditLineLimit)), false };
}

QByteArray cellTextFromEditLine(QStringView editText)
{
    QByteArray bytes = textToBytes(editText);
    bytes.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return bytes;
}

} // namespace tabwick
