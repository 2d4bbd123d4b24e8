#include "Session.h"

#include "LineFields.h"

namespace {

// Each distinct spelling of the transcript is looked up in deWoordenU once,
// and each entry of deWoordenU becomes a spelling of the transcript once.
class ListSpellings
{
public:
    ListSpellings(Transcript &transcript, const SortedWordList &list)
        : m_transcript(transcript)
        , m_list(list)
        , m_entryOf(size_t(transcript.spellingCount()), notLookedUp)
        , m_spellingOf(size_t(list.count()), notLookedUp)
    {
    }

    // The entry of the list equal to the spelling, or -1.
    qint32 entryFor(qint32 spelling)
    {
        if (size_t(spelling) >= m_entryOf.size())
            m_entryOf.resize(size_t(m_transcript.spellingCount()), notLookedUp);
        qint32 &entry = m_entryOf[size_t(spelling)];
        if (entry == notLookedUp)
            entry = qint32(m_list.indexOf(m_transcript.spelling(spelling)));
        return entry;
    }

    // The entry's text as a spelling of the transcript.
    qint32 spellingOf(qint32 entry)
    {
        qint32 &spelling = m_spellingOf[size_t(entry)];
        if (spelling == notLookedUp)
            spelling = m_transcript.addSpelling(m_list.view(entry));
        return spelling;
    }

private:
    static constexpr qint32 notLookedUp = -2;
    Transcript &m_transcript;
    const SortedWordList &m_list;
    std::vector<qint32> m_entryOf;
    std::vector<qint32> m_spellingOf;
};

} // namespace

qsizetype Session::readWordList(const QString &fileName)
{
    m_deHoofd.assign(TextFile::read(fileName));
    // Empty lines all compare equal and sort first: at most one is left, here.
    if (!m_deHoofd.isEmpty() && m_deHoofd.view(0).isEmpty())
        m_deHoofd.remove(0);
    return m_deHoofd.count();
}

qsizetype Session::addWord(QStringView word)
{
    m_deHoofd.add(word);
    return m_deHoofd.count();
}

void Session::saveWordList(const QString &fileName) const
{
    TextFile::write(fileName, m_deHoofd);
}

void Session::openTranscript(Transcript transcript)
{
    m_deCTM = std::move(transcript);
    m_sep = m_deCTM.separator();
    const Transcript::WordsFound found = m_deCTM.findWords();
    m_deWoordenCount += found.words;
    m_deWoordenU.addAll(m_deCTM.spellings());
    if (found.failure)
        std::rethrow_exception(found.failure);
}

QStringList Session::selectUniqueWords()
{
    // Built anew rather than deleted one by one; sorting is off meanwhile,
    // so two words that trim to one entry both stay.
    QStringList kept;
    QStringList shown;
    for (qsizetype i = 0; i < m_deWoordenU.count(); ++i) {
        const QStringView word = trimBlanks(m_deWoordenU.view(i));
        const qsizetype found = m_deHoofd.indexOf(word);
        // A spelling holding a NUL (a stray NUL byte in the word file, which
        // the collation ignores) would end the rewritten line there for every
        // later reading, and the fields after the word would be lost.
        if (found < 0 || m_deHoofd.view(found).contains(QChar(0)))
            continue;
        kept.append(m_deHoofd.at(found));
        shown.append(word.toString());
    }
    m_deWoordenU.setSorted(false);
    m_deWoordenU.assign(kept);
    m_deWoordenU.setSorted(true);
    return shown;
}

Session::Replacements Session::replaceWords(std::vector<RewrittenLine> *rewritten)
{
    Replacements done;
    const QChar separator = m_deCTM.separator();
    ListSpellings known(m_deCTM, m_deWoordenU);
    try {
        for (qsizetype i = 0; i < m_deCTM.lineCount(); ++i) {
            const qint32 word = m_deCTM.wordOf(i);
            if (word == Transcript::noWord)
                continue;
            const qint32 entry = known.entryFor(word);
            if (entry < 0)
                continue;
            if (rewritten)
                rewritten->push_back({i, m_deCTM.lines().utf8At(i).toByteArray()});
            m_deCTM.replaceWord(i, known.spellingOf(entry), separator);
            done.entries.push_back(entry);
        }
    } catch (...) {
        done.failure = std::current_exception();
    }
    return done;
}

namespace Statistics {

QString description(int row)
{
    switch (row) {
    case 0: return QStringLiteral("Number of CTM-words (total)");
    case 1: return QStringLiteral("Number of CTM-words (unique");
    case 2: return QStringLiteral("Number of words in the Hoofdletterlijst");
    case 3: return QStringLiteral("Number of unique words that will be replaced");
    case 4: return QStringLiteral("Total amount of words that was replaced");
    }
    return QString();
}

} // namespace Statistics
