#pragma once

#include "referencelist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <mutex>
#include <vector>

namespace tabwick {

// The entry names a reference list knows: the names of the entries in its
// values, in list order, each once. Names compare byte for byte. Looking a
// name up costs one hash; a suggestion for an unknown one looks at the few
// names that share a two-deletion variant of its start with it, not at all.
class ReferenceNames
{
public:
    ReferenceNames() = default;
    explicit ReferenceNames(const ReferenceList &list);
    ReferenceNames(const ReferenceNames &) = delete;
    ReferenceNames &operator=(const ReferenceNames &) = delete;

    int count() const { return int(m_ends.size()); }
    QByteArrayView name(int index) const;
    bool contains(QByteArrayView name) const { return contains(name, hashOf(name)); }

    // The reads of memory of one lookup wait on each other, those of
    // different names need not: a check hashes the names it meets and
    // prefetches their slots, then the names those slots point at, then
    // looks them up.
    static size_t hashOf(QByteArrayView name);
    void prefetchSlot(size_t hash) const;
    void prefetchNameInSlot(size_t hash) const;
    bool contains(QByteArrayView name, size_t hash) const;

    // The known name to offer for `unknown`: one that differs from it only in
    // the case of ASCII letters, else the nearest within two edits (bytes
    // inserted, deleted or replaced); of equals, the list's first. Its index,
    // or -1 when none is near. Safe to call from several threads at once.
    int suggestionFor(QByteArrayView unknown) const;

    // At most this many edits apart, a known name is offered.
    static constexpr int MostEdits = 2;

private:
    void add(QByteArrayView name);
    void place(int index, size_t hash);
    void buildSuggestionIndex() const;
    int nearestTo(QByteArrayView unknown) const;

    // The names one after another, and where each ends.
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;
    // Open addressing, at most half full. A slot holds where a name's bytes
    // lie (-1 when free) beside its length and the low half of its hash, so
    // a lookup reads them only when those are equal, and at once.
    struct Slot
    {
        qsizetype begin = -1;
        quint32 hash = 0;
        quint32 length = 0;
    };
    std::vector<Slot> m_slots;

    // Built at the first suggestion asked for, once.
    mutable std::once_flag m_suggestionIndexBuilt;
    // Each unknown name's suggestion once made: the list never changes.
    mutable std::mutex m_madeLock;
    mutable QHash<QByteArray, int> m_made;
    // Names with A-Z read as a-z, to the first name of each.
    mutable QHash<QByteArray, int> m_caseless;
    // Each name's variants with up to two bytes of its start deleted, as
    // (hash << 32 | name index), sorted.
    mutable std::vector<quint64> m_variants;
};

// The number of edits (bytes inserted, deleted or replaced) that turn `a`
// into `b`, when at most `limit`; else limit + 1. Linear in the lengths.
int editDistanceWithin(QByteArrayView a, QByteArrayView b, int limit);

} // namespace tabwick
