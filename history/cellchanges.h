#pragma once

#include "cellposition.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace tabwick {

// Cells and the bytes each one gets, the texts one after another in one
// buffer: a replacement across the table holds two allocations, not one per cell.
class CellChanges
{
public:
    int count() const { return int(m_changes.size()); }
    bool isEmpty() const { return m_changes.empty(); }
    CellPosition cell(int i) const { return m_changes[size_t(i)].cell; }
    QByteArrayView text(int i) const
    {
        const qsizetype begin = i == 0 ? 0 : m_changes[size_t(i) - 1].end;
        return QByteArrayView(m_bytes.constData() + begin, m_changes[size_t(i)].end - begin);
    }
    qsizetype heldBytes() const
    {
        return m_bytes.size() + qsizetype(m_changes.size() * sizeof(Change));
    }

    void reserve(int cells, qsizetype bytes)
    {
        m_changes.reserve(size_t(cells));
        m_bytes.reserve(bytes);
    }
    void add(CellPosition cell, QByteArrayView text)
    {
        m_bytes.append(text);
        m_changes.push_back({ cell, m_bytes.size() });
    }
    // Appends the changes of `later`, which come after these in table order.
    void append(const CellChanges &later)
    {
        const qsizetype offset = m_bytes.size();
        m_bytes.append(later.m_bytes);
        m_changes.reserve(m_changes.size() + later.m_changes.size());
        for (const Change &change : later.m_changes)
            m_changes.push_back({ change.cell, change.end + offset });
    }

private:
    struct Change
    {
        CellPosition cell;
        qsizetype end; // where its text ends in m_bytes
    };

    QByteArray m_bytes;
    std::vector<Change> m_changes;
};

} // namespace tabwick
