/*
 * Searches bytes for a needle by filtering possible starts cheaply and comparing in full only
 * where the filter passes. The constructor stores the needle's first and last byte in both cases,
 * indexIn() filters with them, and equalAt() confirms. With SSE2, 16 starts are filtered at once
 * by both bytes; fewer starts, or a build without SSE2, go through a loop that filters by the
 * first byte.
 */
#include "bytefinder.h"

#include "caseless.h"

#include <QtAlgorithms>

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabwick {

ByteFinder::ByteFinder(QByteArray needle, bool matchCase)
    : m_needle(std::move(needle))
    , m_matchCase(matchCase)
{
    if (m_needle.isEmpty())
        return;
    const char first = m_needle.front();
    const char last = m_needle.back();
    // When case matters both slots hold the same byte, so the filter can test two values without
    // asking which mode is on.
    m_first[0] = m_first[1] = first;
    m_last[0] = m_last[1] = last;
    if (!matchCase) {
        m_first[1] = otherAsciiCase(first);
        m_last[1] = otherAsciiCase(last);
    }
}

// The caller must ensure that the needle's full length can be read from `at`.
bool ByteFinder::equalAt(const char *at) const
{
    const QByteArrayView there(at, m_needle.size());
    if (m_matchCase)
        return std::memcmp(at, m_needle.constData(), size_t(m_needle.size())) == 0;
    return sameTextIgnoringCase(there, m_needle);
}

qsizetype ByteFinder::indexIn(QByteArrayView haystack, qsizetype from) const
{
    const qsizetype length = m_needle.size();
    // Subtracting avoids an overflow in from + length; a `from` past the end makes the difference
    // negative and returns -1 as well.
    if (length == 0 || from < 0 || haystack.size() - from < length)
        return -1;
    const char *bytes = haystack.data();
    const qsizetype lastStart = haystack.size() - length;
    qsizetype at = from;
#if defined(__SSE2__)
    // 16 starts at once: both loads end inside the haystack.
    const __m128i first0 = _mm_set1_epi8(m_first[0]);
    const __m128i first1 = _mm_set1_epi8(m_first[1]);
    const __m128i last0 = _mm_set1_epi8(m_last[0]);
    const __m128i last1 = _mm_set1_epi8(m_last[1]);
    // The 16 starts from `block` on that may begin the needle.
    const auto candidatesAt = [&](qsizetype block) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + block));
        // Byte i here is where a needle starting at block + i would end, so bit i of both
        // comparisons speaks of the same start.
        const __m128i tails
            = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + block + length - 1));
        const __m128i candidates = _mm_and_si128(
            _mm_or_si128(_mm_cmpeq_epi8(heads, first0), _mm_cmpeq_epi8(heads, first1)),
            _mm_or_si128(_mm_cmpeq_epi8(tails, last0), _mm_cmpeq_epi8(tails, last1)));
        return uint(_mm_movemask_epi8(candidates));
    };
    const auto firstIn = [&](qsizetype block, uint bits) -> qsizetype {
        // Each round clears the lowest set bit, so starts are tried in rising order and the first
        // match wins: bits 10100 try 2, then 4.
        for (; bits != 0; bits &= bits - 1) {
            const qsizetype start = block + qCountTrailingZeroBits(bits);
            if (equalAt(bytes + start))
                return start;
        }
        return -1;
    };
    if (lastStart - from + 1 >= 16) {
        for (; at + 16 <= lastStart + 1; at += 16) {
            if (const qsizetype found = firstIn(at, candidatesAt(at)); found >= 0)
                return found;
        }
        // The last starts as one block that overlaps the one before it; the
        // starts both hold are no match, or the loop would have returned.
        if (at <= lastStart) {
            // With starts 0 to 19, the loop covers 0 to 15 and this block 4 to 19. It cannot begin
            // before `from`, as there are at least 16 starts.
            const qsizetype block = lastStart - 15;
            return firstIn(block, candidatesAt(block));
        }
        return -1;
    }
#endif
    for (; at <= lastStart; ++at) {
        if ((bytes[at] == m_first[0] || bytes[at] == m_first[1]) && equalAt(bytes + at))
            return at;
    }
    return -1;
}

} // namespace tabwick
