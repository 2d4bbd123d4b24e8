#pragma once

#include "OnePass.h"
#include "SortedWordList.h"
#include "TextFile.h"
#include "Transcript.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class NameList;
class SentenceStarts;

// What a user does with Velkaro, as verbs on the state they work on: read a
// capital-word list, open a transcript, process it, save it; search the
// list, add to it, save it. The window's handlers, the command-line
// companion, the benchmark and the tests all call these; none of them shows
// anything (see VelkaroLogic for the window's side).
//
// The state is the program's: the capital-word list (deHoofd), the
// transcript last opened (deCTM), every word read since the start (deWoorden,
// counted) and the distinct ones (deWoordenU).
class Session
{
public:
    // --- The capital-word list

    // Reads the file into the list, which keeps the first spelling of each
    // word, and drops the one empty entry that empty lines leave. On failure
    // the list stays as it was. Returns the number of entries.
    qsizetype readWordList(const QString &fileName);
    // The index of the entry equal to `word` (case ignored), or -1.
    qsizetype search(QStringView word) const { return m_deHoofd.indexOf(word); }
    // Adds the word unless an equal entry is there; returns the count.
    qsizetype addWord(QStringView word);
    void saveWordList(const QString &fileName) const;
    // Leaves out of the list the entries `leave` says, and returns them.
    QStringList leaveOut(const std::function<bool(QStringView entry)> &leave);
    // Removes the entries equal to these words (case ignored), as learning
    // from corrected transcripts proposes; returns the count left.
    qsizetype removeWords(const QStringList &words);

    // --- Transcripts

    // The transcript becomes deCTM and its words are collected: each line's
    // word counts in deWoorden and joins deWoordenU unless an equal word is
    // there. A line with fewer than six fields (five under the NIST rules,
    // whose comment and blank lines hold no word) raises the list error; the
    // words of the lines before it are collected.
    void openTranscript(Transcript transcript);
    void openTranscript(const QString &fileName) { openTranscript(Transcript::read(fileName)); }

    // Narrows deWoordenU to the words the capital-word list knows, each now
    // in the list's spelling, and returns them as they stood before
    // (trimmed), in order.
    // `known`, when given, may already know a word's index in the list
    // (one pass looked every word up as it went); it answers nothing for the
    // words it does not know.
    QStringList selectUniqueWords(const std::function<std::optional<qsizetype>(QStringView)> &known = {});

    // Writes the capital-word list's spelling into the transcript. First,
    // at each line, the longest name of the list (an entry of two or more
    // words, see NameList) whose words equal the words of this and the next
    // lines of the same file and channel: each of those lines gets its own
    // word's spelling from the name. Then every other line whose word
    // deWoordenU holds gets that entry's spelling. A failure (a line of fewer
    // than six fields) stops the pass there; what was done before stays.
    struct LineChange
    {
        qsizetype line;
        qint32 before; // spelling numbers of deCTM
        qint32 after;
        // The line's text before, as UTF-8: it stays where it was as long as
        // deCTM is this transcript. (The text after may be the same, when
        // only the blanks or nothing changed.)
        QByteArrayView beforeText;
    };
    struct Match
    {
        qint32 entry; // in deWoordenU for a word, in deHoofd for a name
        qint32 lines; // the lines it rewrote
        bool name;
    };
    struct Replacements
    {
        std::vector<LineChange> lines; // in transcript order
        std::vector<Match> matches;    // in transcript order
        std::exception_ptr failure;
    };
    Replacements replaceWords();
    // Capitalises the first letter of the word where `rule` says a sentence
    // starts, within one file and channel (neighbouring lines of another
    // are no neighbours), after replaceWords gave `done`: a line it rewrote,
    // a word the list holds, a word already capitalised and a word whose
    // first character is no lower-case letter stay as they are.
    std::vector<LineChange> capitaliseSentenceStarts(const SentenceStarts &rule, const Replacements &done);

    // Puts these lines of the last pass back as they were before it (what
    // a user unticks when reviewing the pass).
    void revert(const std::vector<LineChange> &changes);
    // Writes these lines of the last pass again as the pass wrote them (what
    // a user ticks again after unticking it).
    void reapply(const std::vector<LineChange> &changes);
    // The text of a match: the word's or the name's spelling.
    QString matchText(const Match &match) const;

    // Where line `line` of the transcript stands: its time (field 2) and the
    // words of up to `around` lines on either side, as they now read, within
    // its file and channel (another recording's words are no context).
    struct Context
    {
        QString time;
        QStringList before;
        QStringList after;
    };
    Context contextOf(qsizetype line, int around);

    // What a transcript taken in one pass (OnePass: opened, processed and
    // saved without being held) does to the state: its words counted and
    // gathered as openTranscript does, then narrowed as selectUniqueWords
    // does, unless its reading failed. Returns rows 0, 1 and 3 in `rows`,
    // then raises the pass's failure, if any.
    void takeInPass(const OnePass &pass, const OnePass::Outcome &outcome, qsizetype (&rows)[5]);

    void saveTranscript(const QString &fileName, TextFile::Format format = {}) const
    {
        m_deCTM.save(fileName, format);
    }

    // --- The state

    const SortedWordList &deHoofd() const { return m_deHoofd; }
    const Transcript &deCTM() const { return m_deCTM; }
    qsizetype deWoordenCount() const { return m_deWoordenCount; }
    const SortedWordList &deWoordenU() const { return m_deWoordenU; }
    // The separator found in the first line of the transcript last read.
    QChar sep() const { return m_sep; }

private:
    // Rewrites the lines of the longest of `candidates` that matches from
    // line `first` on; returns how many lines it took (0: none matched).
    qsizetype replaceName(const NameList &names, const std::vector<qsizetype> &candidates, qsizetype first,
                          QChar separator, Replacements &done);

    SortedWordList m_deHoofd;
    Transcript m_deCTM;
    // Only the number of the words read is ever used, so no copies are kept.
    qsizetype m_deWoordenCount = 0;
    SortedWordList m_deWoordenU;
    // The list index of each word that selectUniqueWords kept, by its text:
    // those words stay in deWoordenU and are looked up again for every
    // later transcript, which with a thousand transcripts took most of the
    // lookups. Emptied whenever deHoofd changes.
    QHash<QString, qsizetype> m_keptIndex;
    QChar m_sep = u' ';
};

// The five statistics rows that "Open", the word list and "Process" fill.
namespace Statistics {
inline constexpr int rowCount = 5;
QString description(int row);
} // namespace Statistics
