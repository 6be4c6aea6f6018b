#include "textcodec.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabwick {

namespace {

constexpr char32_t StandInBase = 0xF700;
constexpr char32_t FirstStandIn = StandInBase + 0x80;
constexpr char32_t LastStandIn = StandInBase + 0xFF;

// Windows-1252 bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t Windows1252Block[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

bool isContinuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at bytes[i] and its code point, or 0
// when the bytes there are not one (overlong forms, surrogates, beyond
// U+10FFFF and our own stand-ins all count as invalid).
int decodeSequence(QByteArrayView bytes, qsizetype i, char32_t &codePoint)
{
    const auto at = [&](qsizetype k) { return uchar(bytes[k]); };
    const uchar lead = at(i);
    int length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if (!isContinuation(at(i + k)))
            return 0;
        codePoint = (codePoint << 6) | (at(i + k) & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        || (codePoint >= FirstStandIn && codePoint <= LastStandIn))
        return 0;
    return length;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

void utf8ToText(QByteArrayView bytes, QString &text)
{
    text.resize(0);
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            // ASCII goes across in runs: cells are mostly ASCII.
            qsizetype end = i + 1;
            while (end < bytes.size() && uchar(bytes[end]) < 0x80)
                ++end;
            text.append(QLatin1StringView(bytes.sliced(i, end - i)));
            i = end;
            continue;
        }
        char32_t codePoint;
        if (const int length = decodeSequence(bytes, i, codePoint)) {
            text.append(QStringView(QChar::fromUcs4(codePoint)));
            i += length;
        } else {
            text.append(QChar(char16_t(StandInBase + b)));
            ++i;
        }
    }
}

void windows1252ToText(QByteArrayView bytes, QString &text)
{
    text.resize(bytes.size());
    QChar *out = text.data();
    for (const char c : bytes) {
        const uchar b = uchar(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? Windows1252Block[b - 0x80] : char16_t(b));
    }
}

// Offers each character of `text` to `put`, a lone surrogate as itself, and
// stops at the first one that `put` refuses, which it returns.
template <typename Put> std::optional<char32_t> putCharacters(QStringView text, Put put)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        }
        if (!put(c))
            return c;
    }
    return std::nullopt;
}

std::optional<char> toWindows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    const auto found = std::find(std::begin(Windows1252Block), std::end(Windows1252Block), c);
    if (found == std::end(Windows1252Block))
        return std::nullopt;
    return char(0x80 + (found - std::begin(Windows1252Block)));
}

#if defined(__SSE2__)
__m128i splat(uchar b)
{
    return _mm_set1_epi8(char(b));
}

// Checks UTF-8 16 bytes at a time, without a branch per character: a byte
// must be a continuation byte (0x80..0xBF) exactly where a lead byte one,
// two or three places before it asks for one, no byte may be C0, C1 or
// F5..FF, and the byte after E0, ED, F0 or F4 must keep the code point from
// being overlong, a surrogate or beyond U+10FFFF. Signed compares order the
// bytes 0x80..0xFF below ASCII, which the ranges below rely on.
class Utf8Validator
{
public:
    void checkBlock(const char *at)
    {
        __m128i part[4];
        for (int k = 0; k < 4; ++k)
            part[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at) + k);
        const __m128i top
            = _mm_max_epu8(_mm_max_epu8(part[0], part[1]), _mm_max_epu8(part[2], part[3]));
        if (_mm_movemask_epi8(_mm_or_si128(top, m_previous)) == 0) {
            // ASCII after ASCII.
            m_previous = part[3];
        } else if (shortSequencesOnly(top)) {
            for (const __m128i &bytes : part)
                checkShort(bytes);
        } else {
            for (const __m128i &bytes : part)
                check(bytes);
        }
    }

    // The last bytes must not wait for continuation bytes.
    void finish() { check(_mm_setzero_si128()); }

    bool failed() const
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(m_errors, _mm_setzero_si128())) != 0xFFFF;
    }

private:
    // Bytes that, like the three before them, lie below E0: only two-byte
    // sequences can start here, so fewer rules apply.
    bool shortSequencesOnly(__m128i top) const
    {
        top = _mm_max_epu8(top, _mm_srli_si128(m_previous, 13));
        return _mm_movemask_epi8(
                   _mm_cmpeq_epi8(_mm_subs_epu8(top, splat(0xDF)), _mm_setzero_si128()))
            == 0xFFFF;
    }

    void checkShort(__m128i bytes)
    {
        expectContinuations(bytes, _mm_subs_epu8(before<1>(bytes), splat(0xBF)));
        fail(_mm_cmpeq_epi8(_mm_and_si128(bytes, splat(0xFE)), splat(0xC0)));
        m_previous = bytes;
    }

    void check(__m128i bytes)
    {
        const __m128i before1 = before<1>(bytes);
        expectContinuations(bytes,
            _mm_or_si128(_mm_subs_epu8(before1, splat(0xBF)),
                _mm_or_si128(_mm_subs_epu8(before<2>(bytes), splat(0xDF)),
                    _mm_subs_epu8(before<3>(bytes), splat(0xEF)))));
        fail(_mm_cmpeq_epi8(_mm_and_si128(bytes, splat(0xFE)), splat(0xC0)));
        fail(_mm_subs_epu8(bytes, splat(0xF4)));
        fail(_mm_and_si128(
            _mm_cmpeq_epi8(before1, splat(0xE0)), _mm_cmplt_epi8(bytes, splat(0xA0))));
        fail(_mm_and_si128(
            _mm_cmpeq_epi8(before1, splat(0xED)), _mm_cmpgt_epi8(bytes, splat(0x9F))));
        fail(_mm_and_si128(
            _mm_cmpeq_epi8(before1, splat(0xF0)), _mm_cmplt_epi8(bytes, splat(0x90))));
        fail(_mm_and_si128(
            _mm_cmpeq_epi8(before1, splat(0xF4)), _mm_cmpgt_epi8(bytes, splat(0x8F))));
        m_previous = bytes;
    }

    // The bytes `Count` places before each byte.
    template <int Count> __m128i before(__m128i bytes) const
    {
        return _mm_or_si128(_mm_slli_si128(bytes, Count), _mm_srli_si128(m_previous, 16 - Count));
    }

    // `wanted` is non-zero where a lead byte asks for a continuation byte.
    void expectContinuations(__m128i bytes, __m128i wanted)
    {
        const __m128i continuation = _mm_cmplt_epi8(bytes, splat(0xC0));
        fail(_mm_cmpeq_epi8(continuation, _mm_cmpeq_epi8(wanted, _mm_setzero_si128())));
    }

    void fail(__m128i where) { m_errors = _mm_or_si128(m_errors, where); }

    __m128i m_previous = _mm_setzero_si128();
    __m128i m_errors = _mm_setzero_si128();
};

bool isValidUtf8(QByteArrayView bytes)
{
    Utf8Validator validator;
    const char *at = bytes.data();
    const char *end = at + bytes.size();
    for (; end - at >= 64; at += 64) {
        validator.checkBlock(at);
        // Most files that are not UTF-8 show it early.
        if (validator.failed())
            return false;
    }
    // The rest padded with NUL, which is no continuation byte.
    char last[64] = {};
    if (end > at)
        std::memcpy(last, at, size_t(end - at));
    validator.checkBlock(last);
    validator.finish();
    return !validator.failed();
}
#else
bool isValidUtf8(QByteArrayView bytes)
{
    return bytes.isValidUtf8();
}
#endif

} // namespace

TextEncoding detectEncoding(QByteArrayView bytes)
{
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

QLatin1StringView encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QLatin1StringView("UTF-8");
    case TextEncoding::Windows1252:
        return QLatin1StringView("Windows-1252");
    }
    Q_UNREACHABLE();
}

QString bytesToText(QByteArrayView bytes, TextEncoding encoding)
{
    QString text;
    decodeInto(bytes, encoding, text);
    return text;
}

void decodeInto(QByteArrayView bytes, TextEncoding encoding, QString &text)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        utf8ToText(bytes, text);
        return;
    case TextEncoding::Windows1252:
        windows1252ToText(bytes, text);
        return;
    }
    Q_UNREACHABLE();
}

QString previewText(QByteArrayView bytes, TextEncoding encoding)
{
    constexpr qsizetype PreviewBytes = 2048;
    return bytesToText(bytes.first(std::min(bytes.size(), PreviewBytes)), encoding);
}

EncodedText textToBytes(QStringView text, TextEncoding encoding)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    std::optional<char32_t> refused;
    switch (encoding) {
    case TextEncoding::Utf8:
        // Half a surrogate pair is no character UTF-8 can hold.
        refused = putCharacters(text, [&bytes](char32_t c) {
            if (QChar::isSurrogate(c))
                return false;
            if (c >= FirstStandIn && c <= LastStandIn)
                bytes.append(char(c - StandInBase));
            else
                appendUtf8(bytes, c);
            return true;
        });
        break;
    case TextEncoding::Windows1252:
        refused = putCharacters(text, [&bytes](char32_t c) {
            const std::optional<char> b = toWindows1252(c);
            if (b)
                bytes.append(*b);
            return b.has_value();
        });
        break;
    }
    if (refused)
        return { {}, refused };
    return { bytes, std::nullopt };
}

} // namespace tabwick
