#pragma once

#include "BulkMemory.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <memory>
#include <vector>

// A run of well-formed UTF-8 bytes: one line of a text, one word.
struct Utf8Span
{
    const char *data = nullptr;
    qsizetype size = 0;

    QByteArrayView view() const { return QByteArrayView(data, size); }
    // The text; unlike QString::fromUtf8 this keeps a leading U+FEFF.
    QString toString() const;
};
using Utf8Spans = std::vector<Utf8Span, BulkMemory::Allocator<Utf8Span>>;

// A run of UTF-16: one entry of a sorted list.
struct Utf16Span
{
    const QChar *data = nullptr;
    qsizetype size = 0;

    QStringView view() const { return QStringView(data, size); }
};
using Utf16Spans = std::vector<Utf16Span, BulkMemory::Allocator<Utf16Span>>;

// A whole text as read from a file: its bytes and its lines as spans into
// them. The bytes are shared, so lines can be handed on without copying.
struct Utf8Lines
{
    std::shared_ptr<BulkMemory::Block> bytes;
    Utf8Spans lines;
};

// An ordered list of strings, indexed from 0, of one of two kinds fixed at
// creation:
//  - Plain: adding appends; strings are kept unchanged, duplicates included.
//  - Sorted: kept in ascending order of the word comparison (case ignored);
//    adding a string equal to an entry changes nothing, so the spelling that
//    came first stays ("Utrecht" then "utrecht" keeps "Utrecht").
// A sorted list can have its sorting switched off, after which it behaves as
// a plain list (append, replace in place) until sorting is switched on again
// and it is re-sorted.
//
// A plain list holds a transcript's million lines, so it keeps them as UTF-8
// spans into a few large blocks (a file's bytes, or its own arena) rather
// than as a QString each; at() and entries() decode on demand. A sorted list
// keeps its entries as UTF-16 in its arena, ready for the collator, for the
// same reason: 100,000 separate strings cost more to allocate than to sort.
class WordList
{
public:
    enum class Kind { Plain, Sorted };

    explicit WordList(Kind kind = Kind::Plain);
    WordList(const WordList &other);
    WordList &operator=(const WordList &other);
    WordList(WordList &&other) noexcept;
    WordList &operator=(WordList &&other) noexcept;
    ~WordList();

    Kind kind() const { return m_kind; }
    bool isSorted() const { return m_sorted; }
    qsizetype count() const { return qsizetype(m_kind == Kind::Plain ? m_spans.size() : m_strings.size()); }
    bool isEmpty() const { return count() == 0; }

    // Entry i; outside 0 .. count-1 raises "List index out of bounds (i)".
    QString at(qsizetype i) const;
    QStringList entries() const;

    // Appends (plain, or sorting off) or inserts at the sorted place; on a
    // sorted list an equal entry is kept and its index returned.
    qsizetype add(const QString &s);

    // Index of the entry equal to s, or -1. Sorted lists only; a plain list
    // has no look-up.
    qsizetype indexOf(QStringView s) const;

    void replace(qsizetype i, const QString &s);
    void remove(qsizetype i);
    void setSorted(bool sorted);
    void clear();

    // Replaces the whole content by `lines`, added one by one in order by
    // this list's own add, but in O(n log n): a sorted list keeps the first
    // of each group of equal lines and ends up sorted.
    void assign(QStringList lines);
    // The same for a text read from a file; a plain list keeps its bytes.
    void assign(Utf8Lines text);

    // Adds `words` in order, as repeated add() would.
    void addAll(const QStringList &words);
    void addAll(const std::vector<Utf8Span> &words);

    // Every entry followed by CR LF, the last one too.
    QString text() const;

    // Plain lists: entry i as UTF-8, unchecked index; valid until the list
    // changes.
    Utf8Span utf8At(qsizetype i) const { return m_spans[size_t(i)]; }
    // Plain lists: appends / replaces with a copy of well-formed UTF-8.
    void addUtf8(QByteArrayView utf8);
    void replaceUtf8(qsizetype i, QByteArrayView utf8);
    // Plain lists: room for `n` entries without growing.
    void reserve(qsizetype n) { m_spans.reserve(size_t(n)); }
    // Plain lists: keeps the blocks that hold `other`'s entries alive as long
    // as this list, so that addShared() can append entries of `other`
    // without copying their bytes.
    void shareBlocksOf(const WordList &other);
    void addShared(const Utf8Span *spans, qsizetype n)
    {
        m_spans.insert(m_spans.end(), spans, spans + n);
        touch();
    }

    // Sorted lists: entry i, unchecked index; valid until the list changes.
    QStringView stringAt(qsizetype i) const { return m_strings[size_t(i)].view(); }

    // Changes with every change of content, so derived data can tell that it
    // went stale. Numbers are never reused, not even by another list: two
    // lists with the same revision hold the same entries (one is a copy).
    quint64 revision() const { return m_revision; }

private:
    void touch();
    void reserveArena(qsizetype room);
    Utf8Span copyToArena(QByteArrayView utf8);
    Utf8Span encodeToArena(QStringView s);
    Utf16Span storeUtf16(QStringView s);
    Utf16Span storeUtf8AsUtf16(QByteArrayView utf8);
    qsizetype locate(QStringView s, bool *found) const;
    qsizetype search(QStringView s, qsizetype low, qsizetype high, bool *found) const;
    void checkIndex(qsizetype i) const;
    void orderEntries(qsizetype prefixed, qsizetype keepAll, bool dedupe);

    Kind m_kind;
    bool m_sorted;
    quint64 m_revision = 0;

    // Plain lists.
    Utf8Spans m_spans;
    std::vector<std::shared_ptr<BulkMemory::Block>> m_blocks;
    char *m_arenaNext = nullptr;
    qsizetype m_arenaFree = 0;

    // Sorted lists: the entries and, in entry order, their prefix keys.
    Utf16Spans m_strings;
    std::vector<quint64, BulkMemory::Allocator<quint64>> m_prefix;
};
