// Reference entries never hold a quote or a line break, and every value
// has its name. A reference file reads as UTF-8 exactly when every entry it
// keeps is valid UTF-8.

#include "fuzzcheck.h"
#include "referencelist.h"

#include <algorithm>

using fuzzcheck::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tabwick::ReferenceList list = tabwick::parseReferenceList(bytes);
    const auto clean = [](const QByteArray &entry) {
        return !entry.contains('"') && !entry.contains('\r') && !entry.contains('\n');
    };
    for (const QByteArray &entry : list.Names + list.Values)
        require(clean(entry));
    const qsizetype extraNames = list.Names.size() - list.Values.size();
    require(extraNames == 0 || extraNames == 1);
    const QByteArrayList entries = list.Names + list.Values;
    const bool allUtf8 = std::all_of(entries.begin(), entries.end(),
        [](const QByteArray &entry) { return QByteArrayView(entry).isValidUtf8(); });
    require(allUtf8 == (tabwick::textEncodingOf(list) == tabwick::TextEncoding::Utf8));
    return 0;
}
