#pragma once

#include "SortedWordList.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The names of the capital-word list: its entries of two or more words
// ("New York", "Bank of America"), which match runs of consecutive
// transcript words. A name's words are its text cut at blanks. Entries of
// one word, with blanks around it or not, are no names: they match a single
// transcript word as they always have.
class NameList
{
public:
    struct Name
    {
        qsizetype entry; // in the capital-word list
        QStringList words;
    };

    explicit NameList(const SortedWordList &list);

    bool isEmpty() const { return m_names.empty(); }
    const Name &name(qsizetype i) const { return m_names[size_t(i)]; }

    // The names whose first word equals `word` (the word comparison), the
    // longest first; empty when there are none.
    const std::vector<qsizetype> &startingWith(QStringView word) const;

    // A name's words, or an empty list for an entry that is no name.
    static QStringList wordsOf(QStringView entry);

private:
    std::vector<Name> m_names;
    // The first words, and for each the names that start with it.
    SortedWordList m_firstWords;
    std::vector<std::vector<qsizetype>> m_byFirstWord;
};
