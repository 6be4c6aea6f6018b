// The text Set Column writes for a number: it reads back as the same double;
// no fewer significant digits would; a whole number below 1e21 has neither a
// decimal point nor an exponent; it has an exponent exactly outside 1e-6 to
// below 1e21, with no `+` and no leading zero there, and no zero that adds
// nothing (a leading one before the point, a trailing one after it); a minus
// sign exactly for a negative value. NaN and the infinities have none. The
// input's bytes are doubles, eight at a time, and the input read as text,
// when it is a number, is one more. (tst_compute checks the layout against
// JavaScript's own String(); here the engine's collected memory would read as
// leaks of each input.)

#include "fuzzcheck.h"
#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

using fuzzcheck::require;

std::optional<double> readBack(QByteArrayView text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    if (error != std::errc() || end != text.end())
        return std::nullopt;
    return value;
}

int significantDigits(QByteArrayView text)
{
    const qsizetype exponent = text.indexOf('e');
    const QByteArrayView mantissa = exponent < 0 ? text : text.first(exponent);
    QByteArray digits;
    for (const char c : mantissa) {
        if (c >= '0' && c <= '9')
            digits.append(c);
    }
    while (digits.startsWith('0'))
        digits.remove(0, 1);
    while (digits.endsWith('0'))
        digits.chop(1);
    return int(digits.size());
}

// The layout apart from the digits: sign, exponent, no zero that adds nothing.
void checkLayout(QByteArrayView text, double value)
{
    require(text.startsWith('-') == (value < 0));
    const QByteArrayView magnitude = value < 0 ? text.sliced(1) : text;
    const qsizetype e = magnitude.indexOf('e');
    const double size = std::fabs(value);
    require((e >= 0) == (size != 0 && (size < 1e-6 || size >= 1e21)));
    const QByteArrayView mantissa = e < 0 ? magnitude : magnitude.first(e);
    if (e >= 0) {
        const QByteArrayView exponent = magnitude.sliced(e + 1);
        const QByteArrayView digits = exponent.startsWith('-') ? exponent.sliced(1) : exponent;
        require(!digits.isEmpty() && digits[0] != '0');
        for (const char c : digits)
            require(c >= '0' && c <= '9');
        require(mantissa.size() == 1 || (mantissa.size() > 2 && mantissa[1] == '.'));
    }
    const qsizetype point = mantissa.indexOf('.');
    if (point >= 0)
        require(point + 1 < mantissa.size() && !mantissa.endsWith('0'));
    const QByteArrayView whole = point < 0 ? mantissa : mantissa.first(point);
    require(whole == "0" || !whole.startsWith('0'));
}

void check(double value)
{
    const std::optional<QByteArray> text = tabwick::numberText(value);
    if (!std::isfinite(value)) {
        require(!text);
        return;
    }
    require(text.has_value());
    const std::optional<double> back = readBack(*text);
    require(back && *back == value);
    const int digits = significantDigits(*text);
    if (digits > 1) {
        char shorter[64];
        std::snprintf(shorter, sizeof shorter, "%.*e", digits - 2, value);
        require(readBack(QByteArrayView(shorter, qsizetype(std::strlen(shorter)))) != value);
    }
    if (value == std::trunc(value) && std::fabs(value) < 1e21)
        require(!text->contains('.') && !text->contains('e'));
    checkLayout(*text, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value;
        std::memcpy(&value, data + at, sizeof value);
        check(value);
    }
    if (const std::optional<double> typed
        = readBack(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))))
        check(*typed);
    return 0;
}
