// Bytes shown as text and stored back are the same bytes, whatever they are,
// in either encoding a document can have; a document is judged UTF-8 exactly
// when Qt's own check finds valid UTF-8.

#include "textcodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using tabwick::TextEncoding;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto encoding : { TextEncoding::Utf8, TextEncoding::Windows1252 }) {
        const tabwick::EncodedText back
            = tabwick::textToBytes(tabwick::bytesToText(bytes, encoding), encoding);
        if (back.unencodable || back.bytes != bytes)
            std::abort();
    }
    const bool utf8 = tabwick::detectEncoding(bytes) == TextEncoding::Utf8;
    if (utf8 != bytes.isValidUtf8())
        std::abort();
    return 0;
}
