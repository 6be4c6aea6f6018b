#include "textcodec.h"

#include <algorithm>

namespace tabwick {

namespace {

constexpr char32_t StandInBase = 0xF700;
constexpr char32_t FirstStandIn = StandInBase + 0x80;
constexpr char32_t LastStandIn = StandInBase + 0xFF;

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

} // namespace

QString bytesToText(QByteArrayView bytes)
{
    QString text;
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
    return text;
}

QString previewText(QByteArrayView bytes)
{
    constexpr qsizetype PreviewBytes = 2048;
    return bytesToText(bytes.first(std::min(bytes.size(), PreviewBytes)));
}

QByteArray textToBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        if (c >= FirstStandIn && c <= LastStandIn)
            bytes.append(char(c - StandInBase));
        else
            appendUtf8(bytes, c);
    }
    return bytes;
}

} // namespace tabwick
