#include "SpellingTable.h"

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
        quint64 w = 0;
        std::memcpy(&w, p, size_t(n));
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
    }
    return h * 0x9E3779B97F4A7C15ull;
}

} // namespace

qint32 SpellingTable::intern(QByteArrayView utf8)
{
    if (m_slots.empty() || qsizetype(m_hashes.size()) * 2 >= qsizetype(m_slots.size()))
        grow();
    const quint64 h = hashBytes(utf8);
    const quint32 tag = quint32(h >> 32);
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = size_t(h) & mask;; slot = (slot + 1) & mask) {
        const qint32 id = m_slots[slot];
        if (id < 0) {
            const qint32 added = qint32(m_hashes.size());
            m_bytes.addUtf8(utf8);
            m_hashes.push_back(tag);
            m_slots[slot] = added;
            return added;
        }
        if (m_hashes[size_t(id)] == tag && m_bytes.utf8At(id).view() == utf8)
            return id;
    }
}

void SpellingTable::grow()
{
    const size_t size = m_slots.empty() ? 1024 : m_slots.size() * 2;
    m_slots.assign(size, -1);
    const size_t mask = size - 1;
    for (qint32 id = 0; id < qint32(m_hashes.size()); ++id) {
        size_t slot = size_t(hashBytes(m_bytes.utf8At(id).view())) & mask;
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = id;
    }
}
