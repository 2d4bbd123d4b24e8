#pragma once

#include "SentenceStarts.h"
#include "WordSource.h"

#include <QByteArray>

#include <optional>
#include <unordered_map>
#include <vector>

class NameList;
class SortedWordList;

// Every rule of "Process", written once for every way a transcript is held
// (see WordSource): where a word equals an entry of the capital-word list
// when case is ignored, the entry's spelling is written over it.
//
// - Names first: at each position, the longest entry of several words (see
//   NameList) whose words equal the words at this and the next positions of
//   one run; each of those words gets its own word of the name, and none of
//   them is looked at again.
//     list "New York", "New York City", "York";  words "new york city"
//     -> "New York City" (not "New York" + "city")
// - Then a single word gets the spelling of its entry in `spellings`.
// - Where a sentence starts (only when asked, and only in a source that
//   knows when its words were said, a CTM): the first letter of a word that
//   the list holds no entry for, when it is a lower-case letter, becomes a
//   capital. The rule (SentenceStarts: a pause, or a learned model) sees
//   each word as read with its neighbours in its run.
//     "so utrecht 0.9 s pause and then"  ->  "So Utrecht ... And then"
// - An entry holding a NUL (a stray NUL byte in the word file, which the
//   collation ignores) replaces nothing: written into a CTM line it would
//   end the line there for every later reading.
//
// Whatever costs a collation is done once per distinct spelling of the
// source, never per word.
//
// One Capitaliser serves one source, whose spelling numbers its caches
// follow. It reads the lists only, so sources may be capitalised on several
// threads at once, each with its own Capitaliser.
class Capitaliser
{
public:
    // Which list single words are looked up in.
    //  - Selected: `spellings` are the unique words of the transcripts read
    //    that the capital-word list knows, in its spelling (what "Process"
    //    selects first).
    //  - WholeList: `spellings` is the capital-word list itself, for a
    //    transcript whose words were not gathered first (a streamed file).
    //    A word gets the same spelling as through the selection: that is
    //    the entry equal to the word that is also equal to the word without
    //    the blanks around it, since the selection looked words up trimmed.
    enum class Lookup { Selected, WholeList };

    Capitaliser(const SortedWordList &spellings, Lookup lookup, const NameList &names);

    // Writes the spellings at the positions from `from` on. Returns the first
    // position not settled: count(), or, while more words are to come, a
    // position where a name may start whose words reach past those held.
    // A failure of the source is raised; what was written before stays.
    qsizetype capitalise(WordSource &words, qsizetype from = 0);

    // Room for the records of `spellings` spellings of the source, so that
    // they are not moved each time its spellings outgrow them (a streamed
    // file's grow a piece at a time).
    void reserve(qsizetype spellings);

    // Capitals at sentence starts too, as `rule` decides; the rule must
    // outlive this.
    void setSentenceStarts(const SentenceStarts *rule) { m_sentenceStarts = rule; }

    // Words the list's spelling was written over so far (also those that
    // were spelled right already).
    qsizetype written() const { return m_written; }
    // Capitals written at sentence starts so far.
    qsizetype sentenceStartsWritten() const { return m_sentenceStartsWritten; }

    // The index in `spellings` of the entry equal to spelling `id`, as looked
    // up (-1: none), or nothing when it was not looked up.
    std::optional<qsizetype> entryLookedUp(qint32 id) const;
    // For a spelling looked up and not found: the place `spellings` would
    // give it (see SortedWordList::indexOf), else nothing.
    std::optional<qsizetype> placeLookedUp(qint32 id) const;

private:
    // The spelling to write for spelling `id` (null: none), and its entry.
    QByteArrayView spellingFor(WordSource &words, qint32 id, qint32 *entry);
    // The names that may start with spelling `id`, longest first.
    const std::vector<qsizetype> &namesAt(WordSource &words, qint32 id);
    // Writes the longest of the names `candidates` that matches from
    // `first` on; returns how many words it took (0: none matched).
    qsizetype writeName(WordSource &words, const std::vector<qsizetype> &candidates, qsizetype first);
    // The spelling at `position`, or noWord also where the position cannot
    // be read: looking ahead for a name must not fail where the rules have
    // not got yet.
    static qint32 spellingIfAny(WordSource &words, qsizetype position);
    void growTo(qsizetype spellingCount);

    // The word at `position` as the sentence-start rule sees it (its text
    // left as it was: the entry stands for it), its times from `timing`
    // where the source has that table (see WordSource::timings).
    void timedWord(WordSource &words, const WordSource::Timing *timing, qsizetype position, qint32 id,
                   SentenceStarts::Word *word);
    // How far ahead deciding sentence starts asks for a word's Known record.
    static constexpr qsizetype knownLookAhead = 16;
    // Whether a sentence starts, for every word at a position from `from`
    // on (m_startsHere), but for the piece's last while more is to come.
    void decideSentenceStarts(WordSource &words, qsizetype from, qsizetype held);
    // The word with its first letter a capital (null: it has no lower-case
    // first letter).
    QByteArrayView capitalised(WordSource &words, qint32 id);
    // Returns `settled`, first keeping the word before it when the next
    // piece will not hold that word.
    qsizetype leavePiece(WordSource &words, qsizetype settled);

    const SortedWordList &m_spellings;
    const Lookup m_lookup;
    const NameList &m_names;
    qsizetype m_written = 0;
    const SentenceStarts *m_sentenceStarts = nullptr;
    qsizetype m_sentenceStartsWritten = 0;
    // The last word of the pieces left, with its run, as the word before
    // the next piece's first.
    struct Previous
    {
        bool held = false;
        SentenceStarts::Word word;
        QByteArray run;
    } m_previous;
    // Per position of the piece: whether a sentence starts there.
    std::vector<char> m_startsHere;

    // Per spelling of the source: whether it was looked up and its entry,
    // with what the sentence-start rule knows of it; read for every word,
    // so eight bytes a spelling in one table (spellings come in no order,
    // and each table read is a miss once they outgrow the cache). Beside
    // it, read only where the list has the word: the entry's spelling as
    // UTF-8 (null: nothing to write); and the names a spelling may start.
    static constexpr qint32 notLookedUp = -2;
    struct Known
    {
        // The entry; notLookedUp; or, for a spelling the list does not
        // hold, the place it would take there, as notFoundAt() writes it.
        qint32 entry = notLookedUp;
        SentenceStarts::Entry sentence;
    };
    std::vector<Known> m_known;
    static qint32 notFoundAt(qsizetype place) { return qint32(notLookedUp - 1 - place); }
    static qsizetype placeOf(qint32 notFound) { return notLookedUp - 1 - notFound; }
    std::vector<QByteArray> m_entrySpelling;
    std::vector<const std::vector<qsizetype> *> m_nameStarts;
    // The spellings that started a sentence, with a capital first letter
    // (null: none): few, so not a slot for every spelling.
    std::unordered_map<qint32, QByteArray> m_capitalised;
    // Each name's words as UTF-8, made when a name is first written.
    std::vector<std::vector<QByteArray>> m_nameWords;
};
