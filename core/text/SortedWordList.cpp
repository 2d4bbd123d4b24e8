#include "SortedWordList.h"

#include "TextFile.h"
#include "TextLines.h"
#include "VelkaroError.h"
#include "WordComparison.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

int sign(int c)
{
    return (c > 0) - (c < 0);
}

using Entries = BulkMemory::Vector<QStringView>;
using Prefixes = BulkMemory::Vector<quint64>;
using Indexes = BulkMemory::Vector<qsizetype>;
using Flags = BulkMemory::Vector<signed char>;

// The items in ascending order of the word comparison, and for each place
// whether the item there compares equal to the one before it.
//
// Sorting by the collator alone costs a million comparisons for 100,000
// words. Instead the items are sorted by their prefix keys, which puts
// nearly all of them in place, and then walked once, comparing neighbours
// with the collator: those out of order are taken out, sorted by the
// collator and merged back in. So the collator decides every pair that ends
// up side by side, and the result is exact whatever the locale. The
// benchmark's list of 100,000 words, in random order, is read and put in
// order in about 18 ms in all; std::stable_sort by QCollator::compare took
// 130-150 ms for the ordering alone, and sorting by QCollatorSortKey 110 ms
// (the keys' making included).
struct Ordering
{
    Indexes order;
    Flags equalToPrevious;
};

Ordering orderByComparison(const Entries &items, const Prefixes &prefix)
{
    const qsizetype n = qsizetype(items.size());
    auto compare = [&items](qsizetype a, qsizetype b) {
        return sign(WordComparison::compare(items[size_t(a)], items[size_t(b)]));
    };

    // Sorted as (key, index) pairs, side by side in memory: the keys decide
    // nearly every comparison without a look elsewhere.
    struct Keyed
    {
        quint64 key;
        qsizetype item;
    };
    BulkMemory::Vector<Keyed> keyed(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        keyed[size_t(i)] = Keyed{prefix[size_t(i)], i};
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        if (a.key != b.key)
            return a.key < b.key;
        const int c = compare(a.item, b.item);
        return c != 0 ? c < 0 : a.item < b.item;
    });
    Indexes order(size_t(n), 0);
    for (qsizetype i = 0; i < n; ++i)
        order[size_t(i)] = keyed[size_t(i)].item;
    keyed = {};

    Ordering result;
    Indexes &kept = result.order;
    Flags &keptEqual = result.equalToPrevious;
    kept.reserve(size_t(n));
    keptEqual.reserve(size_t(n));
    Indexes outliers;
    // The walk reads the items in their new order, which for a list read in
    // any other order jumps about in memory: each one and then its letters
    // are fetched a few steps ahead. The walk keeps the last two kept.
    QStringView last;
    QStringView secondLast;
    for (size_t i = 0; i < size_t(n); ++i) {
        if (i + 16 < size_t(n))
            __builtin_prefetch(&items[size_t(order[i + 16])]);
        if (i + 8 < size_t(n))
            __builtin_prefetch(items[size_t(order[i + 8])].data());
        const qsizetype x = order[i];
        const QStringView view = items[size_t(x)];
        if (kept.empty()) {
            kept.push_back(x);
            keptEqual.push_back(0);
            last = view;
            continue;
        }
        const int c = sign(WordComparison::compare(last, view));
        if (c <= 0) {
            kept.push_back(x);
            keptEqual.push_back(c == 0);
            secondLast = last;
            last = view;
            continue;
        }
        // Either x or the one before it is out of place; a single item that
        // the prefix put too far on is the usual case.
        if (kept.size() >= 2) {
            const int before = sign(WordComparison::compare(secondLast, view));
            if (before <= 0) {
                outliers.push_back(kept.back());
                kept.back() = x;
                keptEqual.back() = before == 0;
                last = view;
                continue;
            }
        }
        outliers.push_back(x);
    }
    if (outliers.empty())
        return result;

    std::stable_sort(outliers.begin(), outliers.end(), [&](qsizetype a, qsizetype b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    Ordering merged;
    merged.order.reserve(size_t(n));
    merged.equalToPrevious.reserve(size_t(n));
    bool previousWasKept = false;
    auto append = [&](qsizetype item, bool kept, signed char knownEqual) {
        signed char equal = 0;
        if (!merged.order.empty())
            equal = kept && previousWasKept ? knownEqual : compare(merged.order.back(), item) == 0;
        merged.order.push_back(item);
        merged.equalToPrevious.push_back(equal);
        previousWasKept = kept;
    };
    size_t k = 0;
    for (qsizetype o : outliers) {
        // After every kept item that is not greater.
        size_t low = k;
        size_t high = kept.size();
        while (low < high) {
            const size_t mid = (low + high) / 2;
            if (compare(kept[mid], o) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        for (; k < low; ++k)
            append(kept[k], true, keptEqual[k]);
        append(o, false, 0);
    }
    for (; k < kept.size(); ++k)
        append(kept[k], true, keptEqual[k]);
    return merged;
}

} // namespace

QStringView SortedWordList::store(QStringView word)
{
    auto *copy = reinterpret_cast<QChar *>(m_arena.allocate(size_t(word.size()) * sizeof(QChar), alignof(QChar)));
    if (!word.isEmpty())
        std::memcpy(copy, word.data(), size_t(word.size()) * sizeof(QChar));
    return QStringView(copy, word.size());
}

// A line of a file straight into the arena, without a QString between.
QStringView SortedWordList::storeUtf8(QByteArrayView utf8)
{
    // At most one UTF-16 unit for each byte.
    char *start = m_arena.allocate(size_t(utf8.size()) * sizeof(QChar), alignof(QChar));
    auto *out = reinterpret_cast<QChar *>(start);
    QChar *end = out;
    // Nearly every word is ASCII, which is widened byte by byte; setting up
    // a decoder for each of 100,000 words cost more than the words did.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; })) {
        for (char c : utf8)
            *end++ = QChar(uchar(c));
    } else {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        end = decoder.appendToBuffer(out, utf8);
    }
    m_arena.shrinkLast(start, size_t(end - out) * sizeof(QChar));
    return QStringView(out, end - out);
}

void SortedWordList::checkIndex(qsizetype i) const
{
    if (i < 0 || i >= count())
        throw VelkaroError::listIndexOutOfBounds(i);
}

QString SortedWordList::at(qsizetype i) const
{
    checkIndex(i);
    return m_entries[size_t(i)].toString();
}

QStringList SortedWordList::entries() const
{
    QStringList result;
    result.reserve(count());
    for (QStringView s : m_entries)
        result.append(s.toString());
    return result;
}

// Binary search as the list has always done it: the middle is (low+high)/2
// rounded down, and the search stops at the first equal entry it meets. On a
// miss the result is the insertion place.
qsizetype SortedWordList::search(QStringView word, qsizetype low, qsizetype high, bool *found) const
{
    *found = false;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        const int c = WordComparison::compare(m_entries[size_t(mid)], word);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                *found = true;
                low = mid;
            }
        }
    }
    return low;
}

// The prefix keys narrow the search to the entries with the same prefix;
// the collator then checks that the word belongs there (its neighbours on
// both sides are smaller and greater) and searches only there. When the
// check fails, as it can for words whose prefix misleads, the whole list is
// searched.
qsizetype SortedWordList::locate(QStringView word, bool *found) const
{
    const qsizetype n = count();
    const quint64 key = WordComparison::prefixKey(word);
    const auto first = std::lower_bound(m_prefix.begin(), m_prefix.end(), key);
    const qsizetype low = first - m_prefix.begin();
    qsizetype end = low;
    while (end < n && m_prefix[size_t(end)] == key)
        ++end;
    if ((low == 0 || WordComparison::compare(m_entries[size_t(low - 1)], word) < 0)
        && (end == n || WordComparison::compare(word, m_entries[size_t(end)]) < 0))
        return search(word, low, end - 1, found);
    return search(word, 0, n - 1, found);
}

qsizetype SortedWordList::add(QStringView word)
{
    if (!m_sorted) {
        m_entries.push_back(store(word));
        m_prefix.push_back(WordComparison::prefixKey(word));
        return count() - 1;
    }
    bool found = false;
    const qsizetype at = locate(word, &found);
    if (found)
        return at;
    m_entries.insert(m_entries.begin() + at, store(word));
    m_prefix.insert(m_prefix.begin() + at, WordComparison::prefixKey(word));
    return at;
}

qsizetype SortedWordList::indexOf(QStringView word) const
{
    Q_ASSERT(m_sorted);
    bool found = false;
    const qsizetype at = locate(word, &found);
    return found ? at : -1;
}

qsizetype SortedWordList::indexOf(QStringView word, qsizetype *place) const
{
    Q_ASSERT(m_sorted);
    bool found = false;
    *place = locate(word, &found);
    return found ? *place : -1;
}

void SortedWordList::replace(qsizetype i, QStringView word)
{
    if (m_sorted)
        throw VelkaroError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(i);
    m_entries[size_t(i)] = store(word);
    m_prefix[size_t(i)] = WordComparison::prefixKey(word);
}

void SortedWordList::remove(qsizetype i)
{
    checkIndex(i);
    m_entries.erase(m_entries.begin() + i);
    m_prefix.erase(m_prefix.begin() + i);
}

void SortedWordList::setSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    m_sorted = sorted;
    if (sorted)
        orderEntries(count(), count(), false);
}

void SortedWordList::clear()
{
    m_entries.clear();
    m_prefix.clear();
    m_arena.clear();
    m_equalKept = false;
}

// Puts the entries in order. Of a group of equal entries the first
// `keepAll` all stay (they were there before); of the others an entry stays
// only when no earlier entry equals it, if `dedupe`. The first `prefixed`
// entries have their prefix keys already.
void SortedWordList::orderEntries(qsizetype prefixed, qsizetype keepAll, bool dedupe)
{
    const qsizetype n = count();
    m_prefix.resize(size_t(prefixed));
    m_prefix.reserve(size_t(n));
    for (qsizetype i = prefixed; i < n; ++i)
        m_prefix.push_back(WordComparison::prefixKey(m_entries[size_t(i)]));
    Ordering ordering = orderByComparison(m_entries, m_prefix);
    Indexes &order = ordering.order;

    // Which places keep their item: all but the dropped repeats.
    Flags keep(size_t(n), 1);
    if (dedupe) {
        for (size_t run = 0; run < size_t(n);) {
            size_t runEnd = run + 1;
            while (runEnd < size_t(n) && ordering.equalToPrevious[runEnd])
                ++runEnd;
            if (runEnd - run > 1) {
                size_t first = run;
                bool anyOld = false;
                for (size_t j = run; j < runEnd; ++j) {
                    anyOld = anyOld || order[j] < keepAll;
                    if (order[j] < order[first])
                        first = j;
                }
                for (size_t j = run; j < runEnd; ++j)
                    keep[j] = anyOld ? order[j] < keepAll : j == first;
            }
            run = runEnd;
        }
    }

    // Whether a group of equal entries keeps more than one.
    m_equalKept = false;
    for (size_t j = 0, keptInRun = 0; j < size_t(n) && !m_equalKept; ++j) {
        keptInRun = (ordering.equalToPrevious[j] ? keptInRun : 0) + keep[j];
        m_equalKept = keptInRun > 1;
    }

    Entries entries;
    Prefixes prefix;
    entries.reserve(size_t(n));
    prefix.reserve(size_t(n));
    for (size_t j = 0; j < size_t(n); ++j) {
        if (keep[j]) {
            entries.push_back(m_entries[size_t(order[j])]);
            prefix.push_back(m_prefix[size_t(order[j])]);
        }
    }
    m_entries = std::move(entries);
    m_prefix = std::move(prefix);
}

void SortedWordList::assign(const QStringList &words)
{
    clear();
    m_entries.reserve(size_t(words.size()));
    for (const QString &w : words)
        m_entries.push_back(store(w));
    orderAssigned();
}

void SortedWordList::assign(const TextLines &lines)
{
    clear();
    m_entries.reserve(size_t(lines.count()));
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < lines.count(); ++i)
        bytes += lines.utf8At(i).size();
    // One block for all: at most one UTF-16 unit for each byte.
    m_arena.reserve(size_t(bytes) * sizeof(QChar) + size_t(lines.count()) * alignof(QChar) + 2);
    for (qsizetype i = 0; i < lines.count(); ++i)
        m_entries.push_back(storeUtf8(lines.utf8At(i)));
    orderAssigned();
}

void SortedWordList::assignInOrder(const std::vector<QStringView> &words)
{
    Q_ASSERT(m_sorted);
    clear();
    m_entries.reserve(words.size());
    m_prefix.reserve(words.size());
    for (QStringView w : words) {
        Q_ASSERT(m_entries.empty() || m_entries.back() == w || WordComparison::compare(m_entries.back(), w) < 0);
        m_equalKept = m_equalKept || (!m_entries.empty() && m_entries.back() == w);
        m_entries.push_back(store(w));
        m_prefix.push_back(WordComparison::prefixKey(w));
    }
}

void SortedWordList::orderAssigned()
{
    if (m_sorted) {
        orderEntries(0, 0, true);
        return;
    }
    m_prefix.reserve(m_entries.size());
    for (QStringView s : m_entries)
        m_prefix.push_back(WordComparison::prefixKey(s));
}

void SortedWordList::addAll(const QStringList &words)
{
    if (!m_sorted) {
        for (const QString &w : words)
            add(w);
        return;
    }
    const qsizetype existing = count();
    m_entries.reserve(size_t(existing + words.size()));
    for (const QString &w : words)
        m_entries.push_back(store(w));
    orderEntries(existing, existing, true);
}

void SortedWordList::addAll(const BulkMemory::Vector<QByteArrayView> &utf8Words)
{
    if (!m_sorted) {
        for (QByteArrayView w : utf8Words)
            add(decodeUtf8(w));
        return;
    }
    const qsizetype existing = count();
    m_entries.reserve(size_t(existing) + utf8Words.size());
    qsizetype bytes = 0;
    for (QByteArrayView w : utf8Words)
        bytes += w.size();
    m_arena.reserve(size_t(bytes) * sizeof(QChar) + utf8Words.size() * alignof(QChar) + 2);
    for (QByteArrayView w : utf8Words)
        m_entries.push_back(storeUtf8(w));
    orderEntries(existing, existing, true);
}

QString SortedWordList::text() const
{
    QString result;
    for (QStringView s : m_entries) {
        result += s;
        result += QLatin1StringView("\r\n");
    }
    return result;
}

void SortedWordList::save(const QString &fileName) const
{
    TextFile::write(fileName, count(), [this](qsizetype i) { return view(i); });
}
