#include "csvparser.h"

#include "fileerror.h"
#include "hugepages.h"

#include <QtAlgorithms>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabwick {

namespace {

constexpr char Comma = ',';
constexpr char Quote = '"';
constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
constexpr char EndOfData = 26;

// Room the hot loop may use between two checks: one 64-byte block, plus the
// last cell of the file.
constexpr size_t BlockRoom = 65;

constexpr size_t MaxFirstCell = std::numeric_limits<quint32>::max();
constexpr size_t MaxColumns = size_t(std::numeric_limits<int>::max());
constexpr size_t MaxRows = size_t(std::numeric_limits<int>::max());

[[noreturn]] void tooLarge(const QString &what)
{
    throw FileError(what);
}

// Reserves room for count items, in huge pages where the system has them.
template <typename T> void reserveExactly(std::vector<T> &items, size_t count)
{
    if (count <= items.capacity())
        return;
    std::vector<T> larger;
    larger.reserve(count);
    adviseHugePages(larger.data(), count * sizeof(T));
    larger.insert(larger.end(), items.begin(), items.end());
    items.swap(larger);
}

// Removes every carriage return from data[from, size) in place; returns the
// new size. Blocks without one are moved whole.
qsizetype dropCarriageReturns(char *data, qsizetype size, qsizetype from)
{
    qsizetype in = from;
    qsizetype out = from;
#if defined(__SSE2__)
    const __m128i returns = _mm_set1_epi8(CarriageReturn);
    for (; in + 16 <= size; in += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + in));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, returns));
        if (mask == 0) {
            // out <= in, so this only overwrites bytes already read.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(data + out), chunk);
            out += 16;
            continue;
        }
        for (int k = 0; k < 16; ++k) {
            if (!(mask & (1 << k)))
                data[out++] = data[in + k];
        }
    }
#endif
    for (; in < size; ++in) {
        if (data[in] != CarriageReturn)
            data[out++] = data[in];
    }
    return out;
}

// Collects the cell ends and row slices. Room is made once per 64-byte block,
// so adding a cell never moves the arrays.
class SliceBuilder
{
public:
    // size bounds the data from above: carriage returns and a byte 26 are
    // found on the way and only shorten it.
    SliceBuilder(const char *data, qsizetype size, qsizetype longestLine)
        : m_size(size)
        , m_longestLine(longestLine)
    {
        // Guess the counts from the start of the file; makeRoom() corrects
        // the guess from the share read so far if the rest differs.
        const qsizetype sample = std::min<qsizetype>(size, 256 * 1024);
        size_t feeds = 0;
        size_t commas = 0;
        for (qsizetype i = 0; i < sample; ++i) {
            feeds += data[i] == LineFeed;
            commas += data[i] == Comma;
        }
        const double scale = sample > 0 ? double(size) / double(sample) : 1.0;
        reserveExactly(m_ends,
            std::min(size_t(double(feeds + commas + 1) * scale * 1.05), maxEnds()) + 2 * BlockRoom);
        reserveExactly(
            m_rows, std::min(size_t(double(feeds + 1) * scale * 1.05), maxEnds()) + 2 * BlockRoom);
    }

    void makeRoom(qsizetype done)
    {
        if (m_ends.capacity() - m_ends.size() < BlockRoom)
            grow(m_ends, done);
        if (m_rows.capacity() - m_rows.size() < BlockRoom)
            grow(m_rows, done);
    }

    // An end may wrap around in a line that is too long; endRow() then throws
    // before the table is made.
    void endCell(qsizetype at) { m_ends.push_back(quint32(at - m_rowStart)); }

    void endRow(qsizetype at)
    {
        if (Q_UNLIKELY(at - m_rowStart > m_longestLine))
            tooLarge(QStringLiteral("The file has a line longer than %1 bytes, which cannot be "
                                    "loaded.")
                         .arg(m_longestLine));
        endCell(at);
        const size_t cells = m_ends.size() - m_rowFirstCell;
        if (Q_UNLIKELY(cells > MaxColumns))
            tooLarge(QStringLiteral("The file has a line with too many fields to be loaded."));
        if (Q_UNLIKELY(m_rowFirstCell > MaxFirstCell))
            tooLarge(QStringLiteral("The file has too many fields to be loaded."));
        if (Q_UNLIKELY(m_rows.size() >= MaxRows))
            tooLarge(QStringLiteral("The file has too many lines to be loaded."));
        CellTable::RowSlice row;
        row.start = m_rowStart;
        row.firstCell = quint32(m_rowFirstCell);
        row.cellCount = quint32(cells);
        m_rows.push_back(row);
        m_columns = std::max(m_columns, cells);
        m_rowStart = at + 1;
        m_rowFirstCell = m_ends.size();
    }

    // A last line without a line feed is a row; so is empty data.
    void finish(qsizetype size)
    {
        if (m_rowStart < size || m_rows.empty())
            endRow(size);
    }

    CellTable take(QByteArray bytes)
    {
        return CellTable::fromSlices(
            std::move(bytes), std::move(m_ends), std::move(m_rows), int(m_columns));
    }

private:
    // Every byte ends at most one cell, and one more cell ends the data.
    size_t maxEnds() const { return size_t(m_size) + 1; }

    template <typename T> void grow(std::vector<T> &items, qsizetype done)
    {
        // Extrapolate from the bytes read so far rather than doubling, which
        // could nearly double the peak memory of a large file.
        const double share = double(m_size) / double(std::max<qsizetype>(done, 1));
        size_t wanted = size_t(std::min(double(items.size()) * share * 1.1, double(maxEnds())));
        wanted = std::max(wanted, items.size() + items.size() / 4);
        reserveExactly(items, wanted + 2 * BlockRoom);
    }

    std::vector<quint32> m_ends;
    std::vector<CellTable::RowSlice> m_rows;
    qsizetype m_size;
    qsizetype m_longestLine;
    qsizetype m_rowStart = 0;
    size_t m_rowFirstCell = 0;
    size_t m_columns = 0;
};

#if defined(__SSE2__)
// 64 bytes, as four SSE2 registers.
struct Block
{
    explicit Block(const char *data)
    {
        const auto *at = reinterpret_cast<const __m128i *>(data);
        for (int k = 0; k < 4; ++k)
            part[k] = _mm_loadu_si128(at + k);
    }

    // Bit k set where byte k is the wanted one.
    quint64 find(__m128i wanted) const
    {
        quint64 bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(part[k], wanted))))
                << (16 * k);
        return bits;
    }

    bool contains(__m128i one, __m128i other) const
    {
        __m128i hits = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(part[k], one));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(part[k], other));
        }
        return _mm_movemask_epi8(hits) != 0;
    }

    // The four parts or'ed: a byte's top bit survives from any part.
    __m128i merged() const
    {
        return _mm_or_si128(_mm_or_si128(part[0], part[1]), _mm_or_si128(part[2], part[3]));
    }

    __m128i part[4];
};

// Bit i becomes the parity of bits 0..i: set where a quote has opened quoting
// and no later quote has closed it yet.
quint64 prefixXor(quint64 bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}
#endif

// Drops the carriage returns of data[from, size) and ends the data at a byte
// 26 there; returns the new size. Writes to the buffer only when there is a
// carriage return to drop: writing copies a buffer the caller still shares.
qsizetype cleanUp(QByteArray &bytes, qsizetype from, qsizetype size)
{
    const char *data = bytes.constData();
    if (const void *mark = std::memchr(data + from, EndOfData, size_t(size - from)))
        size = static_cast<const char *>(mark) - data;
    if (const void *first = std::memchr(data + from, CarriageReturn, size_t(size - from)))
        size = dropCarriageReturns(bytes.data(), size, static_cast<const char *>(first) - data);
    return size;
}

} // namespace

CellTable parseCsv(QByteArray bytes, qsizetype longestLine)
{
    // Cell ends are stored as 32-bit offsets from the start of their line.
    longestLine = std::clamp<qsizetype>(longestLine, 0, LongestCsvLine);

    qsizetype size = bytes.size();
    const char *data = bytes.constData();
    SliceBuilder builder(data, size, longestLine);
    qsizetype pos = 0;
    bool inQuotes = false;
    // Plain ASCII, the usual case, is then known to be UTF-8 without a pass
    // of its own over the bytes.
    bool nonAscii = false;

#if defined(__SSE2__)
    const __m128i commas = _mm_set1_epi8(Comma);
    const __m128i quotes = _mm_set1_epi8(Quote);
    const __m128i feeds = _mm_set1_epi8(LineFeed);
    const __m128i returns = _mm_set1_epi8(CarriageReturn);
    const __m128i marks = _mm_set1_epi8(EndOfData);
    quint64 quoted = 0; // all ones while quoting is open at a block's start
    __m128i seen = _mm_setzero_si128(); // every clean block or'ed together
    while (pos + 64 <= size) {
        builder.makeRoom(pos);
        const Block block(data + pos);
        // Carriage returns and byte 26 are rare: one test per block instead
        // of a pass over the file first. No carriage return lies before this
        // block, so dropping them from here on moves no byte already split.
        if (Q_UNLIKELY(block.contains(returns, marks))) {
            size = cleanUp(bytes, pos, size);
            data = bytes.constData();
            continue; // split this block again, now clean
        }
        seen = _mm_or_si128(seen, block.merged());
        quint64 comma = block.find(commas);
        const quint64 quote = block.find(quotes);
        const quint64 feed = block.find(feeds);
        if (quote | quoted) {
            const quint64 inside = prefixXor(quote) ^ quoted;
            comma &= ~inside;
            quoted = quint64(0) - (inside >> 63);
        }
        for (quint64 ends = comma | feed; ends != 0; ends &= ends - 1) {
            const uint bit = qCountTrailingZeroBits(ends);
            if (feed & (quint64(1) << bit))
                builder.endRow(pos + bit);
            else
                builder.endCell(pos + bit);
        }
        pos += 64;
    }
    inQuotes = quoted != 0;
    nonAscii = _mm_movemask_epi8(seen) != 0;
#endif

    // The tail, or the whole file where there is no SSE2.
    size = cleanUp(bytes, pos, size);
    data = bytes.constData();
    nonAscii = nonAscii || std::any_of(data + pos, data + size, [](char c) { return c & 0x80; });
    while (true) {
        builder.makeRoom(pos);
        if (pos == size)
            break;
        for (const qsizetype blockEnd = std::min(pos + 64, size); pos < blockEnd; ++pos) {
            switch (data[pos]) {
            case Quote:
                inQuotes = !inQuotes;
                break;
            case Comma:
                if (!inQuotes)
                    builder.endCell(pos);
                break;
            case LineFeed:
                builder.endRow(pos);
                break;
            default:
                break;
            }
        }
    }
    builder.finish(size);
    // Judged on what the cells hold: the dropped carriage returns and the
    // bytes after a byte 26 are no part of the document.
    const TextEncoding encoding
        = nonAscii ? detectEncoding(QByteArrayView(data, size)) : TextEncoding::Utf8;
    CellTable table = builder.take(std::move(bytes));
    table.setEncoding(encoding);
    return table;
}

} // namespace tabwick
