#pragma once

#include "textcodec.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tabwick {

// Cells longer than this are shown cut in the edit line and cannot be
// written back from it: a line editor lays out all of its text on every
// change, which takes seconds for a cell of megabytes.
inline constexpr qsizetype EditLineLimit = 64 * 1024;

// What the edit line shows for a cell's bytes.
struct EditLineText
{
    QString text;
    bool complete; // false when the cell was cut to EditLineLimit bytes
};

EditLineText editLineText(QByteArrayView cell, TextEncoding encoding);

// The bytes a cell receives from the edit line, in the document's encoding,
// or the character that encoding cannot hold. Line breaks are dropped: a
// line feed in a cell would split its row when the file is read again.
EncodedText cellTextFromEditLine(QStringView editText, TextEncoding encoding);

// Tells the user why the edit line was not written into the cell.
QString unencodableMessage(char32_t character, TextEncoding encoding);

} // namespace tabwick
