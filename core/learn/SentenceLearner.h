#pragma once

#include "SentenceStarts.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Learns a SentenceModel from hand-corrected transcripts and the
// recogniser's CTMs of the same recordings.
//
// The corrected text's words are aligned to the CTM's words (edit distance
// over words, case ignored, in a band about the diagonal; see align()).
// Every CTM word that is aligned to the same word, and is not the first of
// its file and channel, is one example: whether a sentence starts there in
// the corrected text (the word starts a line, or follows ".", "?", "!" or
// "…"), against its features (the bin of the pause before it, the previous,
// current and next word, the two neighbouring pairs).
//
// The weights are those of a logistic regression over the features met at
// least twice (a bias, the pause's bin, the words and pairs), fitted to the
// examples; the score of a word is the sum of its features' weights. The
// threshold is the one with the most gain on the examples, each scored by a
// regression fitted without its recording (five folds of recordings; of a
// single recording, five stretches of it), so that a word does not vouch
// for itself: +1 for a start decided, -1 for a word decided that the
// corrected text writes in lower case. The pause rule's best threshold, on
// the same examples, is chosen by the same gain.
class SentenceLearner
{
public:
    // A corrected transcript (UTF-8 text, one or more sentences a line, or
    // a cased CTM when its name ends in .ctm) and the recogniser's CTM of
    // the same recording. Raises the file messages.
    void addFiles(const QString &corrected, const QString &recognised);
    // The same from lines in memory.
    void add(const QStringList &correctedLines, const QStringList &ctmLines);

    SentenceModel learn() const;

    // What learn() saw, for the user.
    struct Summary
    {
        qsizetype recognisedWords = 0;
        qsizetype examples = 0; // aligned to the same word, not first of a file and channel
        qsizetype starts = 0;   // of the examples
        qsizetype gainOnTraining = 0;
        qsizetype pauseGainOnTraining = 0;
    };
    Summary summary() const { return m_summary; }

    // For each word of `a`, the index of the word of `b` it is aligned to
    // when the two are equal, else -1: a least-cost alignment (substitution,
    // insertion and deletion cost 1) within `band` words either side of a
    // line through the words found once in each; the whole table when that
    // holds fewer cells anyway. Where the best path in the band runs along
    // its edge, the band is doubled until it does not.
    static std::vector<qsizetype> align(const std::vector<int> &a, const std::vector<int> &b, qsizetype band = 400);

private:
    struct Example
    {
        std::uint64_t keys[5];
        double gap;          // -1: no usable time
        bool start;
        bool lowerInCorrected;
        qsizetype word;      // in m_words, for the features' names
        int file;            // which pair of files it came from
    };
    int idOf(const QByteArray &folded);
    static std::vector<qsizetype> alignInBand(const std::vector<int> &a, const std::vector<int> &b,
                                              const std::vector<qsizetype> &centre, qsizetype w, bool *touched);

    std::vector<Example> m_examples;
    // Every CTM word added, folded, with whether it has a neighbour.
    std::vector<QByteArray> m_words;
    std::vector<char> m_hasPrevious;
    std::vector<char> m_hasNext;
    QHash<QByteArray, int> m_ids;
    int m_files = 0;
    mutable Summary m_summary;
};
