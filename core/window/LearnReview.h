#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What learning from corrected transcripts proposes to the list in memory,
// and what the user answers: each change ticked or not, and whether the
// word list's names are wanted too. The dialog shows it and sets the ticks
// and the option; the logic applies what is ticked.
struct LearnReview
{
    enum class Change {
        Remove,      // an entry the transcripts show mostly in lower case
        Add,         // a word or name they show capitalised more often than not
        AddFromList, // a name of the language's word list
    };
    struct Item
    {
        Change change = Change::Add;
        QString entry;
        // Where its capital is not forced, in the corrected transcripts.
        qsizetype capitalised = 0;
        qsizetype lowerCase = 0;
        bool ticked = true;
    };

    QStringList files;  // the corrected transcripts learned from
    qsizetype kept = 0; // entries of the list that stay as they are
    // Of those, the entries the transcripts write with a capital; the rest
    // they never hold at all (an empty file confirms nothing).
    qsizetype confirmed = 0;
    // Removals, then additions, then the word list's names: those come last
    // so that without them the rest is one run from the start.
    std::vector<Item> items;

    // The language's dictionary (the user sees it as its word list) whose
    // names are offered, when it was read;
    // its names count only when the user ticks `useDictionaryNames`.
    QString dictionary;
    QString dictionaryProblem; // why the dictionary could not be read
    bool useDictionaryNames = false;

    // The folder of the recogniser's CTMs of the same recordings (NAME.ctm
    // for each NAME.txt or NAME.ctm learned from), when the user names one:
    // a sentence model is then learned from them too.
    QString recognisedFolder;

    // The number of items shown: all of them with the word list's names,
    // else those before the names.
    qsizetype shownCount() const
    {
        if (useDictionaryNames)
            return qsizetype(items.size());
        qsizetype n = 0;
        while (n < qsizetype(items.size()) && items[size_t(n)].change != Change::AddFromList)
            ++n;
        return n;
    }
};
