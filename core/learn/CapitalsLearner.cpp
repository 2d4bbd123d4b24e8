/*
 * Learns from corrected transcripts which words and names are written with capitals. Each line is
 * cut into words that are tallied at once, while runs of capitalised words are noted as possible
 * names and the line itself is stored. Names of several words are tallied later, by searching the
 * stored lines, and each name only once; all lines must therefore be added before tallies are
 * asked for, as a later line does not update a name already counted. learn() then weighs
 * capitalised against lower-case uses to keep, drop and add entries.
 */
#include "CapitalsLearner.h"

#include "CorrectedText.h"
#include "TextFile.h"
#include "CtmTranscript.h"
#include "WordDictionary.h"

#include <algorithm>

namespace {

// Lower-case words that may join capitalised words into one name ("Bank of
// America", "Banco de Chile"); a name never starts or ends with one. "and"
// is none: it joins names into lists ("April and May").
bool isConnector(const QString &lowerCase)
{
    return lowerCase == u"of" || lowerCase == u"the" || lowerCase == u"de";
}

bool hasLetter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// A capital anywhere is enough, so "pH" counts as capitalised.
bool isCapitalised(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isUpper(); });
}

using CorrectedText::endsSentence;
using CorrectedText::isTag;
using CorrectedText::withoutPunctuation;

// The form in which entries are compared: " Bank  of America" gives "bank", "of", "america", and a
// blank entry gives an empty list.
QStringList keyOf(QStringView entry)
{
    QStringList key;
    for (QStringView word : entry.split(u' ', Qt::SkipEmptyParts)) {
        word = word.trimmed();
        if (!word.isEmpty())
            key.append(word.toString().toLower());
    }
    return key;
}

QString joined(const QStringList &key)
{
    return key.join(u' ');
}

} // namespace

void CapitalsLearner::Counts::add(const QString &spelling, bool isCapitalised, int transcript)
{
    if (!isCapitalised) {
        ++lowerCase;
        return;
    }
    ++capitalised;
    // Comparing with the last transcript alone is enough because uses arrive in transcript order:
    // after a use in transcript 1, further ones in 1, 2 and 2 raise capitalisedIn by one.
    if (transcript != lastTranscript) {
        ++capitalisedIn;
        lastTranscript = transcript;
    }
    auto known = std::find_if(spellings.begin(), spellings.end(),
                              [&](const std::pair<QString, qsizetype> &s) { return s.first == spelling; });
    if (known == spellings.end())
        spellings.emplace_back(spelling, 1);
    else
        ++known->second;
}

CapitalsLearner::Tally CapitalsLearner::Counts::tally() const
{
    Tally t;
    t.capitalised = capitalised;
    t.lowerCase = lowerCase;
    t.capitalisedIn = capitalisedIn;
    qsizetype most = 0;
    for (const auto &[spelling, count] : spellings) {
        // On a tie the spelling met first wins: with "Web" twice and then "WEB" twice, "Web" is
        // given.
        if (count > most) {
            most = count;
            t.spelling = spelling;
        }
    }
    return t;
}

// Works in three steps: cut the line into words and mark which ones are evidence, tally those,
// then look for runs that may be names. The words are stored at the end for countNames().
void CapitalsLearner::addLine(QStringView line)
{
    // A line wholly in capitals says nothing about how a word is normally written, so none of its
    // words count. A line without letters is not treated as one.
    const bool allCapitals = hasLetter(line)
        && std::none_of(line.begin(), line.end(), [](QChar c) { return c.isLower(); });
    std::vector<Word> words;
    bool atStart = true;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !line.at(i).isSpace())
            ++i;
        if (i == start)
            break;
        const QStringView token = line.sliced(start, i - start);
        const bool ends = endsSentence(token);
        const QStringView text = withoutPunctuation(token);
        // Such a token leaves no word behind, yet a sentence start survives it: the word after a
        // tag that opens a line is still the first word and does not count.
        if (text.isEmpty() || isTag(token)) {
            atStart = atStart || ends;
            continue;
        }
        const bool fragment = token.endsWith(u'-');
        // Not counted are the first word of a sentence, capitalised whatever it is, and a word
        // broken off with "-". Trailing punctuation, as in "Paris,", sets endsName.
        words.push_back(Word{text.toString(), !(atStart || allCapitals || fragment),
                             fragment || !token.back().isLetterOrNumber()});
        atStart = ends;
    }

    for (const Word &w : words) {
        if (!w.counted || !hasLetter(w.text))
            continue;
        const QString key = w.text.toLower();
        auto counts = m_words.find(key);
        if (counts == m_words.end()) {
            counts = m_words.insert(key, Counts());
            // Keeps the order of first sight, in which learn() goes through the single words.
            m_wordOrder.append(key);
        }
        counts->add(w.text, isCapitalised(w.text), m_transcript);
    }

    // Names: maximal runs of two or more capitalised words whose first word
    // counts, perhaps joined by connectors, never running past punctuation
    // and neither starting nor ending with a connector.
    qsizetype start = -1;
    qsizetype last = -1;
    int capitals = 0;
    // Closes the current run and notes it if it has two capitalised words or more. As `last` moves
    // only on capitalised words, a connector at the end falls away: "Bank of America the" gives
    // "bank of america", while "Bank of the" has one capital and gives nothing.
    auto finish = [&] {
        if (capitals >= 2) {
            QStringList key;
            for (qsizetype k = start; k <= last; ++k)
                key.append(words[size_t(k)].text.toLower());
            if (!m_runSet.contains(key)) {
                m_runSet.insert(key);
                m_runs.append(key);
            }
        }
        start = last = -1;
        capitals = 0;
    };
    for (qsizetype k = 0; k < qsizetype(words.size()); ++k) {
        const Word &w = words[size_t(k)];
        // Only a counted word may open a run: in a line starting "Visit New York", "Visit" is
        // passed over and the run is "New York".
        if (isCapitalised(w.text) && (start >= 0 || w.counted)) {
            if (start < 0)
                start = k;
            last = k;
            ++capitals;
        } else if (start < 0 || !isConnector(w.text.toLower())) {
            finish();
        }
        // Tested after the word has joined the run, so the word before the punctuation still
        // belongs to the name: "Paris, France" makes two runs of one word, and neither is noted.
        if (w.endsName)
            finish();
    }
    finish();

    // The two lists grow together: the same index gives a line and its transcript.
    m_lines.push_back(std::move(words));
    m_lineTranscripts.push_back(m_transcript);
}

void CapitalsLearner::addFile(const QString &fileName)
{
    // Each file is a transcript of its own (the lines added alone before
    // the first file are transcript 0).
    if (!m_lines.empty() || m_transcript > 0)
        ++m_transcript;
    if (fileName.endsWith(QStringLiteral(".ctm"), Qt::CaseInsensitive)) {
        // A cased CTM: the words of one file and channel are running text,
        // each such run starting as a line does.
        CtmTranscript transcript = CtmTranscript::read(fileName, CtmTranscript::Rules::Nist);
        // Rethrown before any word of the file is tallied.
        if (const std::exception_ptr failure = transcript.wordsFound().failure)
            std::rethrow_exception(failure);
        QString text;
        QByteArray run;
        for (qsizetype i = 0; i < transcript.lineCount(); ++i) {
            const qint32 word = transcript.wordOf(i);
            if (word == CtmTranscript::noWord)
                continue;
            const QByteArray source = transcript.fileAndChannel(i);
            // A change of file or channel closes the line, so that no name or sentence runs across
            // it; the last run is added after the loop.
            if (source != run && !text.isEmpty()) {
                addLine(text);
                text.clear();
            }
            run = source;
            if (!text.isEmpty())
                text += u' ';
            text += transcript.spelling(word);
        }
        if (!text.isEmpty())
            addLine(text);
        return;
    }
    const TextLines lines = TextFile::read(fileName);
    for (qsizetype i = 0; i < lines.count(); ++i)
        addLine(lines.at(i));
}

// Tallies the names not counted before in one pass over all stored lines. m_namesCounted keeps a
// name from being tallied twice, which would double its numbers.
void CapitalsLearner::countNames(const QList<QStringList> &keys)
{
    // Grouped by first word, so that at each position only the names that could start there are
    // compared.
    QHash<QString, QList<QStringList>> byFirstWord;
    for (const QStringList &key : keys) {
        if (key.size() < 2 || m_namesCounted.contains(key))
            continue;
        m_namesCounted.insert(key);
        byFirstWord[key.first()].append(key);
    }
    if (byFirstWord.isEmpty())
        return;
    for (size_t line = 0; line < m_lines.size(); ++line) {
        const std::vector<Word> &words = m_lines[line];
        QStringList lowered;
        lowered.reserve(qsizetype(words.size()));
        for (const Word &w : words)
            lowered.append(w.text.toLower());
        for (qsizetype i = 0; i < lowered.size(); ++i) {
            // A name whose first word opens a sentence is no evidence, just as for single words.
            if (!words[size_t(i)].counted)
                continue;
            const auto candidates = byFirstWord.constFind(lowered.at(i));
            if (candidates == byFirstWord.constEnd())
                continue;
            for (const QStringList &key : *candidates) {
                const qsizetype n = key.size();
                if (i + n > lowered.size() || lowered.mid(i, n) != key)
                    continue;
                bool interrupted = false;
                // The last word is left out: "Bank of America," is still the name, but "Bank, of
                // America" is not.
                for (qsizetype j = i; j < i + n - 1; ++j)
                    interrupted = interrupted || words[size_t(j)].endsName;
                if (interrupted)
                    continue;
                QStringList found;
                bool capitalised = true;
                for (qsizetype j = 0; j < n; ++j) {
                    const QString &text = words[size_t(i + j)].text;
                    found.append(text);
                    // Every word but the connectors must have a capital: "Bank of America" counts
                    // as capitalised, "bank of America" as a lower-case use of the whole name.
                    if (!isConnector(key.at(j)))
                        capitalised = capitalised && isCapitalised(text);
                }
                m_names[joined(key)].add(found.join(u' '), capitalised, m_lineTranscripts[line]);
            }
        }
    }
}

CapitalsLearner::Tally CapitalsLearner::tallyOfKey(const QStringList &key)
{
    if (key.isEmpty())
        return {};
    if (key.size() == 1)
        return m_words.value(key.first()).tally();
    // Counts the name on first demand; for one already counted this returns without reading the
    // lines.
    countNames({key});
    return m_names.value(joined(key)).tally();
}

CapitalsLearner::Tally CapitalsLearner::tallyOf(QStringView entry)
{
    return tallyOfKey(keyOf(entry));
}

// Goes through the existing entries, then the words and runs found, then the dictionary's names.
// `known` holds the keys already settled, so an earlier stage decides for the later ones and a
// repeated entry is taken once.
CapitalsLearner::Outcome CapitalsLearner::learn(const QStringList &existing, int minimumCount,
                                                const WordDictionary *dictionary)
{
    QList<QStringList> nameKeys = m_runs;
    for (const QString &entry : existing) {
        const QStringList key = keyOf(entry);
        if (key.size() > 1)
            nameKeys.append(key);
    }
    // Counts all names in a single pass; left to tallyOfKey() below, each would cost a pass of its
    // own.
    countNames(nameKeys);

    Outcome outcome;
    QSet<QStringList> known;
    for (const QString &entry : existing) {
        const QStringList key = keyOf(entry);
        if (key.isEmpty() || known.contains(key))
            continue;
        known.insert(key);
        const Tally t = tallyOfKey(key);
        // An existing entry goes only when lower case has the majority: 2 against 2 stays, and so
        // does one that was not met at all.
        if (t.lowerCase > t.capitalised) {
            outcome.dropped.push_back(Change{entry, t});
        } else {
            outcome.kept.push_back(Change{entry, t});
            outcome.entries.append(entry);
        }
    }

    QList<QStringList> candidates;
    for (const QString &word : std::as_const(m_wordOrder))
        candidates.append(QStringList{word});
    QList<QStringList> runs = m_runs;
    // Shorter names first, then by their words, so the order does not depend on where in the
    // transcripts the runs were found.
    std::stable_sort(runs.begin(), runs.end(), [](const QStringList &a, const QStringList &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    candidates += runs;
    for (const QStringList &key : std::as_const(candidates)) {
        if (known.contains(key))
            continue;
        const Tally t = tallyOfKey(key);
        // A new entry needs more than an existing one: a true majority of capitals and at least
        // minimumCount of them. With a minimum of 2, 3 against 2 is added, 2 against 2 is not.
        if (t.capitalised > t.lowerCase && t.capitalised >= minimumCount) {
            known.insert(key);
            outcome.added.push_back(Change{t.spelling, t});
            outcome.entries.append(t.spelling);
        }
    }
    if (dictionary) {
        const QStringList names = dictionary->names();
        for (const QString &name : names) {
            const QStringList key{name.toLower()};
            if (known.contains(key))
                continue;
            known.insert(key);
            const Tally t = tallyOfKey(key);
            // The dictionary vouches for the name, so minimumCount does not apply and 0 against 0
            // is enough; only a lower-case majority keeps it out.
            if (t.lowerCase <= t.capitalised) {
                outcome.added.push_back(Change{name, t, true});
                outcome.entries.append(name);
            }
        }
    }
    return outcome;
}

// Judges single words only; a name of several words, or a blank entry, gives no reasons.
QStringList CapitalsLearner::riskOf(QStringView entry, const WordDictionary *dictionary)
{
    const QStringList key = keyOf(entry);
    if (key.size() != 1)
        return {};
    QStringList reasons;
    const Tally t = tallyOfKey(key);
    if (t.lowerCase > t.capitalised)
        reasons.append(QStringLiteral("mostly in lower case in the corrected transcripts (%1 capitalised, %2 in "
                                      "lower case)")
                           .arg(t.capitalised)
                           .arg(t.lowerCase));
    if (dictionary && dictionary->isOrdinary(key.first())) {
        if (!hasLines())
            reasons.append(QStringLiteral("an ordinary word"));
        else if (t.lowerCase >= 2 && t.lowerCase <= t.capitalised && t.capitalisedIn <= 1)
            reasons.append(QStringLiteral("an ordinary word, capitalised in only one corrected transcript (%1 "
                                          "capitalised, %2 in lower case)")
                               .arg(t.capitalised)
                               .arg(t.lowerCase));
    }
    return reasons;
}
