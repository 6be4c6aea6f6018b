/*
 * Equality and ordering of byte texts under the header's ASCII case rule, both folding one byte at
 * a time, after a compile-time check of the folding helpers.
 */
#include "caseless.h"

#include <algorithm>

namespace tabwick {

// The readings of the rule agree on every byte, in each place of the eight.
static_assert([] {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = char(byte);
        if (foldAscii(otherAsciiCase(c)) != foldAscii(c))
            return false;
        for (int shift = 0; shift < 64; shift += 8) {
            // 'A' at shift 8 is 0x4100 and must give 0x6100, the zero bytes around it unchanged.
            if (foldAsciiEight(quint64(uchar(c)) << shift) != quint64(uchar(foldAscii(c))) << shift)
                return false;
        }
    }
    return true;
}());

bool sameTextIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    // Also keeps b[i] in range below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

int compareIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        // Unsigned, so bytes 128-255 sort after ASCII even where char is signed.
        const auto x = uchar(foldAscii(a[i]));
        const auto y = uchar(foldAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // A prefix sorts first: "ab" against "ABC" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace tabwick
