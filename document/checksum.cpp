/*
 * Computes one checksum for a file's bytes by two routes that must agree: FileChecksum over bytes
 * in memory, StreamChecksum over pieces as they come. Both hash each segment of SegmentSize bytes
 * with a fresh Hash64, the last one perhaps shorter, and pass the hashes in file order with the
 * total size to fold(). A change to the cutting or the order on one route has to be made on the
 * other.
 */
#include "checksum.h"

#include <algorithm>
#include <cstring>

namespace tabwick {

namespace {

// All five are odd, so multiplying by one modulo 2^64 keeps different values different.
constexpr quint64 Prime1 = 0x9e3779b185ebca87;
constexpr quint64 Prime2 = 0xc2b2ae3d27d4eb4f;
constexpr quint64 Prime3 = 0x165667b19e3779f9;
constexpr quint64 Prime4 = 0x85ebca77c2b2ae63;
constexpr quint64 Prime5 = 0x27d4eb2f165667c5;

// Needs bits from 1 to 63: with 0 the right shift would be by 64, which is undefined.
quint64 rotate(quint64 value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

quint64 mixIn(quint64 lane, quint64 word)
{
    return rotate(lane + word * Prime2, 31) * Prime1;
}

quint64 word64(const char *bytes)
{
    // Copied rather than cast, as the bytes may lie at any alignment. The word takes the machine's
    // own byte order, and so does the hash.
    quint64 word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

quint64 avalanche(quint64 hash)
{
    hash ^= hash >> 33;
    hash *= Prime2;
    hash ^= hash >> 29;
    hash *= Prime3;
    hash ^= hash >> 32;
    return hash;
}

// Folds a sequence of 64-bit values and their count into one.
quint64 fold(const std::vector<quint64> &hashes, qint64 size)
{
    Hash64 folded;
    for (const quint64 hash : hashes)
        folded.add(QByteArrayView(reinterpret_cast<const char *>(&hash), sizeof hash));
    folded.add(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
    return folded.value();
}

} // namespace

void Hash64::add(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype size = bytes.size();
    m_total += quint64(size);
    // Tops up a block left unfinished by the last call: with 10 bytes pending and 30 arriving, 22
    // complete the block and 8 are left pending.
    if (m_pendingSize > 0) {
        const int taken = int(std::min<qsizetype>(size, Block - m_pendingSize));
        std::memcpy(m_pending.data() + m_pendingSize, data, size_t(taken));
        m_pendingSize += taken;
        data += taken;
        size -= taken;
        if (m_pendingSize < Block)
            return;
        addBlock(m_pending.data());
        m_pendingSize = 0;
    }
    for (; size >= Block; data += Block, size -= Block)
        addBlock(data);
    // Fewer than 32 bytes remain and nothing is pending, so they go to the front of the buffer.
    std::memcpy(m_pending.data(), data, size_t(size));
    m_pendingSize = int(size);
}

void Hash64::addBlock(const char *block)
{
    // Four lanes apart, so the processor works on them at once.
    m_lanes[0] = mixIn(m_lanes[0], word64(block));
    m_lanes[1] = mixIn(m_lanes[1], word64(block + 8));
    m_lanes[2] = mixIn(m_lanes[2], word64(block + 16));
    m_lanes[3] = mixIn(m_lanes[3], word64(block + 24));
}

quint64 Hash64::value() const
{
    // Works on a copy of the state, so more bytes may be added afterwards.
    quint64 hash = rotate(m_lanes[0], 1) + rotate(m_lanes[1], 7) + rotate(m_lanes[2], 12)
        + rotate(m_lanes[3], 18);
    for (const quint64 lane : m_lanes)
        hash = (hash ^ mixIn(0, lane)) * Prime1 + Prime4;
    hash += m_total;
    int at = 0;
    // The tail goes in as whole words, then single bytes: 13 pending bytes make one word and five
    // bytes. Bytes past m_pendingSize may be left from an earlier block and are not read.
    for (; at + 8 <= m_pendingSize; at += 8)
        hash = rotate(hash ^ mixIn(0, word64(m_pending.data() + at)), 27) * Prime1 + Prime4;
    for (; at < m_pendingSize; ++at)
        hash = rotate(hash ^ (quint64(quint8(m_pending[size_t(at)])) * Prime5), 11) * Prime1;
    return avalanche(hash);
}

// Rounds up, so a started segment counts and an empty file has none. m_hashed takes its size from
// m_hashes, which must stay declared before it.
FileChecksum::FileChecksum(qint64 size)
    : m_size(size)
    , m_hashes(size_t((size + SegmentSize - 1) / SegmentSize))
    , m_hashed(m_hashes.size())
{
}

void FileChecksum::hashSegment(const char *data, qint64 segment)
{
    const qint64 start = segment * SegmentSize;
    const qint64 end = std::min(start + SegmentSize, m_size);
    m_hashes[size_t(segment)] = Hash64::of(QByteArrayView(data + start, end - start));
    m_hashed[size_t(segment)] = 1;
}

void FileChecksum::hashSegmentsWithin(const char *data, qint64 from, qint64 to)
{
    const qint64 segments = qint64(m_hashes.size());
    // Starts at the first segment that begins at or after `from`: from the middle of segment 0
    // that is segment 1. The last segment is whole once `to` reaches the file's size.
    for (qint64 segment = (from + SegmentSize - 1) / SegmentSize; segment < segments; ++segment) {
        if (std::min((segment + 1) * SegmentSize, m_size) > to)
            return;
        hashSegment(data, segment);
    }
}

quint64 FileChecksum::value(const char *data)
{
    // Fills in segments that straddled two parts, so `data` must hold the whole file and the
    // hashing threads must be done.
    for (size_t segment = 0; segment < m_hashes.size(); ++segment) {
        if (!m_hashed[segment])
            hashSegment(data, qint64(segment));
    }
    return fold(m_hashes, m_size);
}

quint64 FileChecksum::of(QByteArrayView bytes)
{
    FileChecksum checksum(bytes.size());
    return checksum.value(bytes.data());
}

void StreamChecksum::add(QByteArrayView bytes)
{
    m_size += bytes.size();
    while (!bytes.isEmpty()) {
        const qsizetype taken
            = qsizetype(std::min<qint64>(bytes.size(), FileChecksum::SegmentSize - m_inSegment));
        m_segment.add(bytes.first(taken));
        bytes = bytes.sliced(taken);
        m_inSegment += taken;
        // Closed as soon as it is full, so a size that is an exact multiple of SegmentSize leaves
        // no empty segment to be counted in value().
        if (m_inSegment == FileChecksum::SegmentSize) {
            m_hashes.push_back(m_segment.value());
            m_segment = {};
            m_inSegment = 0;
        }
    }
}

quint64 StreamChecksum::value() const
{
    std::vector<quint64> hashes = m_hashes;
    if (m_inSegment > 0)
        hashes.push_back(m_segment.value());
    return fold(hashes, m_size);
}

} // namespace tabwick
