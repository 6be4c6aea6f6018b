#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace tabwick {

// How a document's bytes are shown as text. Either way bytes to text to
// bytes is exact for any byte string, so a file is always saved back as it
// was read.
enum class TextEncoding : quint8 {
    // Valid UTF-8 shows as itself and every other byte b (0x80..0xFF) as the
    // private-use character U+F700 + b, which maps back to b.
    Utf8,
    // Every byte is one character of Windows code page 1252; the five bytes
    // the code page leaves undefined show as the control characters of the
    // same number.
    Windows1252,
};

// Utf8 when all the bytes are valid UTF-8 (plain ASCII included), else
// Windows1252: a file that is not UTF-8 is most likely in the Windows code
// page of older programs, and that reading never fails.
TextEncoding detectEncoding(QByteArrayView bytes);

QLatin1StringView encodingName(TextEncoding encoding);

QString bytesToText(QByteArrayView bytes, TextEncoding encoding);
// As bytesToText(), into `text`, which keeps its room: decoding many cells
// one after another into the same string allocates once.
void decodeInto(QByteArrayView bytes, TextEncoding encoding, QString &text);

// Typed text as bytes in an encoding. Text the encoding cannot hold is
// refused, never approximated: `unencodable` then names its first
// character and `bytes` is empty.
struct EncodedText
{
    QByteArray bytes;
    std::optional<char32_t> unencodable;
};

EncodedText textToBytes(QStringView text, TextEncoding encoding);

// The start of a cell as text, for places that show it on one line: the
// grid, the status panels, the memo. Laying out a cell of many megabytes
// would stall every repaint, and no screen shows more than this.
QString previewText(QByteArrayView bytes, TextEncoding encoding);

} // namespace tabwick
