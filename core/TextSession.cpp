#include "TextSession.h"

#include "LineFields.h"
#include "NameList.h"
#include "TextTranscript.h"
#include "WordComparison.h"

#include <QHash>

void TextSession::openTranscript(const TextTranscript &transcript)
{
    // Each distinct spelling goes to the sorted list once, in the order met,
    // which keeps the first of equal words as adding each word would.
    QHash<QStringView, bool> met;
    QStringList spellings;
    for (qsizetype k = 0; k < transcript.wordCount(); ++k) {
        const QStringView word = transcript.word(k);
        bool &seen = met[word];
        if (!seen)
            spellings.append(word.toString());
        seen = true;
    }
    m_wordCount += transcript.wordCount();
    m_uniqueWords.addAll(spellings);
}

QStringList TextSession::selectUniqueWords(const SortedWordList &deHoofd)
{
    QStringList kept;
    QStringList shown;
    for (qsizetype i = 0; i < m_uniqueWords.count(); ++i) {
        const QStringView word = trimBlanks(m_uniqueWords.view(i));
        const qsizetype found = deHoofd.indexOf(word);
        // As in Session: an entry holding a NUL is never written into a text.
        if (found < 0 || deHoofd.view(found).contains(QChar(0)))
            continue;
        kept.append(deHoofd.at(found));
        shown.append(word.toString());
    }
    m_uniqueWords.setSorted(false);
    m_uniqueWords.assign(kept);
    m_uniqueWords.setSorted(true);
    return shown;
}

qsizetype TextSession::replaceWords(TextTranscript &transcript, const SortedWordList &deHoofd,
                                    std::vector<WordChange> *changes) const
{
    const NameList names(deHoofd);
    // One look-up per distinct spelling: a collation costs far more than a hash.
    QHash<QString, QString> spellingOf;
    QHash<QString, const std::vector<qsizetype> *> namesStartingWith;
    auto spellingFor = [&](QStringView word) {
        const QString key = word.toString();
        auto it = spellingOf.constFind(key);
        if (it == spellingOf.constEnd()) {
            const qsizetype entry = m_uniqueWords.indexOf(word);
            it = spellingOf.insert(key, entry < 0 ? QString() : m_uniqueWords.at(entry));
        }
        return *it;
    };
    auto candidatesFor = [&](QStringView word) -> const std::vector<qsizetype> & {
        const QString key = word.toString();
        auto it = namesStartingWith.constFind(key);
        if (it == namesStartingWith.constEnd())
            it = namesStartingWith.insert(key, &names.startingWith(word));
        return **it;
    };
    return transcript.replaceWords([&](qsizetype line, const QList<QStringView> &words, QStringList &spellings) {
        for (qsizetype k = 0; k < words.size();) {
            qsizetype taken = 0;
            if (!names.isEmpty()) {
                for (qsizetype n : candidatesFor(words.at(k))) {
                    const QStringList &nameWords = names.name(n).words;
                    if (k + nameWords.size() > words.size())
                        continue;
                    bool matches = true;
                    for (qsizetype j = 1; j < nameWords.size() && matches; ++j)
                        matches = WordComparison::compare(words.at(k + j), nameWords.at(j)) == 0;
                    if (!matches)
                        continue;
                    for (qsizetype j = 0; j < nameWords.size(); ++j) {
                        spellings[k + j] = nameWords.at(j);
                        if (changes)
                            changes->push_back(WordChange{line, words.at(k + j).toString(), nameWords.at(j),
                                                          deHoofd.at(names.name(n).entry), true});
                    }
                    taken = nameWords.size();
                    break;
                }
            }
            if (taken) {
                k += taken;
                continue;
            }
            spellings[k] = spellingFor(words.at(k));
            if (changes && !spellings.at(k).isNull())
                changes->push_back(WordChange{line, words.at(k).toString(), spellings.at(k), spellings.at(k), false});
            ++k;
        }
    });
}
