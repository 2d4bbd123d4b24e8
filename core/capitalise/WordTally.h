#pragma once

#include "SortedWordList.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <unordered_map>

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

    // The list changed: what select() remembered of it no longer holds.
    void listChanged() { m_keptIndex.clear(); }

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
};
