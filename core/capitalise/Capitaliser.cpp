#include "Capitaliser.h"

#include "LineFields.h"
#include "NameList.h"
#include "SortedWordList.h"
#include "TextLines.h"
#include "VelkaroError.h"
#include "WordComparison.h"

Capitaliser::Capitaliser(const SortedWordList &spellings, Lookup lookup, const NameList &names)
    : m_spellings(spellings)
    , m_lookup(lookup)
    , m_names(names)
{
}

void Capitaliser::reserve(qsizetype spellings)
{
    m_known.reserve(size_t(spellings));
    m_entrySpelling.reserve(size_t(spellings));
    m_nameStarts.reserve(size_t(spellings));
}

void Capitaliser::growTo(qsizetype spellingCount)
{
    m_known.resize(size_t(spellingCount));
    m_entrySpelling.resize(size_t(spellingCount));
    m_nameStarts.resize(size_t(spellingCount), nullptr);
}

QByteArrayView Capitaliser::spellingFor(WordSource &words, qint32 id, qint32 *entry)
{
    if (size_t(id) >= m_known.size())
        growTo(words.spellingCount());
    qint32 &found = m_known[size_t(id)].entry;
    if (found == notLookedUp) {
        const QString word = decodeUtf8(words.spellingText(id));
        qsizetype place = 0;
        const qsizetype index = m_spellings.indexOf(word, &place);
        found = index >= 0 ? qint32(index) : notFoundAt(place);
        bool writes = found >= 0 && !m_spellings.view(found).contains(QChar(0));
        if (writes && m_lookup == Lookup::WholeList) {
            const QStringView trimmed = trimBlanks(QStringView(word));
            writes = trimmed.size() == word.size() || WordComparison::compare(m_spellings.view(found), trimmed) == 0;
        }
        if (writes)
            m_entrySpelling[size_t(id)] = m_spellings.view(found).toUtf8();
    }
    *entry = found >= 0 ? found : -1;
    return found >= 0 ? QByteArrayView(m_entrySpelling[size_t(id)]) : QByteArrayView();
}

std::optional<qsizetype> Capitaliser::entryLookedUp(qint32 id) const
{
    if (id < 0 || size_t(id) >= m_known.size() || m_known[size_t(id)].entry == notLookedUp)
        return std::nullopt;
    return std::max<qsizetype>(m_known[size_t(id)].entry, -1);
}

std::optional<qsizetype> Capitaliser::placeLookedUp(qint32 id) const
{
    if (id < 0 || size_t(id) >= m_known.size() || m_known[size_t(id)].entry >= notLookedUp)
        return std::nullopt;
    return placeOf(m_known[size_t(id)].entry);
}

const std::vector<qsizetype> &Capitaliser::namesAt(WordSource &words, qint32 id)
{
    if (size_t(id) >= m_nameStarts.size())
        growTo(words.spellingCount());
    const std::vector<qsizetype> *&starts = m_nameStarts[size_t(id)];
    if (!starts)
        starts = &m_names.startingWith(decodeUtf8(words.spellingText(id)));
    return *starts;
}

inline qint32 Capitaliser::spellingIfAny(WordSource &words, qsizetype position)
{
    try {
        return words.spelling(position);
    } catch (const VelkaroError &) {
        return WordSource::noWord;
    }
}

qsizetype Capitaliser::writeName(WordSource &words, const std::vector<qsizetype> &candidates, qsizetype first)
{
    const qsizetype held = words.count();
    for (qsizetype n : candidates) {
        const NameList::Name &name = m_names.name(n);
        const qsizetype length = name.words.size();
        if (first + length > held)
            continue;
        bool matches = true;
        for (qsizetype j = 1; j < length && matches; ++j) {
            const qint32 id = spellingIfAny(words, first + j);
            matches = id != WordSource::noWord && words.sameRun(first, first + j)
                && WordComparison::compare(decodeUtf8(words.spellingText(id)), name.words.at(j)) == 0;
        }
        if (!matches)
            continue;
        if (m_nameWords.size() <= size_t(n))
            m_nameWords.resize(size_t(n) + 1);
        std::vector<QByteArray> &utf8 = m_nameWords[size_t(n)];
        if (utf8.empty()) {
            for (const QString &word : name.words)
                utf8.push_back(word.toUtf8());
        }
        WordSource::Match match{qint32(name.entry), true};
        for (qsizetype j = 0; j < length; ++j) {
            match.part = qint32(j);
            words.replace(first + j, utf8[size_t(j)], match);
        }
        m_written += length;
        return length;
    }
    return 0;
}

inline void Capitaliser::timedWord(WordSource &words, const WordSource::Timing *timing, qsizetype position, qint32 id,
                                   SentenceStarts::Word *word)
{
    // The rule needs no text where it has the entry.
    SentenceStarts::Entry &entry = m_known[size_t(id)].sentence;
    if (!entry.lookedUp())
        entry = m_sentenceStarts->entryOf(words.spellingText(id));
    word->entry = entry;
    if (timing && timing[position].run >= 0) {
        word->start = timing[position].start;
        word->duration = timing[position].duration;
        word->timed = timing[position].timed;
    } else {
        word->timed = words.timesOf(position, &word->start, &word->duration);
    }
}

void Capitaliser::decideSentenceStarts(WordSource &words, qsizetype from, qsizetype held)
{
    m_startsHere.assign(size_t(held), 0);
    if (size_t(words.spellingCount()) > m_known.size())
        growTo(words.spellingCount());
    // Where the source keeps its times and spellings as tables, a word's
    // are read there.
    const WordSource::Timing *const timing = words.timings();
    const qint32 *const ids = words.spellings();
    auto idAt = [&](qsizetype position) { return ids ? ids[position] : spellingIfAny(words, position); };
    auto fill = [&](qsizetype position, qint32 id, SentenceStarts::Word *word) {
        timedWord(words, timing, position, id, word);
    };
    auto sameRun = [&](qsizetype a, qsizetype b) {
        if (timing && timing[a].run >= 0 && timing[a].run == timing[b].run)
            return true;
        return words.sameRun(a, b);
    };
    auto wordFrom = [&](qsizetype position, qint32 *id) {
        for (; position < held; ++position) {
            if ((*id = idAt(position)) != WordSource::noWord)
                break;
        }
        return position;
    };
    qint32 id = WordSource::noWord;
    qsizetype k = wordFrom(from, &id);
    if (k >= held)
        return;
    // Three words in turn: the one before, this one, the one after.
    SentenceStarts::Word slots[3];
    SentenceStarts::Word *before = &slots[0];
    SentenceStarts::Word *here = &slots[1];
    SentenceStarts::Word *after = &slots[2];
    // The word before the first: earlier in this piece, or kept from the
    // last one.
    bool hasBefore = false;
    qsizetype earlier = from - 1;
    qint32 earlierId = WordSource::noWord;
    while (earlier >= 0 && (earlierId = idAt(earlier)) == WordSource::noWord)
        --earlier;
    if (earlier >= 0) {
        fill(earlier, earlierId, before);
        hasBefore = sameRun(earlier, k);
    } else if (m_previous.held) {
        *before = m_previous.word;
        hasBefore = m_previous.run == words.runOf(k);
    }
    fill(k, id, here);
    const bool moreToCome = words.moreToCome();
    while (true) {
        // The last word of the piece waits for the next one, which holds
        // the word after it.
        if (k + 1 >= held && moreToCome)
            return;
        // The Known record of the word some way on is asked of the memory
        // now, so that it is in cache when that word's turn comes: the
        // records are read a word each, in no order, from a table that
        // outgrows the cache. (Only from a source that numbered its words
        // as it read them: another may number a spelling when first asked,
        // and asking ahead would change the order. The spellings met so far
        // all have a record: growTo above.)
        if (ids && k + knownLookAhead < held && ids[k + knownLookAhead] >= 0)
            __builtin_prefetch(m_known.data() + ids[k + knownLookAhead]);
        qint32 nextId = WordSource::noWord;
        const qsizetype next = wordFrom(k + 1, &nextId);
        bool hasAfter = false;
        if (next < held) {
            fill(next, nextId, after);
            hasAfter = sameRun(k, next);
        }
        m_startsHere[size_t(k)] =
            m_sentenceStarts->startsSentence(hasBefore ? before : nullptr, *here, hasAfter ? after : nullptr);
        if (next >= held)
            return;
        hasBefore = hasAfter;
        SentenceStarts::Word *const spare = before;
        before = here;
        here = after;
        after = spare;
        k = next;
    }
}

QByteArrayView Capitaliser::capitalised(WordSource &words, qint32 id)
{
    const auto [made, isNew] = m_capitalised.try_emplace(id);
    if (isNew) {
        QString text = decodeUtf8(words.spellingText(id));
        // "'cause" and "<unk>" have no first letter to raise.
        if (!text.isEmpty() && text.at(0).isLower() && !text.at(0).isSurrogate()) {
            text[0] = text.at(0).toUpper();
            made->second = text.toUtf8();
        }
    }
    return made->second;
}

qsizetype Capitaliser::capitalise(WordSource &words, qsizetype from)
{
    const qsizetype held = words.count();
    const bool sentences = m_sentenceStarts && words.hasTimes();
    // Every word's start is decided first, in one pass over the piece: it
    // looks only at the words around it, whatever the list does to them.
    if (sentences)
        decideSentenceStarts(words, from, held);
    for (qsizetype k = from; k < held; ++k) {
        const qint32 id = words.spelling(k);
        if (id == WordSource::noWord)
            continue;
        // A sentence start looks at the word after: it may be in the next
        // piece.
        if (sentences && k + 1 >= held && words.moreToCome())
            return leavePiece(words, k);
        if (!m_names.isEmpty()) {
            const std::vector<qsizetype> &candidates = namesAt(words, id);
            if (!candidates.empty()) {
                const qsizetype longest = m_names.name(candidates.front()).words.size();
                // Its words may lie in the next piece: settled then.
                if (k + longest > held && words.moreToCome())
                    return leavePiece(words, k);
                if (const qsizetype taken = writeName(words, candidates, k)) {
                    k += taken - 1;
                    continue;
                }
            }
        }
        qint32 entry = -1;
        const QByteArrayView spelling = spellingFor(words, id, &entry);
        if (!spelling.isNull()) {
            words.replace(k, spelling, WordSource::Match{entry, false});
            ++m_written;
            continue;
        }
        if (!sentences)
            continue;
        // The list's own spelling won above, also where it is lower case.
        // A word equal only to an entry that is never written (one holding
        // a NUL) is judged as any other: the held transcript's selected
        // words leave such entries out.
        if (!m_startsHere[size_t(k)])
            continue;
        const QByteArrayView capital = capitalised(words, id);
        if (capital.isNull())
            continue;
        words.replace(k, capital, WordSource::Match{-1, false, true});
        ++m_sentenceStartsWritten;
    }
    return leavePiece(words, held);
}

qsizetype Capitaliser::leavePiece(WordSource &words, qsizetype settled)
{
    // The word before the next piece's first is no longer held there: kept
    // with its run.
    if (m_sentenceStarts && words.hasTimes() && words.moreToCome()) {
        for (qsizetype p = settled - 1; p >= 0; --p) {
            const qint32 id = spellingIfAny(words, p);
            if (id == WordSource::noWord)
                continue;
            m_previous.held = true;
            if (size_t(words.spellingCount()) > m_known.size())
                growTo(words.spellingCount());
            timedWord(words, words.timings(), p, id, &m_previous.word);
            m_previous.run = words.runOf(p);
            break;
        }
    }
    return settled;
}
