#pragma once

#include <QByteArray>

#include <optional>

namespace tabwick {

// The text Set Column writes for a number: the fewest significant digits
// that read back as the same double, laid out as JavaScript writes numbers
// (plain digits from 1e-6 up to below 1e21, so a whole number has no
// decimal point; an exponent beyond that, `1e21`, `1.5e-7`, with no `+`).
// -0 is written `0`. NaN and the infinities have no text: nothing.
std::optional<QByteArray> numberText(double value);

// Room for any number's text: "-1.2345678901234567e-308" and the longest
// plain ones, "-0.0000012345678901234567" and 21 digits with a sign.
inline constexpr int NumberTextSize = 32;

// As numberText(), into `text` without allocating: its length, or -1 for
// NaN and the infinities.
qsizetype writeNumberText(double value, char (&text)[NumberTextSize]);

} // namespace tabwick
