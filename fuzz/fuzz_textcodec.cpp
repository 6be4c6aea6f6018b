// Bytes shown as text and stored back are the same bytes, whatever they are.

#include "textcodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (tabwick::textToBytes(tabwick::bytesToText(bytes)) != bytes)
        std::abort();
    return 0;
}
