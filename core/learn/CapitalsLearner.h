#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class WordDictionary;

// Learns which words and names carry capitals from hand-corrected
// transcripts. Only capitals that the sentence does not force count: not
// the first word of a line or of a sentence (after ".", "?", "!" or "…"),
// not a line written all in capitals, not a cut-off word ("the-"). For every
// word, and for runs of capitalised words ("Bank of America", joined by a
// few lower-case connectors), it counts how often it was written with a
// capital and how often in lower case there, and which capitalised spelling
// came most often.
//
// The rules were chosen on real recogniser output and its hand-corrected
// transcripts (tools/earnings_wer.py measures them): an ellipsis ends a
// sentence as a full stop does, since transcribers start anew after it;
// "Cisco's" and "COVID-19" are words of their own, as they are lines of
// their own in a transcript.
class CapitalsLearner
{
public:
    struct Tally
    {
        qsizetype capitalised = 0;
        qsizetype lowerCase = 0;
        QString spelling; // the most frequent capitalised spelling
        // The corrected transcripts (files added) that write it capitalised
        // at least once; lines added alone count as one transcript.
        qsizetype capitalisedIn = 0;
    };

    // One line of a corrected transcript (one or more sentences).
    void addLine(QStringView line);
    // A corrected transcript: UTF-8 text, one or more sentences a line, or
    // a cased CTM when the name ends in .ctm (the words of one file and
    // channel read as one line of running text). Raises the file messages.
    void addFile(const QString &fileName);

    struct Change
    {
        QString entry;
        Tally tally;
        bool fromDictionary = false; // added as one of the dictionary's names
    };
    struct Outcome
    {
        QStringList entries; // the new list, before sorting: kept, then added
        std::vector<Change> kept;
        std::vector<Change> added;
        std::vector<Change> dropped;
    };
    // Keeps each entry of `existing` unless the lines show it more often in
    // lower case than capitalised; adds every word and name seen capitalised
    // more often than not, at least `minimumCount` times, in its most
    // frequent spelling. With a dictionary, its names come last (Missouri,
    // Larry: names these transcripts may never have met), less those the
    // lines show more often in lower case.
    Outcome learn(const QStringList &existing, int minimumCount = 2, const WordDictionary *dictionary = nullptr);

    // Why an entry is risky, or nothing when it is not: a single word (a
    // name's context keeps it safe) that the lines show mostly in lower
    // case, or an ordinary word of the dictionary that the lines write in
    // lower case at least twice while at most one transcript writes it with
    // a capital (the capital is then a name of that one recording: "Bill",
    // "Contract Logistics"). One lower-case use does not tip it, and a
    // capital that several transcripts show ("Okay", "I", "Bank") is the
    // word's own. Without any line added, every ordinary word is risky,
    // since nothing tells the name from the word.
    QStringList riskOf(QStringView entry, const WordDictionary *dictionary);
    bool hasLines() const { return !m_lines.empty(); }

    // The counts for an entry (a word, or a name of several), from every
    // line added so far.
    Tally tallyOf(QStringView entry);

private:
    struct Word
    {
        QString text;
        bool counted;  // its capital is not forced
        bool endsName; // punctuation follows it, so no name runs past it
    };
    struct Counts
    {
        qsizetype capitalised = 0;
        qsizetype lowerCase = 0;
        qsizetype capitalisedIn = 0;
        int lastTranscript = -1; // the last transcript that wrote it capitalised
        // Capitalised spellings with their counts, in the order met, so
        // that of equally frequent ones the first stays.
        std::vector<std::pair<QString, qsizetype>> spellings;
        void add(const QString &spelling, bool isCapitalised, int transcript);
        Tally tally() const;
    };

    // Counts every occurrence of the names `keys` whose first word counts.
    void countNames(const QList<QStringList> &keys);
    Tally tallyOfKey(const QStringList &key);

    std::vector<std::vector<Word>> m_lines;
    // The transcript of each line, numbered as the files were added.
    std::vector<int> m_lineTranscripts;
    int m_transcript = 0;
    // Keyed by the lower-cased word; the order in which words were first met.
    QHash<QString, Counts> m_words;
    QStringList m_wordOrder;
    // Runs of capitalised words met, as lower-cased words, in the order met.
    QList<QStringList> m_runs;
    QSet<QStringList> m_runSet;
    // Keyed by the lower-cased words joined by a blank.
    QHash<QString, Counts> m_names;
    QSet<QStringList> m_namesCounted;
};
