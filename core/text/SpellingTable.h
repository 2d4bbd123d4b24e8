#pragma once

#include "BulkMemory.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// Every distinct spelling of a word met in a transcript, numbered from 0 in
// the order met. A transcript of a million lines holds some tens of thousands
// of spellings, so whatever costs a collation, a decoding or an allocation is
// done once per spelling through this table, never per line.
//
// A table of our own rather than QHash: interning the benchmark's million
// words takes 38 ms here against 47 ms with QHash<QByteArrayView, qint32>
// and a copy of each new spelling, and its slots can be fetched into cache a
// batch of lines ahead (see CtmTranscript::findWords).
class SpellingTable
{
public:
    // The number of the spelling given as UTF-8, numbering it when new.
    qint32 intern(QByteArrayView utf8) { return intern(utf8, hash(utf8)); }
    // The same with the spelling's hash() already made, after prefetch()
    // has had its slot brought into cache while other work went on.
    // (Inline, as the hash and the look-up of every word of a transcript:
    // as calls they cost some 15 instructions a word.)
    qint32 intern(QByteArrayView utf8, quint64 hash);
    static quint64 hash(QByteArrayView utf8);
    // Bytes 0 .. n - 1 (1 <= n <= 7) as the low bytes of a number, as
    // memcpy into a zeroed one gives them, but read straight from p: copied
    // into a number in memory and read back whole, they waited on stores
    // the processor cannot forward (a tenth of taking in a line's word).
    static quint64 lastBytes(const char *p, qsizetype n);
    // The number of the spelling, or -1 when the table has not met it.
    qint32 find(QByteArrayView utf8) const;
    void prefetch(quint64 hash) const
    {
#if defined(__GNUC__)
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[size_t(hash) & (m_slots.size() - 1)]);
#else
        Q_UNUSED(hash);
#endif
    }

    // Numbers the words of items 0 .. count - 1 in order, a batch at a
    // time: a batch's words are found and their slots fetched into cache
    // before any is looked up, so that the look-ups of rare words do not
    // each wait for memory in turn. `wordOf(i, decoded)` gives item i's
    // word as UTF-8 (it may keep the bytes in `*decoded`), or nothing for
    // an item that holds none, and may throw: the items before are numbered
    // all the same, then the exception goes on. `numbered(i, id)` is told
    // each number, or noWord.
    static constexpr qint32 noWord = -1;
    template<typename WordOf, typename Numbered>
    void internInBatches(qsizetype count, WordOf wordOf, Numbered numbered);

    qsizetype count() const { return qsizetype(m_spellings.size()); }
    // Room for `n` spellings without growing.
    void reserve(qsizetype n);
    // Spelling `id` as UTF-8, valid as long as the table.
    QByteArrayView utf8(qint32 id) const { return m_spellings[size_t(id)]; }
    // Every spelling, by number.
    const BulkMemory::Vector<QByteArrayView> &all() const { return m_spellings; }

private:
    void grow(size_t size = 0);
    // Small, so that a short file or a few words zero no large table: the
    // callers that know their input's size reserve() up front.
    static constexpr size_t firstSize = 64;

    BulkMemory::Vector<QByteArrayView> m_spellings;
    BulkMemory::Arena m_bytes;
    // Open addressing. A slot holds the spelling's number plus one (0 when
    // free), where its bytes are and its first 16 bytes, so that a look-up
    // of a word up to 16 bytes long reads one cache line: with a Zipf law
    // half of a transcript's words are rare ones that are not in cache.
    struct Slot
    {
        const char *data;
        qint32 idPlusOne;
        quint32 size;
        char head[16];
    };
    static_assert(sizeof(Slot) == 32);
    static bool matches(const Slot &slot, QByteArrayView utf8);
    // memcmp() == 0 of up to 16 bytes, with no call (which cost some 20
    // instructions a word): from 4 bytes on, the first and the last
    // sizeof(Word) bytes of each side, which may overlap.
    static bool sameHead(const char *a, const char *b, size_t n);
    template<typename Word>
    static bool sameEnds(const char *a, const char *b, size_t n);
    static void fill(Slot &slot, qint32 id, QByteArrayView bytes);
    // Numbers a new spelling in the free `slot`.
    qint32 add(Slot &slot, QByteArrayView utf8);

    BulkMemory::Vector<Slot> m_slots;
};

inline quint64 SpellingTable::hash(QByteArrayView utf8)
{
    const char *p = utf8.data();
    qsizetype n = utf8.size();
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
        const quint64 w = lastBytes(p, n);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
    }
    return h * 0x9E3779B97F4A7C15ull;
}

inline quint64 SpellingTable::lastBytes(const char *p, qsizetype n)
{
    // Two loads that may overlap, each within the n bytes: the bytes they
    // share are the same in both, so or-ing them is exact.
    const auto load = [p](qsizetype at, auto word) {
        std::memcpy(&word, p + at, sizeof word);
        return quint64(word);
    };
    if (n >= 4)
        return load(0, quint32()) | load(n - 4, quint32()) << (8 * (n - 4));
    if (n >= 2)
        return load(0, quint16()) | load(n - 2, quint16()) << (8 * (n - 2));
    return uchar(p[0]);
}

template<typename Word>
inline bool SpellingTable::sameEnds(const char *a, const char *b, size_t n)
{
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof a0);
    std::memcpy(&b0, b, sizeof b0);
    std::memcpy(&a1, a + n - sizeof a1, sizeof a1);
    std::memcpy(&b1, b + n - sizeof b1, sizeof b1);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

inline bool SpellingTable::sameHead(const char *a, const char *b, size_t n)
{
    if (n >= 8)
        return sameEnds<quint64>(a, b, n);
    if (n >= 4)
        return sameEnds<quint32>(a, b, n);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

inline bool SpellingTable::matches(const Slot &slot, QByteArrayView utf8)
{
    const size_t size = size_t(utf8.size());
    if (slot.size != size)
        return false;
    const size_t head = std::min<size_t>(size, sizeof slot.head);
    return sameHead(slot.head, utf8.data(), head)
        && (size == head || std::memcmp(slot.data + head, utf8.data() + head, size - head) == 0);
}

inline qint32 SpellingTable::intern(QByteArrayView utf8, quint64 hash)
{
    if (size_t(count()) * 2 >= m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
        Slot &entry = m_slots[slot];
        if (!entry.idPlusOne)
            return add(entry, utf8);
        if (matches(entry, utf8))
            return entry.idPlusOne - 1;
    }
}

template<typename WordOf, typename Numbered>
void SpellingTable::internInBatches(qsizetype count, WordOf wordOf, Numbered numbered)
{
    constexpr int batch = 16;
    QByteArray decoded[batch];
    std::optional<QByteArrayView> words[batch];
    quint64 hashes[batch];
    for (qsizetype first = 0; first < count; first += batch) {
        const int size = int(std::min<qsizetype>(batch, count - first));
        int ready = 0;
        auto numberReady = [&] {
            for (int j = 0; j < ready; ++j)
                numbered(first + j, words[j] ? intern(*words[j], hashes[j]) : noWord);
        };
        try {
            for (; ready < size; ++ready) {
                const std::optional<QByteArrayView> word = wordOf(first + ready, &decoded[ready]);
                if (!word) {
                    words[ready].reset();
                    continue;
                }
                // Kept and hashed by its two parts, one at a time: copied
                // whole, the word was read back in one 16-byte load just
                // after its two 8-byte stores, which the processor cannot
                // forward.
                const char *const bytes = word->data();
                const qsizetype size = word->size();
                words[ready].emplace(bytes, size);
                hashes[ready] = hash(QByteArrayView(bytes, size));
                prefetch(hashes[ready]);
            }
        } catch (...) {
            numberReady();
            throw;
        }
        numberReady();
    }
}
