#pragma once

#include <QByteArrayView>

namespace tabwick {

// Equal length and equal bytes, where only the ASCII letters a-z count as
// equal to A-Z. Bytes 128-255 are compared exactly, whatever they encode.
bool sameTextIgnoringCase(QByteArrayView a, QByteArrayView b);

} // namespace tabwick
