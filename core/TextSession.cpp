#include "TextSession.h"

#include "Capitaliser.h"
#include "LineFields.h"
#include "SpellingTable.h"
#include "TextLines.h"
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

namespace {

// The words of a text as the rules see them: a position a word, a run a
// line. What the rules write is kept per word and written into the text
// afterwards, a line at a time.
class TextWords : public WordSource
{
public:
    TextWords(const TextTranscript &transcript, const SortedWordList &spellings, const SortedWordList &deHoofd,
              std::vector<TextSession::WordChange> *changes)
        : m_transcript(transcript)
        , m_spellings(spellings)
        , m_deHoofd(deHoofd)
        , m_changes(changes)
        , m_ids(size_t(transcript.wordCount()))
        , m_written(size_t(transcript.wordCount()))
    {
        for (qsizetype k = 0; k < transcript.wordCount(); ++k)
            m_ids[size_t(k)] = m_table.intern(transcript.word(k).toUtf8());
    }

    qsizetype count() const override { return m_transcript.wordCount(); }
    qint32 spelling(qsizetype k) override { return m_ids[size_t(k)]; }
    QByteArrayView spellingText(qint32 id) const override { return m_table.utf8(id); }
    qsizetype spellingCount() const override { return m_table.count(); }
    bool sameRun(qsizetype a, qsizetype b) override { return m_transcript.lineOf(a) == m_transcript.lineOf(b); }
    void replace(qsizetype k, QByteArrayView spelling, const Match &match) override
    {
        m_written[size_t(k)] = decodeUtf8(spelling);
        if (m_changes) {
            const QString entry = match.name ? m_deHoofd.at(match.entry) : m_spellings.at(match.entry);
            m_changes->push_back(TextSession::WordChange{m_transcript.lineOf(k), m_transcript.word(k).toString(),
                                                         m_written[size_t(k)], entry, match.name});
        }
    }

    // The spelling written over word k, or null.
    const QString &written(qsizetype k) const { return m_written[size_t(k)]; }

private:
    const TextTranscript &m_transcript;
    const SortedWordList &m_spellings;
    const SortedWordList &m_deHoofd;
    std::vector<TextSession::WordChange> *m_changes;
    SpellingTable m_table;
    std::vector<qint32> m_ids;
    std::vector<QString> m_written;
};

} // namespace

qsizetype TextSession::replaceWords(TextTranscript &transcript, const SortedWordList &deHoofd,
                                    std::vector<WordChange> *changes) const
{
    const NameList names(deHoofd);
    Capitaliser rules(m_uniqueWords, Capitaliser::Lookup::Selected, deHoofd, names);
    TextWords words(transcript, m_uniqueWords, deHoofd, changes);
    rules.capitalise(words);
    qsizetype next = 0;
    return transcript.replaceWords([&](qsizetype, const QList<QStringView> &lineWords, QStringList &spellings) {
        for (qsizetype k = 0; k < lineWords.size(); ++k)
            spellings[k] = words.written(next++);
    });
}
