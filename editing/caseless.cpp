/*
 * Compares byte strings by folding ASCII capitals to small letters; the size check comes first
 * because the loop indexes both by one length.
 */
#include "caseless.h"

namespace tabwick {

namespace {
constexpr char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
}

bool sameTextIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

} // namespace tabwick
