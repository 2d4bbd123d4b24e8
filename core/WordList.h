#pragma once

#include <QCollatorSortKey>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// An ordered list of strings, indexed from 0, of one of two kinds fixed at
// creation:
//  - Plain: adding appends; strings are kept unchanged, duplicates included.
//  - Sorted: kept in ascending order of the word comparison (case ignored);
//    adding a string equal to an entry changes nothing, so the spelling that
//    came first stays ("Utrecht" then "utrecht" keeps "Utrecht").
// A sorted list can have its sorting switched off, after which it behaves as
// a plain list (append, replace in place) until sorting is switched on again
// and it is re-sorted.
class WordList
{
public:
    enum class Kind { Plain, Sorted };

    explicit WordList(Kind kind = Kind::Plain);

    Kind kind() const { return m_kind; }
    bool isSorted() const { return m_sorted; }
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }

    // Entry i; outside 0 .. count-1 raises "List index out of bounds (i)".
    const QString &at(qsizetype i) const;
    const QStringList &entries() const { return m_items; }

    // Appends (plain, or sorting off) or inserts at the sorted place; on a
    // sorted list an equal entry is kept and its index returned.
    qsizetype add(const QString &s);

    // Index of the entry equal to s by binary search, or -1. Sorted lists
    // only; a plain list has no look-up.
    qsizetype indexOf(QStringView s) const;

    void replace(qsizetype i, const QString &s);
    void remove(qsizetype i);
    void setSorted(bool sorted);
    void clear();

    // Replaces the whole content by `lines`, added one by one in order by
    // this list's own add, but in O(n log n): a sorted list keeps the first
    // of each group of equal lines and ends up sorted.
    void assign(QStringList lines);

    // Adds `words` in order, as repeated add() would.
    void addAll(const QStringList &words);

    // Every entry followed by CR LF, the last one too.
    QString text() const;

private:
    bool keyed() const { return m_kind == Kind::Sorted; }
    qsizetype find(const QCollatorSortKey &key, bool *found) const;
    void sortByKeys();

    Kind m_kind;
    bool m_sorted;
    QStringList m_items;
    // Sorted lists keep one sort key per entry, in entry order.
    std::vector<QCollatorSortKey> m_keys;
};
