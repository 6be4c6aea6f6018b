/*
 * Converts between a cell's bytes and the text of the edit line, and words the message for a
 * character that the encoding cannot hold.
 */
#include "editline.h"

namespace tabwick {

EditLineText editLineText(QByteArrayView cell, TextEncoding encoding)
{
    if (cell.size() <= EditLineLimit)
        return { bytesToText(cell, encoding), true };
    // The limit counts bytes, not characters.
    return { bytesToText(cell.first(EditLineLimit), encoding), false };
}

EncodedText cellTextFromEditLine(QStringView editText, TextEncoding encoding)
{
    EncodedText cell = textToBytes(editText, encoding);
    // Runs on the encoded bytes, so "a\r\nb" arrives as "ab".
    cell.bytes.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return cell;
}

QString unencodableMessage(char32_t character, TextEncoding encoding)
{
    // The code point as well: the character itself may be invisible.
    const QString codePoint
        = QString::number(uint(character), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    // Padded to at least four digits: U+00E9, but U+1F600.
    return QStringLiteral("The character %1 (U+%2) cannot be stored\rin this file's encoding, "
                          "%3.\r\rThe cell has not been changed.")
        .arg(QString::fromUcs4(&character, 1), codePoint, encodingName(encoding));
}

} // namespace tabwick
