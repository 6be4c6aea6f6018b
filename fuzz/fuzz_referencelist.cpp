// Reference entries never hold a quote or a line break, and every value
// has its name.

#include "referencelist.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tabwick::ReferenceList list = tabwick::parseReferenceList(bytes);
    const auto clean = [](const QByteArray &entry) {
        return !entry.contains('"') && !entry.contains('\r') && !entry.contains('\n');
    };
    for (const QByteArray &entry : list.Names + list.Values) {
        if (!clean(entry))
            std::abort();
    }
    const qsizetype extraNames = list.Names.size() - list.Values.size();
    if (extraNames != 0 && extraNames != 1)
        std::abort();
    return 0;
}
