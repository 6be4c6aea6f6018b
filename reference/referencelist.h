#pragma once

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

} // namespace tabwick
