#pragma once

#include "SortedWordList.h"

#include <QStringList>

#include <vector>

class TextTranscript;

// Session's transcript verbs for transcripts of running text (STM, SRT,
// WebVTT), on the same terms, so that velkaro-cli reports the same five
// rows for them, counting words instead of lines: every word of the text
// counts, the distinct ones gather (case ignored, the spelling met first
// stays), "Process" keeps those the capital-word list knows, in its
// spelling, and writes that spelling over every word it holds.
//
// The counts add up over the transcripts opened, as Session's do.
class TextSession
{
public:
    void openTranscript(const TextTranscript &transcript);
    // Narrows the distinct words to those `deHoofd` knows, each now in its
    // spelling, and returns them as they stood before, in order.
    QStringList selectUniqueWords(const SortedWordList &deHoofd);
    // Writes the capital-word list's names (its entries of two or more
    // words, matched against runs of words within a line, the longest first)
    // and then the kept spellings over the words equal to them; returns how
    // many words that was (also those that were spelled right already).
    // `changes`, when given, gets each word written, with what matched it.
    struct WordChange
    {
        qsizetype line; // of the file, from 0
        QString before;
        QString after;
        QString entry; // the list's word or name that matched
        bool name;
    };
    qsizetype replaceWords(TextTranscript &transcript, const SortedWordList &deHoofd,
                           std::vector<WordChange> *changes = nullptr) const;

    qsizetype wordCount() const { return m_wordCount; }
    const SortedWordList &uniqueWords() const { return m_uniqueWords; }

private:
    qsizetype m_wordCount = 0;
    SortedWordList m_uniqueWords;
};
