// In either encoding a document can have: bytes shown as text and stored
// back are the same bytes, whatever they are; text the encoding can hold,
// stored and shown again, is the same text; text it cannot hold is refused,
// naming a character that no byte of the encoding shows. A document is judged
// UTF-8 exactly when Qt's own check finds valid UTF-8.

#include "fuzzcheck.h"
#include "textcodec.h"

#include <algorithm>

namespace {

using fuzzcheck::require;

// The characters a one-byte-per-character encoding shows for its 256 bytes.
bool shownByAByte(char32_t c)
{
    static const QString shown = [] {
        QByteArray every(256, '\0');
        for (int b = 0; b < 256; ++b)
            every[b] = char(b);
        return tabwick::bytesToText(every, tabwick::TextEncoding::Windows1252);
    }();
    return c <= 0xFFFF && shown.contains(QChar(char16_t(c)));
}

// A UTF-8 document shows a stray byte as a private-use stand-in, and a
// stand-in typed back becomes that byte again; next to other such bytes it
// may then read as one character. Stand-ins are bytes, not text.
bool holdsStandIns(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() >= 0xF780 && c.unicode() <= 0xF7FF; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using tabwick::TextEncoding;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The same input read as UTF-16 text, as a user might type or paste it.
    const QStringView typed(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    for (const auto encoding : { TextEncoding::Utf8, TextEncoding::Windows1252 }) {
        const tabwick::EncodedText back
            = tabwick::textToBytes(tabwick::bytesToText(bytes, encoding), encoding);
        require(!back.unencodable && back.bytes == bytes);

        const tabwick::EncodedText stored = tabwick::textToBytes(typed, encoding);
        if (stored.unencodable) {
            require(stored.bytes.isEmpty());
            if (encoding == TextEncoding::Windows1252)
                require(!shownByAByte(*stored.unencodable));
            else
                require(QChar::isSurrogate(*stored.unencodable));
        } else if (encoding == TextEncoding::Windows1252 || !holdsStandIns(typed)) {
            require(tabwick::bytesToText(stored.bytes, encoding) == typed);
        }
    }
    const bool utf8 = tabwick::detectEncoding(bytes) == TextEncoding::Utf8;
    require(utf8 == bytes.isValidUtf8());
    return 0;
}
