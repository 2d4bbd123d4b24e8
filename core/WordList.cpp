#include "WordList.h"

#include "VelkaroError.h"
#include "WordComparison.h"

#include <algorithm>
#include <numeric>

WordList::WordList(Kind kind)
    : m_kind(kind)
    , m_sorted(kind == Kind::Sorted)
{
}

const QString &WordList::at(qsizetype i) const
{
    if (i < 0 || i >= m_items.size())
        throw VelkaroError::listIndexOutOfBounds(i);
    return m_items.at(i);
}

// Binary search as the list has always done it: the middle is (low+high)/2
// rounded down, and the search stops at the first equal entry it meets. On a
// miss the result is the insertion place.
qsizetype WordList::find(const QCollatorSortKey &key, bool *found) const
{
    qsizetype low = 0;
    qsizetype high = m_items.size() - 1;
    *found = false;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        const int c = m_keys[mid].compare(key);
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

qsizetype WordList::add(const QString &s)
{
    if (!m_sorted) {
        m_items.append(s);
        if (keyed())
            m_keys.push_back(WordComparison::sortKey(s));
        return m_items.size() - 1;
    }
    QCollatorSortKey key = WordComparison::sortKey(s);
    bool found = false;
    const qsizetype at = find(key, &found);
    if (found)
        return at;
    m_items.insert(at, s);
    m_keys.insert(m_keys.begin() + at, std::move(key));
    return at;
}

qsizetype WordList::indexOf(QStringView s) const
{
    Q_ASSERT(m_sorted);
    bool found = false;
    const qsizetype at = find(WordComparison::sortKey(s), &found);
    return found ? at : -1;
}

void WordList::replace(qsizetype i, const QString &s)
{
    if (m_sorted)
        throw VelkaroError(QStringLiteral("Operation not allowed on sorted list"));
    if (i < 0 || i >= m_items.size())
        throw VelkaroError::listIndexOutOfBounds(i);
    m_items[i] = s;
    if (keyed())
        m_keys[i] = WordComparison::sortKey(s);
}

void WordList::remove(qsizetype i)
{
    if (i < 0 || i >= m_items.size())
        throw VelkaroError::listIndexOutOfBounds(i);
    m_items.remove(i);
    if (keyed())
        m_keys.erase(m_keys.begin() + i);
}

void WordList::setSorted(bool sorted)
{
    if (!keyed() || sorted == m_sorted)
        return;
    m_sorted = sorted;
    if (sorted)
        sortByKeys();
}

void WordList::clear()
{
    m_items.clear();
    m_keys.clear();
}

// Re-sorts without removing anything; equal entries may end up in any order.
void WordList::sortByKeys()
{
    std::vector<qsizetype> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [this](qsizetype a, qsizetype b) { return m_keys[a].compare(m_keys[b]) < 0; });
    QStringList items;
    items.reserve(m_items.size());
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_keys.size());
    for (qsizetype i : order) {
        items.append(m_items.at(i));
        keys.push_back(m_keys[i]);
    }
    m_items = std::move(items);
    m_keys = std::move(keys);
}

namespace {

// The words sorted by key, each group of equal ones reduced to the one that
// came first.
struct KeyedWords
{
    QStringList items;
    std::vector<QCollatorSortKey> keys;
};

KeyedWords sortedFirstOfEach(const QStringList &words)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(words.size());
    for (const QString &w : words)
        keys.push_back(WordComparison::sortKey(w));
    std::vector<qsizetype> order(words.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so among equal words the earliest stays in front.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
    KeyedWords result;
    for (qsizetype i : order) {
        if (!result.keys.empty() && result.keys.back().compare(keys[i]) == 0)
            continue;
        result.items.append(words.at(i));
        result.keys.push_back(keys[i]);
    }
    return result;
}

} // namespace

void WordList::assign(QStringList lines)
{
    if (!m_sorted) {
        m_items = std::move(lines);
        m_keys.clear();
        if (keyed()) {
            m_keys.reserve(m_items.size());
            for (const QString &s : std::as_const(m_items))
                m_keys.push_back(WordComparison::sortKey(s));
        }
        return;
    }
    KeyedWords sorted = sortedFirstOfEach(lines);
    m_items = std::move(sorted.items);
    m_keys = std::move(sorted.keys);
}

void WordList::addAll(const QStringList &words)
{
    if (!m_sorted) {
        for (const QString &w : words)
            add(w);
        return;
    }
    KeyedWords incoming = sortedFirstOfEach(words);
    QStringList items;
    items.reserve(m_items.size() + incoming.items.size());
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_keys.size() + incoming.keys.size());
    size_t a = 0;
    size_t b = 0;
    // Merge; on a tie the entry already in the list wins.
    while (a < m_keys.size() || b < incoming.keys.size()) {
        int c;
        if (a == m_keys.size())
            c = 1;
        else if (b == incoming.keys.size())
            c = -1;
        else
            c = m_keys[a].compare(incoming.keys[b]);
        if (c <= 0) {
            items.append(m_items.at(qsizetype(a)));
            keys.push_back(m_keys[a]);
            ++a;
            if (c == 0)
                ++b;
        } else {
            items.append(incoming.items.at(qsizetype(b)));
            keys.push_back(incoming.keys[b]);
            ++b;
        }
    }
    m_items = std::move(items);
    m_keys = std::move(keys);
}

QString WordList::text() const
{
    qsizetype size = 0;
    for (const QString &s : m_items)
        size += s.size() + 2;
    QString result;
    result.reserve(size);
    for (const QString &s : m_items) {
        result += s;
        result += QLatin1StringView("\r\n");
    }
    return result;
}
