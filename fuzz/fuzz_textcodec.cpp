// Bytes shown as text and stored back are the same bytes, whatever they are,
// in either encoding a document can have.

#include "textcodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto encoding :
        { tabwick::TextEncoding::Utf8, tabwick::TextEncoding::Windows1252 }) {
        const tabwick::EncodedText back
            = tabwick::textToBytes(tabwick::bytesToText(bytes, encoding), encoding);
        if (back.unencodable || back.bytes != bytes)
            std::abort();
    }
    return 0;
}
