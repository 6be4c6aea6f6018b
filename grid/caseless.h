#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace tabwick {

// The one case rule of the program: only the ASCII letters A-Z and a-z count
// as equal. Bytes 128-255 are compared exactly, whatever they encode.

// A-Z read as a-z; every other byte as it is.
constexpr char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The other case of an ASCII letter; every other byte as it is.
constexpr char otherAsciiCase(char c)
{
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    return c;
}

// Eight bytes read by foldAscii() at once, for keys that hold a text's first
// bytes: a byte below 128 gets its high bit from adding an offset exactly
// when it is >= 'A', and again when it is > 'Z'.
constexpr quint64 foldAsciiEight(quint64 bytes)
{
    constexpr quint64 Bytes = 0x0101010101010101;
    const quint64 low = bytes & (0x7F * Bytes);
    const quint64 fromA = low + (0x80 - 'A') * Bytes;
    const quint64 pastZ = low + (0x80 - 'Z' - 1) * Bytes;
    const quint64 capitals = fromA & ~pastZ & ~bytes & (0x80 * Bytes);
    return bytes | capitals >> 2;
}

// Equal length and equal bytes by the rule above.
bool sameTextIgnoringCase(QByteArrayView a, QByteArrayView b);

// The order of the same rule: negative, 0 or positive as `a` sorts before,
// with or after `b`, byte by byte with A-Z read as a-z.
int compareIgnoringCase(QByteArrayView a, QByteArrayView b);

} // namespace tabwick
