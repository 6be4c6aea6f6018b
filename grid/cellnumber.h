#pragma once

#include <QByteArrayView>

#include <charconv>
#include <cmath>
#include <optional>

namespace tabwick {

// The number a cell holds, read as sorting and filtering read it: the whole
// cell one decimal number ("12", "-0", "2.5", "1e3"), no blanks, no sign '+',
// nothing infinite; anything else, the empty cell too, is no number.
inline std::optional<double> numberIn(QByteArrayView cell)
{
    double value = 0;
    const char *end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace tabwick
