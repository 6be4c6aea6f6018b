#pragma once

#include "textcodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace tabwick {

// One column's ready-made entries: Names[i] is shown in the drop-down, Values[i] is what
// picking it appends. An odd number of fields leaves Names one entry longer than Values.
struct ReferenceList
{
    QList<QByteArray> Names;
    QList<QByteArray> Values;
};

// Pure: the byte rules of the reference file format. Only quoted text is kept, a comma
// outside quotes ends a field, fields alternate between Names and Values, byte 26 ends the
// data and an unterminated last field is dropped. Never fails; linear in the input.
ReferenceList parseReferenceList(QByteArrayView bytes);

// How the list's names are shown, judged on its own like a document: UTF-8 when every entry is
// valid UTF-8, else Windows-1252.
TextEncoding textEncodingOf(const ReferenceList &list);

} // namespace tabwick
