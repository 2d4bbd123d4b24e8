/*
 * Takes a CTM file or a text through one capitalisation pass: its words are gathered, matched with
 * the capital-word list, rewritten, and counted in five rows. process() either streams the file
 * and takes in the outcome, or holds the transcript, whose changes revert() and reapply() can undo
 * and redo. HeldWords and TextWords show a transcript to the same Capitaliser and receive what it
 * writes. The names hold indexes into m_deHoofd, so the methods that alter it call listChanged()
 * before they return.
 */
#include "Session.h"

#include "LineFields.h"
#include "Capitaliser.h"
#include "FileNames.h"
#include "NameList.h"
#include "SpellingTable.h"
#include "TextTranscript.h"
#include "VelkaroError.h"
#include "WordComparison.h"

#include <QHash>

#include <algorithm>

namespace {

Change::Why whyOf(const WordSource::Match &match)
{
    return match.sentenceStart ? Change::Why::SentenceStart : match.name ? Change::Why::Name : Change::Why::Word;
}

// Words and names of the list apart, for a record of the changes.
qint64 keyOf(const WordSource::Match &match)
{
    // Words keep 0 and up, names take -1 and down: word 4 gives 4, name 0 gives -1, name 4 gives
    // -5. The two index different lists, so with a shared key word 4 and name 4 would get one
    // entry text.
    return match.name ? -qint64(match.entry) - 1 : qint64(match.entry);
}

// The held transcript as the rules see it: a position a line; each line
// rewritten is kept as a change of the pass.
class HeldWords : public WordSource
{
public:
    HeldWords(CtmTranscript &transcript, QChar separator, const Session &session, Changes &done)
        : m_transcript(transcript)
        , m_session(session)
        , m_done(done)
        , m_separator(separator)
    {
    }

    qsizetype count() const override { return m_transcript.lineCount(); }
    qint32 spelling(qsizetype line) override
    {
        const qint32 word = m_transcript.wordOf(line);
        return word == CtmTranscript::noWord ? WordSource::noWord : word;
    }
    QByteArrayView spellingText(qint32 id) const override { return m_transcript.spellingUtf8(id); }
    qsizetype spellingCount() const override { return m_transcript.spellingCount(); }
    bool sameRun(qsizetype a, qsizetype b) override { return m_transcript.sameFileAndChannel(a, b); }
    QByteArray runOf(qsizetype line) override { return m_transcript.fileAndChannel(line); }
    bool hasTimes() const override { return true; }
    bool timesOf(qsizetype line, double *start, double *duration) override
    {
        return m_transcript.timesOf(line, start, duration);
    }
    void replace(qsizetype line, QByteArrayView spelling, const Match &match) override
    {
        Change change;
        change.line = line;
        // The old word and line are taken down before replaceWord() alters the line; revert()
        // needs both.
        change.before = m_transcript.wordOf(line);
        change.after = m_transcript.addSpelling(spelling);
        change.lineBefore = m_transcript.lines().utf8At(line);
        change.why = whyOf(match);
        change.startsMatch = match.part == 0;
        m_transcript.replaceWord(line, change.after, m_separator);
        m_done.add(change, keyOf(match), [&] {
            return match.name ? m_session.deHoofd().at(match.entry) : m_session.deWoordenU().at(match.entry);
        });
    }

private:
    CtmTranscript &m_transcript;
    const Session &m_session;
    Changes &m_done;
    QChar m_separator;
};

// The words of a text as the rules see them: a position a word, a run a
// line. What the rules write is kept per word and written into the text
// afterwards, a line at a time.
class TextWords : public WordSource
{
public:
    TextWords(const TextTranscript &transcript, const SortedWordList &spellings, const SortedWordList &deHoofd,
              Changes *changes)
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
    QByteArray runOf(qsizetype k) override { return QByteArray::number(m_transcript.lineOf(k)); }
    void replace(qsizetype k, QByteArrayView spelling, const Match &match) override
    {
        // Kept even when no changes are wanted, since replaceTextWords() fills the text from here.
        m_written[size_t(k)] = decodeUtf8(spelling);
        if (!m_changes)
            return;
        Change change;
        change.line = m_transcript.lineOf(k);
        // The text still stands as read, since written words go in only after the pass. No
        // transcript numbers these spellings for the record, so keep() stores both.
        change.before = m_changes->keep(m_transcript.word(k).toUtf8());
        change.after = m_changes->keep(spelling);
        change.lineBefore = m_transcript.lineAsRead(change.line);
        change.why = whyOf(match);
        change.startsMatch = match.part == 0;
        m_changes->add(change, keyOf(match),
                       [&] { return match.name ? m_deHoofd.at(match.entry) : m_spellings.at(match.entry); });
    }

    // The spelling written over word k, or null.
    const QString &written(qsizetype k) const { return m_written[size_t(k)]; }

private:
    const TextTranscript &m_transcript;
    const SortedWordList &m_spellings;
    const SortedWordList &m_deHoofd;
    Changes *m_changes;
    SpellingTable m_table;
    std::vector<qint32> m_ids;
    std::vector<QString> m_written;
};

// Line i's word, or -1 for a line that has none (too few fields, or a
// comment under the NIST rules).
qint32 wordIfAny(CtmTranscript &transcript, qsizetype i)
{
    // For contextOf() a missing word is an ordinary answer, so a VelkaroError becomes -1; other
    // exceptions pass through.
    try {
        const qint32 word = transcript.wordOf(i);
        return word == CtmTranscript::noWord ? -1 : word;
    } catch (const VelkaroError &) {
        return -1;
    }
}

} // namespace

// Must follow any alteration of m_deHoofd: a removal shifts the entries behind it, so the names
// are built anew.
void Session::listChanged()
{
    m_deWoorden.listChanged();
    m_textWords.listChanged();
    m_names = std::make_unique<NameList>(m_deHoofd);
}

qsizetype Session::readWordList(const QString &fileName)
{
    m_deHoofd.assign(TextFile::read(fileName));
    // Empty lines all compare equal and sort first: at most one is left, here.
    if (!m_deHoofd.isEmpty() && m_deHoofd.view(0).isEmpty())
        m_deHoofd.remove(0);
    listChanged();
    return m_deHoofd.count();
}

qsizetype Session::addWord(QStringView word)
{
    m_deHoofd.add(word);
    listChanged();
    return m_deHoofd.count();
}

void Session::saveWordList(const QString &fileName) const
{
    m_deHoofd.save(fileName);
}

QStringList Session::leaveOut(const std::function<bool(QStringView)> &leave)
{
    QStringList left;
    // Backwards, so that a removal shifts only entries already looked at; prepending keeps the
    // removed ones in list order.
    for (qsizetype i = m_deHoofd.count() - 1; i >= 0; --i) {
        if (leave(m_deHoofd.view(i))) {
            left.prepend(m_deHoofd.at(i));
            m_deHoofd.remove(i);
        }
    }
    listChanged();
    return left;
}

qsizetype Session::removeWords(const QStringList &words)
{
    for (const QString &word : words) {
        // Looked up afresh for each word, since a removal shifts later indexes; a word not on the
        // list is passed over.
        const qsizetype found = m_deHoofd.indexOf(word);
        if (found >= 0)
            m_deHoofd.remove(found);
    }
    listChanged();
    return m_deHoofd.count();
}

// Words found before a failing line are added first and the failure is thrown last, so the new
// transcript stays held with its words counted.
void Session::openTranscript(CtmTranscript transcript)
{
    m_deCTM = std::move(transcript);
    m_sep = m_deCTM.separator();
    const CtmTranscript::WordsFound &found = m_deCTM.wordsFound();
    m_deWoorden.add(found.words, m_deCTM.spellings());
    if (found.failure)
        std::rethrow_exception(found.failure);
}

// A reading failure adds the words that counted and throws at once, with the rows and the held
// transcript untouched. A writing failure came after all words were read, so the rows are filled
// first and it is thrown at the end. The outcome's entries are indexes into the list as the stream
// saw it: m_deHoofd must not have changed since.
void Session::takeIn(const CtmStream::Outcome &streamed, qsizetype (&rows)[5])
{
    // Read whole, the stream's look-ups tell what the words add and keep.
    const CtmStream::Words &seen = streamed.seen;
    std::optional<qsizetype> kept;
    if (!streamed.failure || streamed.failedWriting)
        kept = m_deWoorden.addNarrowed(streamed.words, seen.spellings, seen.entries, seen.places, m_deHoofd, &rows[1]);
    if (!kept) {
        // addNarrowed() gave nothing or was not asked: the words are added the plain way, then
        // narrowed with the stream's own look-ups.
        m_deWoorden.add(streamed.words, seen.spellings.all());
        if (streamed.failure && !streamed.failedWriting)
            std::rethrow_exception(streamed.failure);
        rows[1] = deWoordenU().count();
        kept = m_deWoorden.narrow(m_deHoofd, [&seen](QStringView word) { return seen.entryOf(word); });
    }
    // The transcript was not kept: nothing is left to save or process again.
    m_deCTM = CtmTranscript();
    m_sep = streamed.separator;
    rows[0] = deWoordenCount();
    rows[2] = m_deHoofd.count();
    rows[3] = *kept;
    rows[4] = streamed.rewritten;
    if (streamed.failure)
        std::rethrow_exception(streamed.failure);
}

// An exception is kept in `done`, not thrown, so that the caller still gets the records of lines
// already rewritten. They refer to spellings of m_deCTM, so they are of use only while that
// transcript is held.
Changes Session::replaceWords(const SentenceStarts *sentenceStarts)
{
    Changes done(&m_deCTM.spellings());
    HeldWords words(m_deCTM, m_deCTM.separator(), *this, done);
    Capitaliser rules(deWoordenU(), Capitaliser::Lookup::Selected, *m_names);
    rules.setSentenceStarts(sentenceStarts);
    try {
        rules.capitalise(words);
    } catch (...) {
        done.failure = std::current_exception();
    }
    return done;
}

void Session::openText(const TextTranscript &text)
{
    // Each distinct spelling goes to the sorted list once, in the order met,
    // which keeps the first of equal words as adding each word would.
    QHash<QStringView, bool> met;
    QStringList spellings;
    for (qsizetype k = 0; k < text.wordCount(); ++k) {
        const QStringView word = text.word(k);
        // A missing entry starts as false, so one look-up tells a first meeting from a later one.
        // "de kat de" adds de and kat, while the total passed on below is 3.
        bool &seen = met[word];
        if (!seen)
            spellings.append(word.toString());
        seen = true;
    }
    m_textWords.add(text.wordCount(), spellings);
}

qsizetype Session::replaceTextWords(TextTranscript &text, Changes *changes) const
{
    Capitaliser rules(m_textWords.unique(), Capitaliser::Lookup::Selected, *m_names);
    TextWords words(text, m_textWords.unique(), m_deHoofd, changes);
    rules.capitalise(words);
    // The rules have run over the whole text by now; this step only puts in what they wrote.
    // Positions count on through all lines, so `next` is not reset: after a line of 3 words, the
    // second line starts at position 3. A word left alone has a null string.
    qsizetype next = 0;
    return text.replaceWords([&](qsizetype, const QList<QStringView> &lineWords, QStringList &spellings) {
        for (qsizetype k = 0; k < lineWords.size(); ++k)
            spellings[k] = words.written(next++);
    });
}

// Alters the text in place and saves nothing. Without keepChanges the changes stay empty, and only
// the fifth row tells what was written.
Session::Processed Session::processText(TextTranscript &text, bool keepChanges)
{
    Processed done;
    openText(text);
    done.rows[0] = m_textWords.count();
    done.rows[1] = m_textWords.unique().count();
    done.rows[2] = m_deHoofd.count();
    done.rows[3] = selectUniqueTextWords().size();
    done.rows[4] = replaceTextWords(text, keepChanges ? &done.changes : nullptr);
    return done;
}

// Kept changes need the held transcript, as their lineBefore views point into its lines, while a
// stream drops its lines piece by piece.
bool Session::streams(const CtmFile &file)
{
    // Written as it is read, so only into a file that is replaced whole at
    // the end: a failure half-way must leave the old file as it was.
    return file.rules == CtmTranscript::Rules::Velkaro && !file.keepChanges
        && (file.output.isEmpty() || !FileNames::writesToAStream(file.output));
}

CtmStream::Outcome Session::stream(const CtmFile &file) const
{
    CtmStream stream(m_deHoofd, *m_names, file.sentenceStarts);
    return stream.run(file.input, file.output, file.format);
}

Session::Processed Session::process(const CtmFile &file, std::optional<CtmStream::Outcome> streamed)
{
    Processed done;
    if (streamed || streams(file)) {
        if (!streamed)
            streamed = stream(file);
        done.sentenceStarts = streamed->sentenceStarts;
        takeIn(*streamed, done.rows);
        return done;
    }
    openTranscript(CtmTranscript::read(file.input, file.rules));
    done.rows[0] = deWoordenCount();
    done.rows[1] = deWoordenU().count();
    done.rows[2] = deHoofd().count();
    done.rows[3] = selectUniqueWords().size();
    done.changes = replaceWords(file.sentenceStarts);
    // Thrown before the saving, so a pass that broke off does not touch the output.
    if (done.changes.failure)
        std::rethrow_exception(done.changes.failure);
    // Sentence starts are counted apart: 12 records with 3 of them give 9 here and 3 below.
    done.rows[4] = done.changes.byTheList();
    done.sentenceStarts = done.changes.sentenceStarts();
    if (!file.output.isEmpty())
        saveTranscript(file.output, file.format);
    return done;
}

// Line text and word number go back together, so that they keep agreeing. The changes must come
// from a pass over the transcript still held.
void Session::revert(const std::vector<Change> &changes)
{
    for (const Change &change : changes)
        m_deCTM.restoreLine(change.line, change.lineBefore, change.before);
}

void Session::reapply(const std::vector<Change> &changes)
{
    if (changes.empty())
        return;
    // The pass rebuilt each line from the line as it was read, which is how
    // a reverted line stands again: the same fields give the same text.
    const QChar separator = m_deCTM.separator();
    for (const Change &change : changes)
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
    // False ends the walk on that side: past the first or last line, at a line without a word, or
    // at another file or channel. The context so has no gaps, but may be shorter than asked.
    auto wordAt = [&](qsizetype i, QStringList *words) {
        if (i < 0 || i >= m_deCTM.lineCount())
            return false;
        const qint32 word = wordIfAny(m_deCTM, i);
        if (word < 0 || m_deCTM.fileAndChannel(i) != recording)
            return false;
        words->append(m_deCTM.spelling(word));
        return true;
    };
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

namespace Statistics {

// Row numbers are the indexes of Processed::rows; another number gives a null string.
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
