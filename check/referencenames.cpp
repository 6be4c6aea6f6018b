#include "referencenames.h"

#include "entrygrammar.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <limits>

namespace tabwick {

namespace {

// Suggestions look at the variants of a name's first bytes only: two names
// within two edits of each other have a common variant of their starts too,
// and a long name then costs no more than a short one. Eight bytes give 37
// variants a name, which keeps the index small enough to build at the first
// check; names that share a variant by chance are weeded out by the exact
// edit distance.
constexpr qsizetype IndexedStart = 8;
// The start itself, without one byte, and without two.
constexpr qsizetype MostVariants = 1 + IndexedStart + IndexedStart * (IndexedStart - 1) / 2;

// The hashes of the variants of `name`'s start with zero, one or two bytes
// deleted, each once.
QVarLengthArray<quint32, MostVariants> startVariantHashes(QByteArrayView name)
{
    const QByteArrayView start = name.first(std::min(name.size(), IndexedStart));
    const qsizetype length = start.size();
    QVarLengthArray<quint32, MostVariants> hashes;
    char variant[IndexedStart] = {};
    const auto addWithout = [&](qsizetype first, qsizetype second) {
        qsizetype size = 0;
        for (qsizetype i = 0; i < length; ++i) {
            if (i != first && i != second)
                variant[size++] = start[i];
        }
        hashes.append(quint32(ReferenceNames::hashOf(QByteArrayView(variant, size))));
    };
    addWithout(-1, -1);
    for (qsizetype first = 0; first < length; ++first) {
        addWithout(first, -1);
        for (qsizetype second = first + 1; second < length; ++second)
            addWithout(first, second);
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

} // namespace

int editDistanceWithin(QByteArrayView a, QByteArrayView b, int limit)
{
    const qsizetype lengthA = a.size();
    const qsizetype lengthB = b.size();
    // One edit changes the length by at most one. This test also keeps the index of the final cell
    // inside the band.
    if (std::abs(lengthA - lengthB) > limit)
        return limit + 1;
    // Only the cells of the table within `limit` of its diagonal can stay
    // within `limit`: band[k] is cell (i, i + k - limit).
    constexpr int Far = std::numeric_limits<int>::max() / 2;
    // The extra element past the band is never written after the fill, so reading previous[k + 1]
    // at the band's edge gives Far.
    const int width = 2 * limit + 1;
    QVarLengthArray<int, 8> previous(width + 1);
    QVarLengthArray<int, 8> current(width + 1);
    std::fill(previous.begin(), previous.end(), Far);
    std::fill(current.begin(), current.end(), Far);
    // Row 0: making the first j bytes of `b` from nothing takes j insertions.
    for (int k = limit; k < width; ++k)
        previous[k] = k - limit <= lengthB ? k - limit : Far;
    for (qsizetype i = 1; i <= lengthA; ++i) {
        int best = Far;
        for (int k = 0; k < width; ++k) {
            const qsizetype j = i + k - limit;
            int cell = Far;
            if (j == 0) {
                cell = int(i);
            } else if (j > 0 && j <= lengthB) {
                // The band moves one column right with each row, so the same k in the previous row
                // is the diagonal neighbour (keep or replace), k + 1 the cell above (delete), and
                // k - 1 in this row the cell to the left (insert).
                cell = previous[k] + (a[i - 1] != b[j - 1]);
                cell = std::min(cell, previous[k + 1] + 1);
                if (k > 0)
                    cell = std::min(cell, current[k - 1] + 1);
            }
            current[k] = cell;
            best = std::min(best, cell);
        }
        // The smallest value of a row never falls in later rows, so the result is already out of
        // reach.
        if (best > limit)
            return limit + 1;
        std::swap(previous, current);
    }
    // After the last swap `previous` is the final row. For "lazer" and "laser" with limit 2 the
    // index is 5 - 5 + 2 = 2, and the cell holds 1.
    return std::min(previous[lengthB - lengthA + limit], limit + 1);
}

ReferenceNames::ReferenceNames(const ReferenceList &list)
{
    for (const QByteArray &value : list.Values) {
        forEachEntryPiece(value, [&](const EntryPiece &piece) {
            if (piece.isEntry())
                add(piece.nameIn(value));
        });
    }
}

QByteArrayView ReferenceNames::name(int index) const
{
    const qsizetype begin = index == 0 ? 0 : m_ends[size_t(index) - 1];
    return QByteArrayView(m_bytes.constData() + begin, m_ends[size_t(index)] - begin);
}

size_t ReferenceNames::hashOf(QByteArrayView name)
{
    return qHashBits(name.data(), size_t(name.size()), 0);
}

void ReferenceNames::prefetchSlot(size_t hash) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

void ReferenceNames::prefetchNameInSlot(size_t hash) const
{
    if (m_slots.empty())
        return;
    // Only the first slot is tried: a name that was pushed further along is still found by
    // contains(), just without the prefetch.
    const Slot &slot = m_slots[hash & (m_slots.size() - 1)];
    if (slot.begin >= 0 && slot.hash == quint32(hash))
        __builtin_prefetch(m_bytes.constData() + slot.begin);
}

bool ReferenceNames::contains(QByteArrayView name, size_t hash) const
{
    if (m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    // The slot count is a power of two, so the mask wraps the walk; as half the slots or more are
    // free, it always reaches a free one and ends.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot slot = m_slots[at];
        if (slot.begin < 0)
            return false;
        if (slot.hash == quint32(hash) && slot.length == name.size()
            && QByteArrayView(m_bytes.constData() + slot.begin, slot.length) == name)
            return true;
    }
}

// The name's bytes and end must be stored already, and the name must not be in a slot yet, as no
// duplicate is looked for here.
void ReferenceNames::place(int index, size_t hash)
{
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    while (m_slots[at].begin >= 0)
        at = (at + 1) & mask;
    const QByteArrayView placed = name(index);
    // An offset rather than a pointer, since m_bytes may move when later names are appended.
    m_slots[at] = { placed.data() - m_bytes.constData(), quint32(hash), quint32(placed.size()) };
}

void ReferenceNames::add(QByteArrayView name)
{
    // No cell holds 4 GiB (a row's cells end within it), so neither does a
    // name found in one; the slots keep lengths in 32 bits.
    if (name.size() > std::numeric_limits<quint32>::max() || contains(name))
        return;
    m_bytes.append(name);
    m_ends.push_back(m_bytes.size());
    const int added = count() - 1;
    if (m_slots.size() >= 2 * m_ends.size()) {
        place(added, hashOf(name));
        return;
    }
    // Growing changes the mask and with it each name's slot, so all are placed again, the new one
    // included. The first 8 names fit 16 slots; the ninth needs 18, rounded up to 32.
    m_slots.assign(std::bit_ceil(std::max<size_t>(16, 2 * m_ends.size())), Slot {});
    for (int index = 0; index < count(); ++index)
        place(index, hashOf(this->name(index)));
}

void ReferenceNames::buildSuggestionIndex() const
{
    // Backwards, because a later insert replaces an earlier one: the lowest index with the same
    // lowered name stays.
    for (int index = count() - 1; index >= 0; --index)
        m_caseless.insert(name(index).toByteArray().toLower(), index);
    for (int index = 0; index < count(); ++index) {
        for (const quint32 hash : startVariantHashes(name(index)))
            m_variants.push_back(quint64(hash) << 32 | quint32(index));
    }
    std::sort(m_variants.begin(), m_variants.end());
}

int ReferenceNames::suggestionFor(QByteArrayView unknown) const
{
    std::call_once(m_suggestionIndexBuilt, [this] { buildSuggestionIndex(); });
    // Borrows the caller's bytes for the lookup only; the insert below makes its own copy, as the
    // cache outlives them.
    const QByteArray key = QByteArray::fromRawData(unknown.data(), unknown.size());
    {
        const std::lock_guard lock(m_madeLock);
        if (const auto made = m_made.constFind(key); made != m_made.cend())
            return *made;
    }
    // Worked out without the lock, so other threads need not wait. Two threads may do the same
    // name at once, but they insert the same answer. A -1 is cached too.
    const int nearest = nearestTo(unknown);
    const std::lock_guard lock(m_madeLock);
    m_made.insert(unknown.toByteArray(), nearest);
    return nearest;
}

int ReferenceNames::nearestTo(QByteArrayView unknown) const
{
    // Comes before the edit distance, which counts each change of case: "LASER" is five edits from
    // "laser" and would be too far.
    if (const auto sameLetters = m_caseless.constFind(unknown.toByteArray().toLower());
        sameLetters != m_caseless.cend())
        return *sameLetters;
    QVarLengthArray<int, 64> candidates;
    for (const quint32 hash : startVariantHashes(unknown)) {
        // With index 0 in the low half, this is the least value the hash can have, so the search
        // lands on its first name.
        const quint64 first = quint64(hash) << 32;
        for (auto at = std::lower_bound(m_variants.begin(), m_variants.end(), first);
             at != m_variants.end() && (*at >> 32) == hash; ++at)
            candidates.append(int(quint32(*at)));
    }
    // In list order, so the first of equally near names wins.
    std::sort(candidates.begin(), candidates.end());
    int best = -1;
    // Names beyond MostEdits come back as MostEdits + 1, which is not below this start, so they
    // are never chosen.
    int bestEdits = MostEdits + 1;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (i > 0 && candidates[i] == candidates[i - 1])
            continue;
        const int edits = editDistanceWithin(unknown, name(candidates[i]), MostEdits);
        if (edits < bestEdits) {
            best = candidates[i];
            bestEdits = edits;
        }
    }
    return best;
}

} // namespace tabwick
