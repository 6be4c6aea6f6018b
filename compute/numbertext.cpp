#include "numbertext.h"

#include <charconv>
#include <cmath>

namespace tabwick {

std::optional<QByteArray> numberText(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return QByteArray("0", 1);
    // Shortest round trip in scientific form, "-d.ddde-XX": its digits and
    // exponent, laid out again below.
    char scientific[32];
    const auto written
        = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const char *at = scientific;
    QByteArray digits;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    for (; *at != 'e'; ++at) {
        if (*at != '.')
            digits.append(*at);
    }
    int exponent = 0;
    std::from_chars(at + 1 + (at[1] == '+'), written.ptr, exponent);

    // The value is 0.DIGITS times ten to the power of `point`.
    const int point = exponent + 1;
    const int count = int(digits.size());
    QByteArray text;
    if (negative)
        text.append('-');
    if (count <= point && point <= 21) {
        text.append(digits).append(QByteArray(point - count, '0'));
    } else if (0 < point && point <= 21) {
        text.append(digits.left(point)).append('.').append(digits.mid(point));
    } else if (-6 < point && point <= 0) {
        text.append("0.").append(QByteArray(-point, '0')).append(digits);
    } else {
        text.append(digits[0]);
        if (count > 1)
            text.append('.').append(digits.mid(1));
        text.append('e').append(QByteArray::number(point - 1));
    }
    return text;
}

} // namespace tabwick
