/*
 * Copies each new spelling's bytes into an arena and lists them by number; the slots are only an
 * index, which grow() rebuilds from that list. The header's intern() makes room first, then probes
 * and calls add().
 */
#include "SpellingTable.h"

#include <algorithm>
#include <cstring>

void SpellingTable::fill(Slot &slot, qint32 id, QByteArrayView bytes)
{
    slot.data = bytes.data();
    // Plus one, so that a zeroed slot reads as free.
    slot.idPlusOne = id + 1;
    slot.size = quint32(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(slot.head, bytes.data(), std::min<size_t>(size_t(bytes.size()), sizeof slot.head));
}

qint32 SpellingTable::add(Slot &slot, QByteArrayView utf8)
{
    // Taken before the append below, which raises count().
    const qint32 added = qint32(count());
    char *copy = m_bytes.allocate(size_t(utf8.size()));
    if (!utf8.isEmpty())
        std::memcpy(copy, utf8.data(), size_t(utf8.size()));
    m_spellings.emplace_back(copy, utf8.size());
    fill(slot, added, m_spellings.back());
    return added;
}

qint32 SpellingTable::find(QByteArrayView utf8) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    // Ends at a free slot at the latest, since intern() grows a half-full table before adding.
    for (size_t slot = size_t(hash(utf8)) & mask;; slot = (slot + 1) & mask) {
        const Slot &entry = m_slots[slot];
        if (!entry.idPlusOne)
            return -1;
        if (matches(entry, utf8))
            return entry.idPlusOne - 1;
    }
}

void SpellingTable::reserve(qsizetype n)
{
    m_spellings.reserve(size_t(n));
    size_t size = m_slots.empty() ? firstSize : m_slots.size();
    // For n = 100 at least 202 slots are needed, so 64 doubles to 256, still a power of two as the
    // mask requires.
    while (size < size_t(n) * 2 + 2)
        size *= 2;
    if (size > m_slots.size())
        grow(size);
}

void SpellingTable::grow(size_t size)
{
    if (!size)
        size = m_slots.empty() ? firstSize : m_slots.size() * 2;
    m_slots.assign(size, Slot{});
    const size_t mask = size - 1;
    for (qint32 id = 0; id < qint32(count()); ++id) {
        const QByteArrayView bytes = m_spellings[size_t(id)];
        size_t slot = size_t(hash(bytes)) & mask;
        // The listed spellings are distinct, so the first free slot will do without comparing.
        while (m_slots[slot].idPlusOne)
            slot = (slot + 1) & mask;
        fill(m_slots[slot], id, bytes);
    }
}
