#include "referencelist.h"

#include <algorithm>
#include <cstring>

namespace tabwick {

namespace {

constexpr char Quote = '"';
constexpr char Comma = ',';
constexpr char EndOfData = 26;

} // namespace

ReferenceList parseReferenceList(QByteArrayView bytes)
{
    ReferenceList list;
    if (bytes.isEmpty())
        return list;

    const char *pos = bytes.data();
    const char *end = pos + bytes.size();
    if (const void *stop = std::memchr(pos, EndOfData, size_t(bytes.size())))
        end = static_cast<const char *>(stop);

    // One scratch buffer that keeps its capacity; each finished field is copied out at its
    // exact size, so a large file costs one allocation per field and no regrowth per byte.
    QByteArray field;
    bool inQuotes = false;
    bool toNames = true;

    // Scan in runs: inside quotes everything up to the next quote or line break is kept in
    // one append; outside quotes everything up to the next quote or comma is skipped.
    while (pos != end) {
        if (inQuotes) {
            const char *stop = std::find_if(
                pos, end, [](char c) { return c == Quote || c == '\r' || c == '\n'; });
            field.append(pos, stop - pos);
            if (stop == end)
                break;
            if (*stop == Quote)
                inQuotes = false;
            pos = stop + 1;
        } else {
            const char *stop
                = std::find_if(pos, end, [](char c) { return c == Quote || c == Comma; });
            if (stop == end)
                break;
            if (*stop == Quote) {
                inQuotes = true;
            } else {
                (toNames ? list.Names : list.Values)
                    .append(QByteArray(field.constData(), field.size()));
                toNames = !toNames;
                field.resize(0);
            }
            pos = stop + 1;
        }
    }
    // Text gathered after the last comma is not a field.
    return list;
}

TextEncoding textEncodingOf(const ReferenceList &list)
{
    const auto isUtf8
        = [](const QByteArray &entry) { return detectEncoding(entry) == TextEncoding::Utf8; };
    return std::all_of(list.Names.begin(), list.Names.end(), isUtf8)
            && std::all_of(list.Values.begin(), list.Values.end(), isUtf8)
        ? TextEncoding::Utf8
        : TextEncoding::Windows1252;
}

} // namespace tabwick
