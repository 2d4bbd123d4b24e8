/*
 * Applies a list of capital words to a transcript and keeps the counts. openTranscript collects
 * the transcript's distinct words, selectUniqueWords narrows them to the list's own spellings, and
 * replaceWords then rewrites the lines from that narrowed list, names first; this order matters,
 * as the rewriting looks words up in what the narrowing left. takeInPass does the same bookkeeping
 * for a transcript that OnePass has already handled. The changes returned by the rewriting methods
 * can be undone and redone with revert and reapply while the same transcript is open.
 */
#include "Session.h"

#include "LineFields.h"
#include "NameList.h"
#include "SentenceStarts.h"
#include "VelkaroError.h"
#include "WordComparison.h"

#include <algorithm>

namespace {

// Each distinct spelling of the transcript is looked up in deWoordenU once,
// and each entry of deWoordenU becomes a spelling of the transcript once.
class ListSpellings
{
public:
    // Both are held by reference, and the entry numbers are remembered, so the list must not
    // change while this object is in use.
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
        // The rewriting adds spellings to the transcript, so numbers beyond the size at the start
        // can turn up.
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
        // `entry` must be a real index: the -1 of entryFor has to be sorted out by the caller
        // first.
        qint32 &spelling = m_spellingOf[size_t(entry)];
        if (spelling == notLookedUp)
            spelling = m_transcript.addSpelling(m_list.view(entry));
        return spelling;
    }

private:
    // Apart from -1, which is a remembered answer: looked up and not in the list.
    static constexpr qint32 notLookedUp = -2;
    Transcript &m_transcript;
    const SortedWordList &m_list;
    std::vector<qint32> m_entryOf;
    std::vector<qint32> m_spellingOf;
};

} // namespace

qsizetype Session::readWordList(const QString &fileName)
{
    // m_keptIndex holds positions in m_deHoofd. Each method here that changes that list clears it,
    // since a stale position would give another word's spelling.
    m_keptIndex.clear();
    m_deHoofd.assign(TextFile::read(fileName));
    // Empty lines all compare equal and sort first: at most one is left, here.
    if (!m_deHoofd.isEmpty() && m_deHoofd.view(0).isEmpty())
        m_deHoofd.remove(0);
    return m_deHoofd.count();
}

qsizetype Session::addWord(QStringView word)
{
    m_keptIndex.clear();
    m_deHoofd.add(word);
    return m_deHoofd.count();
}

void Session::saveWordList(const QString &fileName) const
{
    TextFile::write(fileName, m_deHoofd);
}

QStringList Session::leaveOut(const std::function<bool(QStringView)> &leave)
{
    m_keptIndex.clear();
    QStringList left;
    // From the end backwards, so that a removal does not shift the entries still to be asked
    // about; prepending gives the words back in list order.
    for (qsizetype i = m_deHoofd.count() - 1; i >= 0; --i) {
        if (leave(m_deHoofd.view(i))) {
            left.prepend(m_deHoofd.at(i));
            m_deHoofd.remove(i);
        }
    }
    return left;
}

qsizetype Session::removeWords(const QStringList &words)
{
    m_keptIndex.clear();
    for (const QString &word : words) {
        const qsizetype found = m_deHoofd.indexOf(word);
        // Words the list does not hold are passed over.
        if (found >= 0)
            m_deHoofd.remove(found);
    }
    return m_deHoofd.count();
}

void Session::openTranscript(Transcript transcript)
{
    m_deCTM = std::move(transcript);
    m_sep = m_deCTM.separator();
    const Transcript::WordsFound found = m_deCTM.findWords();
    // Added to the count so far, not set: the totals run on over the transcripts opened.
    m_deWoordenCount += found.words;
    m_deWoordenU.addAll(m_deCTM.spellings());
    // Thrown only now, so that the words read before the failing line are in the counts and in
    // deWoordenU.
    if (found.failure)
        std::rethrow_exception(found.failure);
}

void Session::takeInPass(const OnePass &pass, const OnePass::Outcome &outcome, qsizetype (&rows)[5])
{
    m_deWoordenCount += outcome.words;
    m_deWoordenU.addAll(pass.spellings());
    // A failure in reading ends here as it does in openTranscript: the words are counted, the rows
    // and the transcript held are left alone.
    if (outcome.failure && !outcome.failedWriting)
        std::rethrow_exception(outcome.failure);
    // The transcript was not kept: nothing is left to save or process again.
    m_deCTM = Transcript();
    m_sep = outcome.separator;
    // The rows are filled before the selection, because selectUniqueWords replaces deWoordenU and
    // row 1 is its count before that.
    rows[0] = m_deWoordenCount;
    rows[1] = m_deWoordenU.count();
    rows[2] = m_deHoofd.count();
    // The pass has already searched the list for most of these words; its answers spare a second
    // search, and where it has none the usual lookup follows.
    rows[3] = selectUniqueWords([&pass](QStringView word) { return pass.entryOf(word); }).size();
    rows[4] = outcome.rewritten;
    // A failure in writing comes after all words were judged, so the rows are complete before it
    // is thrown on.
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

QStringList Session::selectUniqueWords(const std::function<std::optional<qsizetype>(QStringView)> &known)
{
    // Built anew rather than deleted one by one; sorting is off meanwhile,
    // so two words that trim to one entry both stay.
    QStringList kept;
    QStringList shown;
    for (qsizetype i = 0; i < m_deWoordenU.count(); ++i) {
        // The list is searched for the trimmed word, so " new york" finds the entry "new york".
        const QStringView word = trimBlanks(m_deWoordenU.view(i));
        std::optional<qsizetype> answer;
        // A known -1 is an answer too, namely that the word is not in the list; only an empty
        // optional leads on to the lookups below.
        if (known)
            answer = known(word);
        if (!answer) {
            // After an earlier selection deWoordenU holds the list's own spellings, whose
            // positions were remembered then.
            if (const auto kept = m_keptIndex.constFind(word.toString()); kept != m_keptIndex.cend())
                answer = *kept;
        }
        const qsizetype found = answer ? *answer : m_deHoofd.indexOf(word);
        // A spelling holding a NUL (a stray NUL byte in the word file, which
        // the collation ignores) would end the rewritten line there for every
        // later reading, and the fields after the word would be lost.
        if (found < 0 || m_deHoofd.view(found).contains(QChar(0)))
            continue;
        kept.append(m_deHoofd.at(found));
        // Keyed by the list's spelling, which is what the next selection will meet. With "paris"
        // in the transcript and "Paris" at position 7, kept gets "Paris", the index maps "Paris"
        // to 7, and shown gets "paris".
        m_keptIndex.insert(kept.last(), found);
        shown.append(word.toString());
    }
    m_deWoordenU.setSorted(false);
    m_deWoordenU.assign(kept);
    m_deWoordenU.setSorted(true);
    return shown;
}

namespace {

// The names that may start at a line: found once per spelling of the
// transcript, since most spellings start none.
class NameStarts
{
public:
    NameStarts(Transcript &transcript, const NameList &names)
        : m_transcript(transcript)
        , m_names(names)
    {
    }

    const std::vector<qsizetype> &at(qint32 spelling)
    {
        // Spellings added by the rewriting get a slot when first met; null means not looked up
        // yet.
        if (size_t(spelling) >= m_starts.size())
            m_starts.resize(size_t(m_transcript.spellingCount()), nullptr);
        const std::vector<qsizetype> *&starts = m_starts[size_t(spelling)];
        // Only the address of the list's answer is kept, so `names` must outlive this object and
        // stay as it is.
        if (!starts)
            starts = &m_names.startingWith(m_transcript.spelling(spelling));
        return *starts;
    }

private:
    Transcript &m_transcript;
    const NameList &m_names;
    std::vector<const std::vector<qsizetype> *> m_starts;
};

// Line i's word, or -1 for a line that has none (too few fields, or a
// comment under the NIST rules): looking ahead for a name must not fail
// where the pass itself has not got yet.
qint32 wordIfAny(Transcript &transcript, qsizetype i)
{
    try {
        const qint32 word = transcript.wordOf(i);
        return word == Transcript::noWord ? -1 : word;
    } catch (const VelkaroError &) {
        return -1;
    }
}

} // namespace

qsizetype Session::replaceName(const NameList &names, const std::vector<qsizetype> &candidates, qsizetype first,
                               QChar separator, Replacements &done)
{
    // The first candidate that fits wins, so the order decides: "new york city" has to come before
    // "new york" to be found at all.
    for (qsizetype n : candidates) {
        const NameList::Name &name = names.name(n);
        const qsizetype length = name.words.size();
        if (first + length > m_deCTM.lineCount())
            continue;
        bool matches = true;
        // From 1, as the candidates were already chosen by the word on the first line.
        for (qsizetype j = 1; j < length && matches; ++j) {
            const qint32 word = wordIfAny(m_deCTM, first + j);
            // A name does not run on from one file or channel into the next, even if the words
            // would fit.
            matches = word >= 0 && m_deCTM.sameFileAndChannel(first, first + j)
                && WordComparison::compare(m_deCTM.spelling(word), name.words.at(j)) == 0;
        }
        if (!matches)
            continue;
        // Nothing is rewritten until the whole name has matched, so a candidate that fails halfway
        // leaves the lines untouched for the next one.
        for (qsizetype j = 0; j < length; ++j) {
            const qint32 before = m_deCTM.wordOf(first + j);
            const qint32 after = m_deCTM.addSpelling(name.words.at(j));
            // Taken before replaceWord changes the line, as this is the text that revert puts
            // back.
            const QByteArrayView beforeText = m_deCTM.lines().utf8At(first + j);
            m_deCTM.replaceWord(first + j, after, separator);
            done.lines.push_back(LineChange{first + j, before, after, beforeText});
        }
        // The entry of a name is a position in m_deHoofd, which the `true` tells matchText.
        done.matches.push_back(Match{qint32(name.entry), qint32(length), true});
        return length;
    }
    // No name fits here: replaceWords goes on with the single word.
    return 0;
}

Session::Replacements Session::replaceWords()
{
    Replacements done;
    const QChar separator = m_deCTM.separator();
    // deWoordenU must have been narrowed by selectUniqueWords. Before that it holds the
    // transcript's own words, and each would be found as itself.
    ListSpellings known(m_deCTM, m_deWoordenU);
    const NameList names(m_deHoofd);
    NameStarts nameStarts(m_deCTM, names);
    try {
        for (qsizetype i = 0; i < m_deCTM.lineCount(); ++i) {
            const qint32 word = m_deCTM.wordOf(i);
            if (word == Transcript::noWord)
                continue;
            if (!names.isEmpty()) {
                const std::vector<qsizetype> &candidates = nameStarts.at(word);
                if (!candidates.empty()) {
                    if (const qsizetype length = replaceName(names, candidates, i, separator, done)) {
                        i += length - 1;
                        continue;
                    }
                }
            }
            const qint32 entry = known.entryFor(word);
            if (entry < 0)
                continue;
            const qint32 spelling = known.spellingOf(entry);
            const QByteArrayView beforeText = m_deCTM.lines().utf8At(i);
            m_deCTM.replaceWord(i, spelling, separator);
            done.lines.push_back(LineChange{i, word, spelling, beforeText});
            // Here the entry is a position in deWoordenU, not in the capital-word list, hence
            // `false`.
            done.matches.push_back(Match{entry, 1, false});
        }
    } catch (...) {
        // Kept rather than thrown, so that the caller still gets the changes made up to the
        // failing line and can revert them.
        done.failure = std::current_exception();
    }
    return done;
}

std::vector<Session::LineChange> Session::capitaliseSentenceStarts(const SentenceStarts &rule,
                                                                   const Replacements &done)
{
    std::vector<LineChange> changes;
    // Lines that replaceWords has already rewritten keep the spelling from the list.
    std::vector<char> rewritten(size_t(m_deCTM.lineCount()), 0);
    for (const LineChange &change : done.lines)
        rewritten[size_t(change.line)] = 1;
    struct Line
    {
        qsizetype line;
        QByteArray source;
        SentenceStarts::Word word;
    };
    std::vector<Line> words;
    for (qsizetype i = 0; i < m_deCTM.lineCount(); ++i) {
        const qint32 word = m_deCTM.wordOf(i);
        if (word == Transcript::noWord)
            continue;
        // Fields 2 and 3: the times.
        const QByteArrayView bytes = m_deCTM.lines().utf8At(i);
        // A field that is not there stays empty, fails to convert below and leaves the word
        // untimed.
        QByteArrayView fields[4];
        int field = 0;
        qsizetype p = 0;
        while (field < 4 && p < bytes.size()) {
            while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\t'))
                ++p;
            const qsizetype start = p;
            while (p < bytes.size() && bytes[p] != ' ' && bytes[p] != '\t')
                ++p;
            if (p > start)
                fields[field++] = bytes.sliced(start, p - start);
        }
        SentenceStarts::Word w;
        w.text = m_deCTM.spellingUtf8(word);
        bool startOk = false;
        bool durationOk = false;
        w.start = fields[2].toByteArray().toDouble(&startOk);
        w.duration = fields[3].toByteArray().toDouble(&durationOk);
        w.timed = startOk && durationOk;
        // Lines without a word are not in here, so the neighbours taken below are the nearest
        // words and not just the nearest lines.
        words.push_back({i, m_deCTM.fileAndChannel(i), w});
    }
    // Decided first, all of them: rewriting a line adds spellings, which
    // may move the words' bytes.
    std::vector<char> starts(words.size(), 0);
    for (size_t k = 0; k < words.size(); ++k) {
        const bool hasPrevious = k > 0 && words[k - 1].source == words[k].source;
        const bool hasNext = k + 1 < words.size() && words[k + 1].source == words[k].source;
        // The rule gets a null pointer where the file or channel begins or ends, so that no
        // sentence is judged by words of another recording.
        starts[k] = rule.startsSentence(hasPrevious ? &words[k - 1].word : nullptr, words[k].word,
                                        hasNext ? &words[k + 1].word : nullptr);
    }
    const QChar separator = words.empty() ? QChar(u' ') : m_deCTM.separator();
    for (size_t k = 0; k < words.size(); ++k) {
        const qsizetype i = words[k].line;
        if (!starts[k] || rewritten[size_t(i)])
            continue;
        const qint32 before = m_deCTM.wordOf(i);
        QString text = m_deCTM.spelling(before);
        // A word found in the capital-word list is left as it stands, since its spelling is the
        // list's affair. A surrogate is only half a character and cannot be given a capital by
        // itself.
        if (text.isEmpty() || !text.at(0).isLower() || text.at(0).isSurrogate() || m_deHoofd.indexOf(text) >= 0)
            continue;
        text[0] = text.at(0).toUpper();
        const QByteArrayView beforeText = m_deCTM.lines().utf8At(i);
        const qint32 after = m_deCTM.addSpelling(text);
        m_deCTM.replaceWord(i, after, separator);
        changes.push_back(LineChange{i, before, after, beforeText});
    }
    return changes;
}

void Session::revert(const std::vector<LineChange> &changes)
{
    // One set of changes holds a line at most once, so the order of undoing does not matter. The
    // line gets both its old bytes and its old spelling number back.
    for (const LineChange &change : changes)
        m_deCTM.restoreLine(change.line, change.beforeText, change.before);
}

void Session::reapply(const std::vector<LineChange> &changes)
{
    if (changes.empty())
        return;
    // The pass rebuilt each line from the line as it was read, which is how
    // a reverted line stands again: the same fields give the same text.
    const QChar separator = m_deCTM.separator();
    for (const LineChange &change : changes)
        m_deCTM.replaceWord(change.line, change.after, separator);
}

Session::Context Session::contextOf(qsizetype line, int around)
{
    Context context;
    LineFields fields;
    const QString text = m_deCTM.lines().at(line);
    fields.split(text);
    if (fields.count() > 2)
        context.time = fields.at(2).toString();
    const QByteArray recording = m_deCTM.fileAndChannel(line);
    auto wordAt = [&](qsizetype i, QStringList *words) {
        if (i < 0 || i >= m_deCTM.lineCount())
            return false;
        // A comment or a line too short to hold a word ends the context on that side instead of
        // failing, as does another file or channel.
        const qint32 word = wordIfAny(m_deCTM, i);
        if (word < 0 || m_deCTM.fileAndChannel(i) != recording)
            return false;
        words->append(m_deCTM.spelling(word));
        return true;
    };
    // Walks away from the line and stops at the first gap, so the words found are unbroken; the
    // nearest comes first, which the reversal below turns into reading order.
    for (qsizetype i = line - 1; i >= line - around; --i) {
        if (!wordAt(i, &context.before))
            break;
    }
    std::reverse(context.before.begin(), context.before.end());
    for (qsizetype i = line + 1; i <= line + around; ++i) {
        if (!wordAt(i, &context.after))
            break;
    }
    return context;
}

QString Session::matchText(const Match &match) const
{
    // The entry is a position in one of two lists, so the text is right only while those lists are
    // as they were when the match was made.
    return match.name ? m_deHoofd.at(match.entry) : m_deWoordenU.at(match.entry);
}

namespace Statistics {

QString description(int row)
{
    // The rows are numbered as takeInPass fills them; any other number gives a null string.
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
