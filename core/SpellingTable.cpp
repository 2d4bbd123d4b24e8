/*
 * Numbers distinct UTF-8 spellings through an open-addressing hash table whose size is a power of
 * two, so a mask picks the slot. The bytes live in m_bytes; slots point into them and are
 * refreshed only by a rehash, so stored bytes must not move as more are added.
 */
#include "SpellingTable.h"

#include <algorithm>
#include <cstring>

namespace {

quint64 hashBytes(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(n);
    while (n >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        p += 8;
        n -= 8;
    }
    if (n) {
        // Zeroed so the unread high bytes are defined; the length in the seed tells "a" from "a"
        // plus a NUL.
        quint64 w = 0;
        std::memcpy(&w, p, size_t(n));
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
    }
    return h * 0x9E3779B97F4A7C15ull;
}

} // namespace

bool SpellingTable::matches(const Slot &slot, QByteArrayView utf8)
{
    const size_t size = size_t(utf8.size());
    if (slot.size != size)
        return false;
    // Returns before memcmp, since an empty view may hold a null pointer.
    if (size == 0)
        return true;
    const size_t head = std::min<size_t>(size, sizeof slot.head);
    return std::memcmp(slot.head, utf8.data(), head) == 0
        && (size == head || std::memcmp(slot.data + head, utf8.data() + head, size - head) == 0);
}

quint64 SpellingTable::hash(QByteArrayView utf8)
{
    return hashBytes(utf8);
}

// `hash` must be what hash() gives for these bytes, because grow() recomputes it to place entries.
qint32 SpellingTable::intern(QByteArrayView utf8, quint64 hash, Utf8Span *stored)
{
    // Keeps the table at most half full, so probing always meets a free slot: 4096 slots double
    // once 2048 spellings are stored.
    if (size_t(m_bytes.count()) * 2 >= m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
        Slot &entry = m_slots[slot];
        if (!entry.idPlusOne) {
            const qint32 added = qint32(m_bytes.count());
            m_bytes.addUtf8(utf8);
            const Utf8Span copy = m_bytes.utf8At(added);
            entry.data = copy.data;
            entry.idPlusOne = added + 1;
            entry.size = quint32(copy.size);
            if (copy.size)
                std::memcpy(entry.head, copy.data, std::min<size_t>(size_t(copy.size), sizeof entry.head));
            if (stored)
                *stored = copy;
            return added;
        }
        if (matches(entry, utf8)) {
            if (stored)
                *stored = Utf8Span{entry.data, qsizetype(entry.size)};
            return entry.idPlusOne - 1;
        }
    }
}

void SpellingTable::reserve(qsizetype n)
{
    // For n = 3000 the bound is 6002, so 4096 becomes 8192.
    size_t size = m_slots.empty() ? 4096 : m_slots.size();
    while (size < size_t(n) * 2 + 2)
        size *= 2;
    if (size > m_slots.size())
        grow(size);
}

void SpellingTable::grow(size_t size)
{
    if (!size)
        size = m_slots.empty() ? 4096 : m_slots.size() * 2;
    m_slots.assign(size, Slot{});
    const size_t mask = size - 1;
    // Stored spellings are distinct, so the first free slot will do without comparing.
    for (qint32 id = 0; id < qint32(m_bytes.count()); ++id) {
        const Utf8Span bytes = m_bytes.utf8At(id);
        size_t slot = size_t(hashBytes(bytes.view())) & mask;
        while (m_slots[slot].idPlusOne)
            slot = (slot + 1) & mask;
        Slot &entry = m_slots[slot];
        entry.data = bytes.data;
        entry.idPlusOne = id + 1;
        entry.size = quint32(bytes.size);
        if (bytes.size)
            std::memcpy(entry.head, bytes.data, std::min<size_t>(size_t(bytes.size), sizeof entry.head));
    }
}
