#include "Capitaliser.h"

#include "LineFields.h"
#include "NameList.h"
#include "SortedWordList.h"
#include "TextLines.h"
#include "VelkaroError.h"
#include "WordComparison.h"

Capitaliser::Capitaliser(const SortedWordList &spellings, Lookup lookup, const SortedWordList &deHoofd,
                         const NameList &names)
    : m_spellings(spellings)
    , m_lookup(lookup)
    , m_deHoofd(deHoofd)
    , m_names(names)
{
}

void Capitaliser::growTo(qsizetype spellingCount)
{
    m_entry.resize(size_t(spellingCount), notLookedUp);
    m_entrySpelling.resize(size_t(spellingCount));
    m_nameStarts.resize(size_t(spellingCount), nullptr);
}

QByteArrayView Capitaliser::spellingFor(WordSource &words, qint32 id, qint32 *entry)
{
    if (size_t(id) >= m_entry.size())
        growTo(words.spellingCount());
    qint32 &found = m_entry[size_t(id)];
    if (found == notLookedUp) {
        const QString word = decodeUtf8(words.spellingText(id));
        found = qint32(m_spellings.indexOf(word));
        bool writes = found >= 0 && !m_spellings.view(found).contains(QChar(0));
        if (writes && m_lookup == Lookup::WholeList) {
            const QStringView trimmed = trimBlanks(QStringView(word));
            writes = trimmed.size() == word.size() || WordComparison::compare(m_spellings.view(found), trimmed) == 0;
        }
        if (writes)
            m_entrySpelling[size_t(id)] = m_spellings.view(found).toUtf8();
    }
    *entry = found;
    return m_entrySpelling[size_t(id)];
}

std::optional<qsizetype> Capitaliser::entryLookedUp(qint32 id) const
{
    if (id < 0 || size_t(id) >= m_entry.size() || m_entry[size_t(id)] == notLookedUp)
        return std::nullopt;
    return m_entry[size_t(id)];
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

qint32 Capitaliser::spellingIfAny(WordSource &words, qsizetype position)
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
        const WordSource::Match match{qint32(name.entry), qint32(length), true};
        for (qsizetype j = 0; j < length; ++j)
            words.replace(first + j, utf8[size_t(j)], match);
        m_written += length;
        return length;
    }
    return 0;
}

qsizetype Capitaliser::capitalise(WordSource &words, qsizetype from)
{
    const qsizetype held = words.count();
    for (qsizetype k = from; k < held; ++k) {
        const qint32 id = words.spelling(k);
        if (id == WordSource::noWord)
            continue;
        if (!m_names.isEmpty()) {
            const std::vector<qsizetype> &candidates = namesAt(words, id);
            if (!candidates.empty()) {
                const qsizetype longest = m_names.name(candidates.front()).words.size();
                // Its words may lie in the next piece: settled then.
                if (k + longest > held && words.moreToCome())
                    return k;
                if (const qsizetype taken = writeName(words, candidates, k)) {
                    k += taken - 1;
                    continue;
                }
            }
        }
        qint32 entry = -1;
        const QByteArrayView spelling = spellingFor(words, id, &entry);
        if (spelling.isNull())
            continue;
        words.replace(k, spelling, WordSource::Match{entry, 1, false});
        ++m_written;
    }
    return held;
}
