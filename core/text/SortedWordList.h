#pragma once

#include "BulkMemory.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class TextLines;

// A word list kept in ascending order of the word comparison (the user's
// collation, case ignored). Adding a word equal to an entry changes nothing,
// so the spelling that came first stays: "Utrecht" then "utrecht" keeps
// "Utrecht". Sorting can be switched off, after which the list appends and
// replaces in place like a plain one, until switching it on re-sorts it
// (removing nothing).
//
// The entries are UTF-16 in the list's own arena, ready for the collator:
// 100,000 separate strings cost more to allocate than to sort.
class SortedWordList
{
public:
    qsizetype count() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    // Entry i; outside 0 .. count-1 raises "List index out of bounds (i)".
    QString at(qsizetype i) const;
    // Entry i without a copy, valid until the list changes.
    QStringView view(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < count());
        return m_entries[size_t(i)];
    }
    QStringList entries() const;
    // Writes the entries, a line each, in order (as a word file).
    void save(const QString &fileName) const;

    // Inserts at the sorted place and returns the index; an equal entry is
    // kept and its index returned. With sorting off: appends.
    qsizetype add(QStringView word);
    // Index of the entry equal to `word`, or -1 (sorted lists only).
    qsizetype indexOf(QStringView word) const;
    // The same, also telling where the word stands in the order, or would
    // stand: words the list does not hold that are equal to each other
    // are told the same place.
    qsizetype indexOf(QStringView word, qsizetype *place) const;

    // Only while sorting is off, else "Operation not allowed on sorted list".
    void replace(qsizetype i, QStringView word);
    void remove(qsizetype i);
    void setSorted(bool sorted);
    void clear();
    // Whether two entries may be equal: the list is unsorted, or was sorted
    // keeping equal words (switching sorting on removes nothing). False
    // means every entry comes strictly before the next.
    bool mayHoldEqualEntries() const { return !m_sorted || m_equalKept; }

    // Replaces the whole content by `words` as if each were added in turn:
    // the first of each group of equal words stays, in sorted order. With
    // sorting off the words are taken as they are.
    void assign(const QStringList &words);
    void assign(const TextLines &lines);
    // Replaces the whole content by `words`, which the caller has put in
    // the list's order already: each word comes before the next or is the
    // same text. Kept as they are, repeats and all, with no comparison. For
    // a sorted list only.
    void assignInOrder(const std::vector<QStringView> &words);
    // Adds `words` in order, as repeated add() would.
    void addAll(const QStringList &words);
    void addAll(const BulkMemory::Vector<QByteArrayView> &utf8Words);

    // Every entry followed by CR LF, the last one too.
    QString text() const;

private:
    QStringView store(QStringView word);
    QStringView storeUtf8(QByteArrayView utf8);
    void checkIndex(qsizetype i) const;
    qsizetype locate(QStringView word, bool *found) const;
    qsizetype search(QStringView word, qsizetype low, qsizetype high, bool *found) const;
    void orderEntries(qsizetype prefixed, qsizetype keepAll, bool dedupe);
    void orderAssigned();

    bool m_sorted = true;
    bool m_equalKept = false;
    BulkMemory::Vector<QStringView> m_entries;
    // Each entry's prefix key (see WordComparison::prefixKey), in entry order.
    BulkMemory::Vector<quint64> m_prefix;
    BulkMemory::Arena m_arena;
};
