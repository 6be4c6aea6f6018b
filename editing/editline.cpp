#include "editline.h"

#include "textcodec.h"

namespace tabwick {

QByteArray cellTextFromEditLine(QStringView editText)
{
    QByteArray bytes = textToBytes(editText);
    bytes.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return bytes;
}

} // namespace tabwick
