#include "WordTally.h"

#include "LineFields.h"

#include <algorithm>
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
    return qsizetype(kept.size());
}
