#pragma once

#include <QtAlgorithms>
#include <QtGlobal>

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabwick {

// 64 bytes of CSV text, asked where the bytes that matter lie: one bit per
// byte, bit k for byte k. Splitting a file and splitting one of its lines
// both work a block at a time, so neither looks at a byte twice.
class CsvBlock
{
public:
    static constexpr qsizetype Size = 64;

    // The 64 bytes at data, of which only `readable` may be read: the rest
    // are taken as zero bytes, which match none of the bytes asked for.
    CsvBlock(const char *data, qsizetype readable)
    {
        char padded[Size];
        if (readable < Size) {
            std::memcpy(padded, data, size_t(readable));
            std::memset(padded + readable, 0, size_t(Size - readable));
            data = padded;
        }
#if defined(__SSE2__)
        const auto *at = reinterpret_cast<const __m128i *>(data);
        m_part[0] = _mm_loadu_si128(at);
        m_part[1] = _mm_loadu_si128(at + 1);
        m_part[2] = _mm_loadu_si128(at + 2);
        m_part[3] = _mm_loadu_si128(at + 3);
#else
        std::memcpy(m_bytes, data, Size);
#endif
    }

    quint64 bitsOf(char byte) const
    {
#if defined(__SSE2__)
        const __m128i wanted = _mm_set1_epi8(byte);
        const auto bitsIn = [wanted](__m128i part) {
            return quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(part, wanted))));
        };
        return bitsIn(m_part[0]) | bitsIn(m_part[1]) << 16 | bitsIn(m_part[2]) << 32
            | bitsIn(m_part[3]) << 48;
#else
        quint64 bits = 0;
        for (int k = 0; k < Size; ++k)
            bits |= quint64(m_bytes[k] == byte) << k;
        return bits;
#endif
    }

    bool containsEither(char one, char other) const
    {
#if defined(__SSE2__)
        const __m128i first = _mm_set1_epi8(one);
        const __m128i second = _mm_set1_epi8(other);
        const auto hitsIn = [&](__m128i part) {
            return _mm_or_si128(_mm_cmpeq_epi8(part, first), _mm_cmpeq_epi8(part, second));
        };
        const __m128i hits = _mm_or_si128(_mm_or_si128(hitsIn(m_part[0]), hitsIn(m_part[1])),
            _mm_or_si128(hitsIn(m_part[2]), hitsIn(m_part[3])));
        return _mm_movemask_epi8(hits) != 0;
#else
        return std::memchr(m_bytes, one, Size) || std::memchr(m_bytes, other, Size);
#endif
    }

    // Whether any byte is 128 or above, so not ASCII.
    bool hasHighBytes() const
    {
#if defined(__SSE2__)
        const __m128i merged
            = _mm_or_si128(_mm_or_si128(m_part[0], m_part[1]), _mm_or_si128(m_part[2], m_part[3]));
        return _mm_movemask_epi8(merged) != 0;
#else
        for (char byte : m_bytes) {
            if (byte & 0x80)
                return true;
        }
        return false;
#endif
    }

private:
#if defined(__SSE2__)
    __m128i m_part[4];
#else
    char m_bytes[Size];
#endif
};

// Bit i becomes the parity of bits 0..i: over the quote bits of a block, set
// where a quote has opened quoting and no later quote has closed it yet.
constexpr quint64 prefixXor(quint64 bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// Bits 0..bit set.
constexpr quint64 bitsUpTo(uint bit)
{
    return (quint64(2) << bit) - 1;
}

// Drops the commas of `commas` that lie inside quotes. `quoted` is all ones
// when quoting is open where the block starts, and becomes what it is where
// the block ends. Returns the bits inside quotes (their parity per byte).
inline quint64 dropQuotedCommas(quint64 &commas, quint64 quotes, quint64 &quoted)
{
    if ((quotes | quoted) == 0)
        return 0;
    const quint64 inside = prefixXor(quotes) ^ quoted;
    commas &= ~inside;
    quoted = quint64(0) - (inside >> 63);
    return inside;
}

// The commas that end cells in the block of a line that starts at `pos`:
// those outside quotes and before the line's end. `quotedBits` carries the
// quoting from one block of the line to the next.
inline quint64 cellEndsInBlock(
    const char *line, qsizetype size, qsizetype pos, const char *readableEnd, quint64 &quotedBits)
{
    const CsvBlock block(line + pos, readableEnd - (line + pos));
    quint64 commas = block.bitsOf(',');
    dropQuotedCommas(commas, block.bitsOf('"'), quotedBits);
    if (size - pos < CsvBlock::Size)
        commas &= (quint64(1) << (size - pos)) - 1;
    return commas;
}

// Calls visit(column, cell) for the cells of a line in order, until visit
// returns true; returns that column, or -1 when every cell was visited.
// A comma ends a cell unless quoting is open; `quoted` says whether it is
// open where the line starts. Whole blocks are read from the line while they
// end by `readableEnd`, the end of the buffer that holds it.
template <typename Visit>
int forEachCellOfLine(
    const char *line, qsizetype size, bool quoted, const char *readableEnd, Visit visit)
{
    quint64 quotedBits = quoted ? ~quint64(0) : 0;
    qsizetype begin = 0;
    int column = 0;
    for (qsizetype pos = 0; pos < size; pos += CsvBlock::Size) {
        quint64 commas = cellEndsInBlock(line, size, pos, readableEnd, quotedBits);
        for (; commas != 0; commas &= commas - 1) {
            const qsizetype end = pos + qCountTrailingZeroBits(commas);
            if (visit(column, QByteArrayView(line + begin, end - begin)))
                return column;
            ++column;
            begin = end + 1;
        }
    }
    return visit(column, QByteArrayView(line + begin, size - begin)) ? column : -1;
}

// The cell at `column` of a line, as forEachCellOfLine() finds it, but a
// block's commas are counted at once instead of visited one by one; empty
// when the line has no such cell.
inline QByteArrayView cellOfLine(
    const char *line, qsizetype size, bool quoted, const char *readableEnd, int column)
{
    quint64 quotedBits = quoted ? ~quint64(0) : 0;
    qsizetype begin = column == 0 ? 0 : -1;
    int commasBefore = column; // still to pass until the cell begins
    for (qsizetype pos = 0; pos < size; pos += CsvBlock::Size) {
        quint64 commas = cellEndsInBlock(line, size, pos, readableEnd, quotedBits);
        if (begin < 0) {
            const int count = qPopulationCount(commas);
            if (count < commasBefore) {
                commasBefore -= count;
                continue;
            }
            for (; commasBefore > 1; --commasBefore)
                commas &= commas - 1;
            begin = pos + qCountTrailingZeroBits(commas) + 1;
            commas &= commas - 1;
        }
        if (commas != 0)
            return QByteArrayView(line + begin, pos + qCountTrailingZeroBits(commas) - begin);
    }
    if (begin < 0)
        return {};
    return QByteArrayView(line + begin, size - begin);
}

} // namespace tabwick
