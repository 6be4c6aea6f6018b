#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tabwick {

qsizetype writeNumberText(double value, char (&text)[NumberTextSize])
{
    if (!std::isfinite(value))
        return -1;
    // Whole numbers that a double holds exactly are most of what tables
    // hold: their digits are the integer's, written without the search for
    // the shortest digits.
    if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value))
        return std::to_chars(text, text + NumberTextSize, qint64(value)).ptr - text;
    // Shortest round trip in scientific form, "-d.ddde-XX": its digits and
    // exponent, laid out again below.
    char scientific[NumberTextSize];
    const char *const end
        = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    const char *at = scientific;
    char *out = text;
    if (*at == '-')
        *out++ = *at++;
    char digits[20];
    int count = 0;
    for (; *at != 'e'; ++at) {
        if (*at != '.')
            digits[count++] = *at;
    }
    int exponent = 0;
    std::from_chars(at + 1 + (at[1] == '+'), end, exponent);

    // The value is 0.DIGITS times ten to the power of `point`.
    const int point = exponent + 1;
    const auto put = [&](const char *from, int size) {
        std::memcpy(out, from, size_t(size));
        out += size;
    };
    const auto zeros = [&](int size) {
        std::memset(out, '0', size_t(size));
        out += size;
    };
    if (count <= point && point <= 21) {
        put(digits, count);
        zeros(point - count);
    } else if (0 < point && point <= 21) {
        put(digits, point);
        *out++ = '.';
        put(digits + point, count - point);
    } else if (-6 < point && point <= 0) {
        put("0.", 2);
        zeros(-point);
        put(digits, count);
    } else {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            put(digits + 1, count - 1);
        }
        *out++ = 'e';
        out = std::to_chars(out, text + NumberTextSize, point - 1).ptr;
    }
    return out - text;
}

std::optional<QByteArray> numberText(double value)
{
    char text[NumberTextSize];
    const qsizetype size = writeNumberText(value, text);
    if (size < 0)
        return std::nullopt;
    return QByteArray(text, size);
}

} // namespace tabwick
