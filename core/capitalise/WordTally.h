#pragma once

#include "SortedWordList.h"
#include "SpellingTable.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// The words read since the start, as the statistics count them: how many
// there were, and the distinct ones (case ignored; the spelling met first
// stays), which "Process" narrows to those the capital-word list knows.
// The window keeps one for its transcripts (deWoorden, deWoordenU);
// velkaro-cli one for CTM files and one for texts, counted in words.
class WordTally
{
public:
    // A transcript's words: how many, and its distinct spellings in the
    // order met.
    template<typename Spellings>
    void add(qsizetype words, const Spellings &distinct)
    {
        m_count += words;
        m_unique.addAll(distinct);
        m_keptEntries.reset();
    }

    qsizetype count() const { return m_count; }
    const SortedWordList &unique() const { return m_unique; }

    // Narrows the distinct words to those `deHoofd` knows, each now in its
    // spelling, and returns them as they stood before (trimmed), in order.
    // `known`, when given, may already know a word's index in the list (a
    // stream looked every word up as it went); it answers nothing for the
    // words it does not know.
    using Known = std::function<std::optional<qsizetype>(QStringView)>;
    QStringList select(const SortedWordList &deHoofd, const Known &known = {});
    // The same, returning how many words it kept; it lists them in `shown`
    // only where asked (the statistics need only the number).
    qsizetype narrow(const SortedWordList &deHoofd, const Known &known, QStringList *shown = nullptr);

    // add() and narrow() at once, for a transcript whose distinct spellings
    // (UTF-8) were each looked up in `deHoofd` as it was read: `entries`
    // and `places` as CtmStream::Words holds them. Sets `distinct` to the
    // count of distinct words after adding (what unique() counted then)
    // and returns the count narrow() returns, or nothing (having changed
    // nothing) where this cannot tell: then add() and narrow().
    std::optional<qsizetype> addNarrowed(qsizetype words, const SpellingTable &spellings,
                                         const std::vector<qint32> &entries, const std::vector<qint32> &places,
                                         const SortedWordList &deHoofd, qsizetype *distinct);

    // The list changed: what select() remembered of it no longer holds.
    void listChanged()
    {
        m_keptIndex.clear();
        m_keptEntries.reset();
    }

private:
    qsizetype m_count = 0;
    SortedWordList m_unique;
    // The list index of each word select() kept, by its text: those words
    // stay and are looked up again for every later transcript, which with a
    // thousand transcripts took most of the look-ups. Found by a view of a
    // word, with no copy of it.
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(QStringView s) const { return qHash(s); }
    };
    std::unordered_map<QString, qsizetype, TextHash, std::equal_to<>> m_keptIndex;
    // What unique() holds as the list's entry numbers, in order, while
    // that is known (addNarrowed() left it so; an empty unique() is known
    // too): with a
    // thousand transcripts, merging each one's spellings into the words
    // kept, sorting them and looking each up again was most of the work of
    // the thread that takes the transcripts in.
    std::optional<std::vector<qint32>> m_keptEntries;
};
