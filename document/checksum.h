#pragma once

#include <QByteArrayView>

#include <array>
#include <vector>

namespace tabwick {

// A fast 64-bit hash of a stream of bytes, to recognise bytes seen before
// (not to resist forgery). How the stream is cut into add() calls does not
// change the result.
class Hash64
{
public:
    void add(QByteArrayView bytes);
    quint64 value() const;

    static quint64 of(QByteArrayView bytes)
    {
        Hash64 hash;
        hash.add(bytes);
        return hash.value();
    }

private:
    static constexpr int Block = 32;

    void addBlock(const char *block);

    std::array<quint64, 4> m_lanes { 0x60ea27eeadc0b5d6, 0xc2b2ae3d27d4eb4f, 0,
        0x61c8864e7a143579 };
    std::array<char, Block> m_pending {};
    int m_pendingSize = 0;
    quint64 m_total = 0;
};

// The checksum of a whole file: the hash of each segment of it, folded in
// order. Segments let the threads that read a file hash each its own part
// as it comes in, while it is still in the processor's cache.
class FileChecksum
{
public:
    static constexpr qint64 SegmentSize = qint64(1) << 20;

    explicit FileChecksum(qint64 size);

    // Hashes the segments of the file's bytes at `data` that lie whole in
    // [from, to). Threads may do this at once for parts that do not overlap.
    void hashSegmentsWithin(const char *data, qint64 from, qint64 to);
    // The checksum, once every segment is hashed: those not whole in any one
    // part are hashed now.
    quint64 value(const char *data);

    // The checksum of bytes in memory.
    static quint64 of(QByteArrayView bytes);

private:
    void hashSegment(const char *data, qint64 segment);

    qint64 m_size;
    std::vector<quint64> m_hashes;
    // Bytes, not bits: threads mark their own segments at once.
    std::vector<quint8> m_hashed;
};

// The same checksum over bytes written one piece after another.
class StreamChecksum
{
public:
    void add(QByteArrayView bytes);
    quint64 value() const;

private:
    std::vector<quint64> m_hashes;
    Hash64 m_segment;
    qint64 m_inSegment = 0;
    qint64 m_size = 0;
};

} // namespace tabwick
