#pragma once

#include <QByteArrayView>

namespace tabwick {

// Equal length and equal bytes, where only the ASCII letters a-z count as
// equal to A-Z. Bytes 128-255 are compared exactly, whatever they encode.
bool sameTextIgnoringCase(QByteArrayView a, QByteArrayView b);

// The order of the same rule: negative, 0 or positive as `a` sorts before,
// with or after `b`, byte by byte with A-Z read as a-z.
int compareIgnoringCase(QByteArrayView a, QByteArrayView b);

} // namespace tabwick
