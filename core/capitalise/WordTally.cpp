#include "WordTally.h"

#include "LineFields.h"

QStringList WordTally::select(const SortedWordList &deHoofd, const Known &known)
{
    // Built anew rather than deleted one by one; sorting is off meanwhile,
    // so two words that trim to one entry both stay.
    QStringList kept;
    QStringList shown;
    for (qsizetype i = 0; i < m_unique.count(); ++i) {
        const QStringView word = trimBlanks(m_unique.view(i));
        std::optional<qsizetype> answer;
        if (known)
            answer = known(word);
        if (!answer) {
            if (const auto found = m_keptIndex.constFind(word.toString()); found != m_keptIndex.cend())
                answer = *found;
        }
        const qsizetype found = answer ? *answer : deHoofd.indexOf(word);
        // An entry holding a NUL is never written (see Capitaliser).
        if (found < 0 || deHoofd.view(found).contains(QChar(0)))
            continue;
        kept.append(deHoofd.at(found));
        m_keptIndex.insert(kept.last(), found);
        shown.append(word.toString());
    }
    m_unique.setSorted(false);
    m_unique.assign(kept);
    m_unique.setSorted(true);
    return shown;
}
