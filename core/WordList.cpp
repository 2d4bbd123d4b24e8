#include "WordList.h"

#include "VelkaroError.h"
#include "WordComparison.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A small list stays small; past its first block a list grows by huge
// pages (see BulkMemory).
constexpr qsizetype firstArenaBlock = 64 * 1024;
constexpr qsizetype secondArenaBlock = 2 * 1024 * 1024;
constexpr qsizetype largestArenaBlock = 8 * 1024 * 1024;

int sign(int c)
{
    return (c > 0) - (c < 0);
}

using Prefixes = std::vector<quint64, BulkMemory::Allocator<quint64>>;
using Indexes = std::vector<qsizetype, BulkMemory::Allocator<qsizetype>>;
using Flags = std::vector<signed char, BulkMemory::Allocator<signed char>>;

// The items in ascending order of the word comparison, and for each place
// whether the item there compares equal to the one before it.
//
// Sorting by the collator alone costs a million comparisons for 100,000
// words. Instead the items are sorted by their prefix keys, which puts
// nearly all of them in place, and then walked once, comparing neighbours
// with the collator: those out of order are taken out, sorted by the
// collator and merged back in. So the collator decides every pair that ends
// up side by side, and the result is exact whatever the locale.
struct Ordering
{
    Indexes order;
    Flags equalToPrevious;
};

Ordering orderByComparison(const Utf16Spans &items, const Prefixes &prefix)
{
    const qsizetype n = qsizetype(items.size());
    auto compare = [&items](qsizetype a, qsizetype b) {
        return sign(WordComparison::compare(items[size_t(a)].view(), items[size_t(b)].view()));
    };

    // Sorted as (key, index) pairs, side by side in memory: the keys decide
    // nearly every comparison without a look elsewhere.
    struct Keyed
    {
        quint64 key;
        qsizetype item;
    };
    std::vector<Keyed, BulkMemory::Allocator<Keyed>> keyed(static_cast<size_t>(n));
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
    for (qsizetype x : order) {
        if (kept.empty()) {
            kept.push_back(x);
            keptEqual.push_back(0);
            continue;
        }
        const int c = compare(kept.back(), x);
        if (c <= 0) {
            kept.push_back(x);
            keptEqual.push_back(c == 0);
            continue;
        }
        // Either x or the one before it is out of place; a single item that
        // the prefix put too far on is the usual case.
        if (kept.size() >= 2) {
            const int before = compare(kept[kept.size() - 2], x);
            if (before <= 0) {
                outliers.push_back(kept.back());
                kept.back() = x;
                keptEqual.back() = before == 0;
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

QString Utf8Span::toString() const
{
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(view());
    }
    return QString::fromUtf8(data, size);
}

WordList::WordList(Kind kind)
    : m_kind(kind)
    , m_sorted(kind == Kind::Sorted)
{
    touch();
}

void WordList::touch()
{
    static std::atomic<quint64> lastRevision{0};
    m_revision = ++lastRevision;
}

WordList::WordList(const WordList &other)
    : m_kind(other.m_kind)
    , m_sorted(other.m_sorted)
    , m_revision(other.m_revision)
    , m_spans(other.m_spans)
    , m_blocks(other.m_blocks)
    , m_strings(other.m_strings)
    , m_prefix(other.m_prefix)
{
    // The arena's free tail stays the other list's: a copy that grows starts
    // a block of its own.
}

// The moved-from list must not keep writing into the arena it gave away.
WordList::WordList(WordList &&other) noexcept
    : m_kind(other.m_kind)
    , m_sorted(other.m_sorted)
    , m_revision(other.m_revision)
    , m_spans(std::move(other.m_spans))
    , m_blocks(std::move(other.m_blocks))
    , m_arenaNext(std::exchange(other.m_arenaNext, nullptr))
    , m_arenaFree(std::exchange(other.m_arenaFree, 0))
    , m_strings(std::move(other.m_strings))
    , m_prefix(std::move(other.m_prefix))
{
    other.clear();
}

WordList &WordList::operator=(WordList &&other) noexcept
{
    if (this != &other) {
        m_kind = other.m_kind;
        m_sorted = other.m_sorted;
        m_revision = other.m_revision;
        m_spans = std::move(other.m_spans);
        m_blocks = std::move(other.m_blocks);
        m_arenaNext = std::exchange(other.m_arenaNext, nullptr);
        m_arenaFree = std::exchange(other.m_arenaFree, 0);
        m_strings = std::move(other.m_strings);
        m_prefix = std::move(other.m_prefix);
        other.clear();
    }
    return *this;
}

WordList &WordList::operator=(const WordList &other)
{
    if (this != &other) {
        WordList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

WordList::~WordList() = default;

void WordList::checkIndex(qsizetype i) const
{
    if (i < 0 || i >= count())
        throw VelkaroError::listIndexOutOfBounds(i);
}

QString WordList::at(qsizetype i) const
{
    checkIndex(i);
    if (m_kind == Kind::Plain) {
        const Utf8Span &s = m_spans[size_t(i)];
        return s.toString();
    }
    return m_strings[size_t(i)].view().toString();
}

QStringList WordList::entries() const
{
    QStringList result;
    if (m_kind == Kind::Sorted) {
        result.reserve(count());
        for (const Utf16Span &s : m_strings)
            result.append(s.view().toString());
        return result;
    }
    result.reserve(qsizetype(m_spans.size()));
    for (const Utf8Span &s : m_spans)
        result.append(s.toString());
    return result;
}

void WordList::reserveArena(qsizetype room)
{
    if (room <= m_arenaFree)
        return;
    qsizetype size = m_blocks.empty()
        ? firstArenaBlock
        : std::clamp<qsizetype>(qsizetype(m_blocks.back()->size()) * 2, secondArenaBlock, largestArenaBlock);
    size = std::max(size, room);
    m_blocks.push_back(std::make_shared<BulkMemory::Block>(size_t(size)));
    m_arenaNext = m_blocks.back()->data();
    m_arenaFree = size;
}

Utf8Span WordList::copyToArena(QByteArrayView utf8)
{
    reserveArena(utf8.size());
    Utf8Span span{m_arenaNext, utf8.size()};
    if (utf8.size())
        std::memcpy(m_arenaNext, utf8.data(), size_t(utf8.size()));
    m_arenaNext += utf8.size();
    m_arenaFree -= utf8.size();
    return span;
}

Utf8Span WordList::encodeToArena(QStringView s)
{
    // At most three bytes for each UTF-16 unit.
    reserveArena(s.size() * 3);
    if (s.isEmpty())
        return Utf8Span{m_arenaNext, 0};
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char *end = encoder.appendToBuffer(m_arenaNext, s);
    Utf8Span span{m_arenaNext, end - m_arenaNext};
    m_arenaFree -= span.size;
    m_arenaNext = end;
    return span;
}

Utf16Span WordList::storeUtf16(QStringView s)
{
    reserveArena(s.size() * 2 + 1);
    if (quintptr(m_arenaNext) & 1) {
        ++m_arenaNext;
        --m_arenaFree;
    }
    Utf16Span span{reinterpret_cast<const QChar *>(m_arenaNext), s.size()};
    if (s.size())
        std::memcpy(m_arenaNext, s.data(), size_t(s.size()) * 2);
    m_arenaNext += s.size() * 2;
    m_arenaFree -= s.size() * 2;
    return span;
}

// A line of a file straight into the arena, without a QString between.
Utf16Span WordList::storeUtf8AsUtf16(QByteArrayView utf8)
{
    // At most one UTF-16 unit for each byte.
    reserveArena(utf8.size() * 2 + 1);
    if (quintptr(m_arenaNext) & 1) {
        ++m_arenaNext;
        --m_arenaFree;
    }
    auto *out = reinterpret_cast<QChar *>(m_arenaNext);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QChar *end = decoder.appendToBuffer(out, utf8);
    Utf16Span span{out, end - out};
    m_arenaNext += span.size * 2;
    m_arenaFree -= span.size * 2;
    return span;
}

void WordList::shareBlocksOf(const WordList &other)
{
    for (const auto &block : other.m_blocks) {
        if (std::find(m_blocks.begin(), m_blocks.end(), block) == m_blocks.end())
            m_blocks.push_back(block);
    }
}

void WordList::addUtf8(QByteArrayView utf8)
{
    m_spans.push_back(copyToArena(utf8));
    touch();
}

void WordList::replaceUtf8(qsizetype i, QByteArrayView utf8)
{
    Utf8Span &s = m_spans[size_t(i)];
    // Rewriting a line with the text it has already (a second pass) leaves
    // its bytes where they are.
    if (s.view() != utf8)
        s = copyToArena(utf8);
    touch();
}

// Binary search as the list has always done it: the middle is (low+high)/2
// rounded down, and the search stops at the first equal entry it meets. On a
// miss the result is the insertion place.
qsizetype WordList::search(QStringView s, qsizetype low, qsizetype high, bool *found) const
{
    *found = false;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        const int c = WordComparison::compare(m_strings[size_t(mid)].view(), s);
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
// the collator then checks that s belongs there (its neighbours on both
// sides are smaller and greater) and searches only there. When the check
// fails, as it can for words whose prefix misleads, the whole list is
// searched.
qsizetype WordList::locate(QStringView s, bool *found) const
{
    const qsizetype n = count();
    const quint64 key = WordComparison::prefixKey(s);
    qsizetype low = 0;
    qsizetype high = n;
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (m_prefix[size_t(mid)] < key)
            low = mid + 1;
        else
            high = mid;
    }
    qsizetype end = low;
    while (end < n && m_prefix[size_t(end)] == key)
        ++end;
    if ((low == 0 || WordComparison::compare(m_strings[size_t(low - 1)].view(), s) < 0)
        && (end == n || WordComparison::compare(s, m_strings[size_t(end)].view()) < 0))
        return search(s, low, end - 1, found);
    return search(s, 0, n - 1, found);
}

qsizetype WordList::add(const QString &s)
{
    touch();
    if (m_kind == Kind::Plain) {
        m_spans.push_back(encodeToArena(s));
        return qsizetype(m_spans.size()) - 1;
    }
    if (!m_sorted) {
        m_strings.push_back(storeUtf16(s));
        m_prefix.push_back(WordComparison::prefixKey(s));
        return count() - 1;
    }
    bool found = false;
    const qsizetype at = locate(s, &found);
    if (found)
        return at;
    m_strings.insert(m_strings.begin() + at, storeUtf16(s));
    m_prefix.insert(m_prefix.begin() + at, WordComparison::prefixKey(s));
    return at;
}

qsizetype WordList::indexOf(QStringView s) const
{
    Q_ASSERT(m_sorted);
    bool found = false;
    const qsizetype at = locate(s, &found);
    return found ? at : -1;
}

void WordList::replace(qsizetype i, const QString &s)
{
    if (m_sorted)
        throw VelkaroError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(i);
    touch();
    if (m_kind == Kind::Plain) {
        m_spans[size_t(i)] = encodeToArena(s);
        return;
    }
    m_strings[size_t(i)] = storeUtf16(s);
    m_prefix[size_t(i)] = WordComparison::prefixKey(s);
}

void WordList::remove(qsizetype i)
{
    checkIndex(i);
    touch();
    if (m_kind == Kind::Plain) {
        m_spans.erase(m_spans.begin() + i);
        return;
    }
    m_strings.erase(m_strings.begin() + i);
    m_prefix.erase(m_prefix.begin() + i);
}

void WordList::setSorted(bool sorted)
{
    if (m_kind == Kind::Plain || sorted == m_sorted)
        return;
    m_sorted = sorted;
    if (sorted) {
        touch();
        orderEntries(count(), count(), false);
    }
}

void WordList::clear()
{
    touch();
    m_spans.clear();
    m_blocks.clear();
    m_arenaNext = nullptr;
    m_arenaFree = 0;
    m_strings.clear();
    m_prefix.clear();
}

// Puts the entries in order. Of a group of equal entries the first
// `keepAll` all stay (they were there before); of the others an entry stays
// only when no earlier entry equals it, if `dedupe`. The first `prefixed`
// entries have their prefix keys already.
void WordList::orderEntries(qsizetype prefixed, qsizetype keepAll, bool dedupe)
{
    const qsizetype n = count();
    m_prefix.resize(size_t(prefixed));
    m_prefix.reserve(size_t(n));
    for (qsizetype i = prefixed; i < n; ++i)
        m_prefix.push_back(WordComparison::prefixKey(m_strings[size_t(i)].view()));
    Ordering ordering = orderByComparison(m_strings, m_prefix);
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

    // Place j gets item order[j]: follow each cycle of the permutation.
    Flags placed(size_t(n), 0);
    for (size_t start = 0; start < size_t(n); ++start) {
        if (placed[start])
            continue;
        const Utf16Span item = m_strings[start];
        const quint64 key = m_prefix[start];
        size_t j = start;
        for (;;) {
            placed[j] = 1;
            const size_t from = size_t(order[j]);
            if (from == start)
                break;
            m_strings[j] = m_strings[from];
            m_prefix[j] = m_prefix[from];
            j = from;
        }
        m_strings[j] = item;
        m_prefix[j] = key;
    }

    if (dedupe) {
        size_t out = 0;
        for (size_t j = 0; j < size_t(n); ++j) {
            if (!keep[j])
                continue;
            if (out != j) {
                m_strings[out] = m_strings[j];
                m_prefix[out] = m_prefix[j];
            }
            ++out;
        }
        m_strings.resize(out);
        m_prefix.resize(out);
    }
}

void WordList::assign(QStringList lines)
{
    clear();
    if (m_kind == Kind::Plain) {
        m_spans.reserve(size_t(lines.size()));
        for (const QString &s : std::as_const(lines))
            m_spans.push_back(encodeToArena(s));
        return;
    }
    m_strings.reserve(size_t(lines.size()));
    for (const QString &s : std::as_const(lines))
        m_strings.push_back(storeUtf16(s));
    if (!m_sorted) {
        m_prefix.reserve(size_t(lines.size()));
        for (const Utf16Span &s : m_strings)
            m_prefix.push_back(WordComparison::prefixKey(s.view()));
        return;
    }
    orderEntries(0, 0, true);
}

void WordList::assign(Utf8Lines text)
{
    clear();
    if (m_kind == Kind::Plain) {
        m_spans = std::move(text.lines);
        m_blocks.push_back(std::move(text.bytes));
        return;
    }
    m_strings.reserve(text.lines.size());
    // One block for all: at most one UTF-16 unit for each byte.
    reserveArena(qsizetype(text.bytes->size()) * 2 + qsizetype(text.lines.size()) + 2);
    for (const Utf8Span &s : text.lines)
        m_strings.push_back(storeUtf8AsUtf16(s.view()));
    if (!m_sorted) {
        m_prefix.reserve(m_strings.size());
        for (const Utf16Span &s : m_strings)
            m_prefix.push_back(WordComparison::prefixKey(s.view()));
        return;
    }
    orderEntries(0, 0, true);
}

void WordList::addAll(const QStringList &words)
{
    if (m_kind == Kind::Plain || !m_sorted) {
        for (const QString &w : words)
            add(w);
        return;
    }
    touch();
    const qsizetype existing = count();
    m_strings.reserve(size_t(existing + words.size()));
    for (const QString &w : words)
        m_strings.push_back(storeUtf16(w));
    orderEntries(existing, existing, true);
}

void WordList::addAll(const std::vector<Utf8Span> &words)
{
    if (m_kind == Kind::Plain || !m_sorted) {
        for (const Utf8Span &w : words)
            add(w.toString());
        return;
    }
    touch();
    const qsizetype existing = count();
    m_strings.reserve(size_t(existing) + words.size());
    qsizetype bytes = 0;
    for (const Utf8Span &w : words)
        bytes += w.size * 2 + 1;
    reserveArena(bytes);
    for (const Utf8Span &w : words)
        m_strings.push_back(storeUtf8AsUtf16(w.view()));
    orderEntries(existing, existing, true);
}

QString WordList::text() const
{
    QString result;
    for (qsizetype i = 0; i < count(); ++i) {
        result += at(i);
        result += QLatin1StringView("\r\n");
    }
    return result;
}
