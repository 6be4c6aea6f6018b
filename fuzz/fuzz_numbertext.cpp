// The text Set Column writes for a number: it reads back as the same double;
// no fewer significant digits would; a whole number below 1e21 has neither a
// decimal point nor an exponent; and it is the text JavaScript's own String()
// gives, with no `+` in an exponent. NaN and the infinities have none. The
// input's bytes are doubles, eight at a time, and the input read as text,
// when it is a number, is one more.

#include "fuzzcheck.h"
#include "numbertext.h"

#include <QJSEngine>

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

QString javaScriptText(double value)
{
    fuzzcheck::ensureCoreApplication();
    static QJSEngine engine;
    static QJSValue toText = engine.evaluate(QStringLiteral("(function (x) { return String(x); })"));
    return toText.call({ QJSValue(value) }).toString().replace(QStringLiteral("e+"), QStringLiteral("e"));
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
    require(QString::fromLatin1(*text) == javaScriptText(value));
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
