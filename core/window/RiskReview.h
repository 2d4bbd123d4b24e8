#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The risky entries that the last "Process" replaced, for the user to look
// at before saving: each entry with why it is risky and its hits, and every
// occurrence in its context. Ticked means replaced; the user unticks an
// entry (all its occurrences go back) or single occurrences.
//
// A large review comes with the occurrences of each entry still to be
// loaded, which the dialog does when the user opens the entry: "The" may
// have matched 50,000 times in a long transcript, and the words around each
// cost time and memory that nobody looks at.
struct RiskReview
{
    struct Occurrence
    {
        qsizetype line = 0; // counted from 0
        QString time;       // field 2 of the line
        QStringList before; // the words of the lines before and after it
        QStringList after;
        QString original;    // the word as the transcript had it
        QString replacement; // the list's spelling
        bool ticked = true;
    };
    struct Entry
    {
        QString entry;
        QStringList reasons;
        qsizetype hits = 0;
        // Of those, how many stood put back when the review was made (an
        // earlier review's answer), ticked or not.
        qsizetype putBack = 0;
        bool ticked = true;
        // The capitals written at sentence starts, one group (last), not
        // an entry of the list.
        bool sentenceStarts = false;
        // In transcript order, once loaded; an entry whose occurrences were
        // never loaded keeps their ticks.
        bool loaded = false;
        std::vector<Occurrence> occurrences;
    };
    std::vector<Entry> entries; // in the order of their first occurrence

    // Loads the occurrences of entry i, with their ticks as they stand.
    void load(size_t i)
    {
        if (i < entries.size() && !entries[i].loaded && loader)
            loader(*this, i);
    }
    std::function<void(RiskReview &, size_t)> loader;

    // How many entries, and lines, stood replaced when the review was made
    // (the list's: the sentence-start group aside).
    qsizetype replacedEntries() const
    {
        qsizetype n = 0;
        for (const Entry &e : entries)
            n += !e.sentenceStarts && e.ticked && e.putBack < e.hits ? 1 : 0;
        return n;
    }
    qsizetype replacedLines() const
    {
        qsizetype n = 0;
        for (const Entry &e : entries)
            n += !e.sentenceStarts && e.ticked ? e.hits - e.putBack : 0;
        return n;
    }

    // Whether an occurrence stays replaced.
    static bool replaced(const Entry &entry, const Occurrence &occurrence)
    {
        return entry.ticked && occurrence.ticked;
    }
};
