#include "WordTally.h"

#include "LineFields.h"
#include "TextLines.h"
#include "WordComparison.h"

#include <algorithm>
#include <iterator>
#include <vector>

QStringList WordTally::select(const SortedWordList &deHoofd, const Known &known)
{
    QStringList shown;
    narrow(deHoofd, known, &shown);
    return shown;
}

qsizetype WordTally::narrow(const SortedWordList &deHoofd, const Known &known, QStringList *shown)
{
    // The entries kept, in the order of the words that found them.
    struct Kept
    {
        qsizetype entry;
        QStringView spelling;
    };
    std::vector<Kept> kept;
    // A word kept before is its entry's own text. Where no two entries of
    // the list are equal every way of looking a word up agrees, so after
    // the first transcript the cheapest goes first; else the source's
    // answer wins, as it always did.
    const bool distinctEntries = !deHoofd.mayHoldEqualEntries();
    const bool indexFirst = distinctEntries && !m_keptIndex.empty();
    for (qsizetype i = 0; i < m_unique.count(); ++i) {
        const QStringView word = trimBlanks(m_unique.view(i));
        bool indexed = false;
        auto fromIndex = [&]() -> std::optional<qsizetype> {
            const auto at = m_keptIndex.find(word);
            indexed = at != m_keptIndex.end();
            return indexed ? std::optional(at->second) : std::nullopt;
        };
        auto fromSource = [&]() -> std::optional<qsizetype> { return known ? known(word) : std::nullopt; };
        std::optional<qsizetype> answer = indexFirst ? fromIndex() : fromSource();
        if (!answer)
            answer = indexFirst ? fromSource() : fromIndex();
        const qsizetype found = answer ? *answer : deHoofd.indexOf(word);
        // An entry holding a NUL is never written (see Capitaliser).
        if (found < 0 || deHoofd.view(found).contains(QChar(0)))
            continue;
        const QStringView spelling = deHoofd.view(found);
        kept.push_back(Kept{found, spelling});
        // Found by its entry's text, the entry is in the index already.
        if (!(indexed && word == spelling)) {
            if (const auto at = m_keptIndex.find(spelling); at != m_keptIndex.end())
                at->second = found;
            else
                m_keptIndex.emplace(spelling.toString(), found);
        }
        if (shown)
            shown->append(word.toString());
    }
    // In the list's order, two words that trim to one entry both staying in
    // the order they had. Where no two of the list's entries are equal (a
    // list sorted while adding, as it mostly is) that is the order of the
    // entries, found without a comparison; with a thousand transcripts,
    // sorting the words kept by comparing them took a third of the work.
    if (distinctEntries) {
        std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.entry < b.entry; });
        std::vector<QStringView> spellings;
        spellings.reserve(kept.size());
        for (const Kept &k : kept)
            spellings.push_back(k.spelling);
        m_unique.assignInOrder(spellings);
    } else {
        // Sorting is off meanwhile, so two words that trim to one entry
        // both stay.
        QStringList words;
        words.reserve(qsizetype(kept.size()));
        for (const Kept &k : kept)
            words.append(k.spelling.toString());
        m_unique.setSorted(false);
        m_unique.assign(words);
        m_unique.setSorted(true);
    }
    m_keptEntries.reset();
    return qsizetype(kept.size());
}

namespace {

// How many of `words` differ from each other, case ignored.
qsizetype countDistinct(std::vector<QString> &words)
{
    // A few words: each against the distinct ones before it (two words at
    // one place, the usual case, take one comparison); more are sorted.
    if (words.size() <= 8) {
        qsizetype distinct = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            const auto same = [&](size_t j) { return WordComparison::compare(words[j], words[i]) == 0; };
            bool repeated = false;
            for (size_t j = 0; j < size_t(distinct) && !repeated; ++j)
                repeated = same(j);
            if (!repeated)
                std::swap(words[size_t(distinct++)], words[i]);
        }
        return distinct;
    }
    std::sort(words.begin(), words.end(),
              [](const QString &a, const QString &b) { return WordComparison::compare(a, b) < 0; });
    qsizetype distinct = 1;
    for (size_t i = 1; i < words.size(); ++i)
        distinct += WordComparison::compare(words[i - 1], words[i]) != 0;
    return distinct;
}

} // namespace

std::optional<qsizetype> WordTally::addNarrowed(qsizetype words, const SpellingTable &spellings,
                                                const std::vector<qint32> &entries,
                                                const std::vector<qint32> &places, const SortedWordList &deHoofd,
                                                qsizetype *distinct)
{
    // The words kept so far must be known as entries of this list, and no
    // two entries equal: then a word equals a kept one exactly when it has
    // that entry, and no word outside the list equals one.
    if (!m_keptEntries && m_unique.isEmpty())
        m_keptEntries.emplace();
    if (!m_keptEntries || deHoofd.mayHoldEqualEntries() || entries.size() < size_t(spellings.count())
        || places.size() < size_t(spellings.count()))
        return std::nullopt;
    std::vector<qint32> found;
    struct Outside
    {
        qint32 place;
        qint32 id;
    };
    std::vector<Outside> outside;
    for (qint32 id = 0; id < spellings.count(); ++id) {
        const QByteArrayView utf8 = spellings.utf8(id);
        // narrow() looks a word up without its blanks at either end, the
        // stream with them.
        if (!utf8.isEmpty() && (uchar(utf8.front()) <= 0x20 || uchar(utf8.back()) <= 0x20))
            return std::nullopt;
        qsizetype entry = entries[size_t(id)];
        qsizetype place = places[size_t(id)];
        if (entry < -1 || (entry == -1 && place < 0)) // not looked up (a name's later words)
            entry = deHoofd.indexOf(decodeUtf8(utf8), &place);
        if (entry >= 0)
            found.push_back(qint32(entry));
        else
            outside.push_back(Outside{qint32(place), id});
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());

    // Words outside the list that are equal stand at one place in it, so
    // only words at one place are compared: mostly none. (Their order
    // within a place does not change the count.)
    std::sort(outside.begin(), outside.end(), [](const Outside &a, const Outside &b) { return a.place < b.place; });
    qsizetype others = 0;
    std::vector<QString> atOnePlace;
    for (size_t first = 0; first < outside.size();) {
        size_t end = first + 1;
        while (end < outside.size() && outside[end].place == outside[first].place)
            ++end;
        if (end - first == 1) {
            ++others;
        } else {
            atOnePlace.clear();
            for (size_t i = first; i < end; ++i)
                atOnePlace.push_back(decodeUtf8(spellings.utf8(outside[i].id)));
            others += countDistinct(atOnePlace);
        }
        first = end;
    }

    std::vector<qint32> all;
    all.reserve(m_keptEntries->size() + found.size());
    std::set_union(m_keptEntries->begin(), m_keptEntries->end(), found.begin(), found.end(),
                   std::back_inserter(all));
    *distinct = qsizetype(all.size()) + others;

    // Narrowed: the entries, in the list's order, but those holding a NUL,
    // which are never written.
    std::vector<qint32> kept;
    std::vector<QStringView> spellingsKept;
    kept.reserve(all.size());
    spellingsKept.reserve(all.size());
    for (qint32 entry : all) {
        const QStringView spelling = deHoofd.view(entry);
        if (spelling.contains(QChar(0)))
            continue;
        kept.push_back(entry);
        spellingsKept.push_back(spelling);
    }
    m_count += words;
    m_unique.assignInOrder(spellingsKept);
    m_keptEntries = std::move(kept);
    return qsizetype(m_keptEntries->size());
}
