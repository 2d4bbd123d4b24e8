/*
 * Cuts the entries of the list into words, keeps those with two or more, and files them under
 * their first word. m_byFirstWord runs parallel to the sorted m_firstWords, so a position found
 * there opens the matching group. Name::entry is an index taken at construction, so a changed list
 * needs a new NameList.
 */
#include "NameList.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

// " New  York " gives New and York; " Paris " holds one word and so gives an empty list.
QStringList NameList::wordsOf(QStringView entry)
{
    QStringList words;
    qsizetype i = 0;
    while (i < entry.size()) {
        while (i < entry.size() && isBlank(entry.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < entry.size() && !isBlank(entry.at(i)))
            ++i;
        if (i > start)
            words.append(entry.sliced(start, i - start).toString());
    }
    // A NUL would end a rewritten line (see Session::selectUniqueWords).
    if (words.size() < 2 || entry.contains(QChar(0)))
        return {};
    return words;
}

NameList::NameList(const SortedWordList &list)
{
    for (qsizetype i = 0; i < list.count(); ++i) {
        const QStringView entry = list.view(i);
        if (!std::any_of(entry.begin(), entry.end(), [](QChar c) { return c.unicode() <= 0x20; }))
            continue;
        QStringList words = wordsOf(entry);
        if (!words.isEmpty())
            m_names.push_back(Name{i, std::move(words)});
    }
    for (qsizetype n = 0; n < qsizetype(m_names.size()); ++n) {
        const QString &first = m_names[size_t(n)].words.first();
        const qsizetype before = m_firstWords.count();
        const qsizetype at = m_firstWords.add(first);
        // A count that grew means a new first word, so an empty group goes in at the same
        // position; otherwise the name joins the group already there.
        if (m_firstWords.count() > before)
            m_byFirstWord.insert(m_byFirstWord.begin() + at, std::vector<qsizetype>());
        m_byFirstWord[size_t(at)].push_back(n);
    }
    // Stable, so names of equal length keep the list's order.
    for (auto &names : m_byFirstWord) {
        std::stable_sort(names.begin(), names.end(), [this](qsizetype a, qsizetype b) {
            return m_names[size_t(a)].words.size() > m_names[size_t(b)].words.size();
        });
    }
}

const std::vector<qsizetype> &NameList::startingWith(QStringView word) const
{
    static const std::vector<qsizetype> none;
    const qsizetype at = m_firstWords.indexOf(word);
    return at < 0 ? none : m_byFirstWord[size_t(at)];
}
