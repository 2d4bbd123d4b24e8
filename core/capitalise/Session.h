#pragma once

#include "Changes.h"
#include "CtmStream.h"
#include "NameList.h"
#include "SortedWordList.h"
#include "TextFile.h"
#include "CtmTranscript.h"
#include "WordTally.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>


// The five statistics rows that "Open", the word list and "Process" fill.
namespace Statistics {
inline constexpr int rowCount = 5;
QString description(int row);
} // namespace Statistics

// What a user does with Velkaro, as verbs on the state they work on: read a
// capital-word list, open a transcript, process it, save it; search the
// list, add to it, save it. The window's handlers, the command-line
// companion, the benchmark and the tests all call these; none of them shows
// anything (see VelkaroLogic for the window's side).
//
// The state is the program's: the capital-word list (deHoofd), the
// transcript last opened (deCTM), every word read since the start (deWoorden,
// counted) and the distinct ones (deWoordenU).
class TextTranscript;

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
    void openTranscript(CtmTranscript transcript);
    void openTranscript(const QString &fileName) { openTranscript(CtmTranscript::read(fileName)); }

    // Narrows deWoordenU to the words the capital-word list knows, each now
    // in the list's spelling, and returns them as they stood before
    // (trimmed), in order.
    // `known`: see WordTally::select.
    QStringList selectUniqueWords(const WordTally::Known &known = {}) { return m_deWoorden.select(m_deHoofd, known); }

    // Writes the capital-word list's spelling into the transcript. First,
    // at each line, the longest name of the list (an entry of two or more
    // words, see NameList) whose words equal the words of this and the next
    // lines of the same file and channel: each of those lines gets its own
    // word's spelling from the name. Then every other line whose word
    // deWoordenU holds gets that entry's spelling. A failure (a line of fewer
    // than six fields) stops the pass there; what was done before stays.
    // `sentenceStarts`, when given, also writes capitals where it says a
    // sentence starts (see Capitaliser). The changes hold deCTM's spellings
    // and lines: they are valid as long as deCTM is this transcript.
    Changes replaceWords(const SentenceStarts *sentenceStarts = nullptr);
    // Puts these lines of the last pass back as they were before it (what
    // a user unticks when reviewing the pass).
    void revert(const std::vector<Change> &changes);
    // Writes these lines of the last pass again as the pass wrote them (what
    // a user ticks again after unticking it).
    void reapply(const std::vector<Change> &changes);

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

    // What a transcript that streamed from its file to its output (CtmStream)
    // does to the state: its words counted and gathered as openTranscript
    // does, then narrowed as selectUniqueWords does, unless its reading
    // failed. Returns rows 0 to 4, then raises the stream's failure, if any.
    void takeIn(const CtmStream::Outcome &streamed, qsizetype (&rows)[5]);

    void saveTranscript(const QString &fileName, TextFile::Format format = {}) const
    {
        m_deCTM.save(fileName, format);
    }

    // --- Texts (STM, SRT, WebVTT), on the same terms, counted in words and
    // apart from the CTM transcripts (velkaro-cli)

    // Every word of the text counts; the distinct ones gather.
    void openText(const TextTranscript &text);
    const WordTally &textWords() const { return m_textWords; }
    QStringList selectUniqueTextWords() { return m_textWords.select(m_deHoofd); }
    // Writes the list's names (matched against runs of words within a line)
    // and the kept spellings into the text; returns how many words that was
    // (also those that were spelled right already). `changes`, when given,
    // gets each word written.
    qsizetype replaceTextWords(TextTranscript &text, Changes *changes = nullptr) const;

    // --- A CTM file opened, processed and saved in one go (velkaro-cli)

    struct CtmFile
    {
        QString input;  // a file's name, /dev/stdin for standard input
        QString output; // where the result goes; empty: nowhere
        TextFile::Format format;
        CtmTranscript::Rules rules = CtmTranscript::Rules::Velkaro;
        // The changes are wanted afterwards (a report, a diff): the
        // transcript is then held.
        bool keepChanges = false;
        // Capitals at sentence starts too, as this rule decides.
        const SentenceStarts *sentenceStarts = nullptr;
    };
    // Whether the file streams from its input to its output, never held
    // whole: when nothing needs it afterwards, under the window's rules, and
    // the output is a file that is replaced whole at the end (or none).
    static bool streams(const CtmFile &file);
    // Streams the file, reading only the list: several may run at once, on
    // other threads, ahead of their turn. Only for a file that streams().
    CtmStream::Outcome stream(const CtmFile &file) const;
    // What processing a transcript did: the five rows, the capitals written
    // at sentence starts, and, when they were kept, the changes.
    struct Processed
    {
        qsizetype rows[Statistics::rowCount] = {};
        qsizetype sentenceStarts = 0;
        // None when the transcript streamed, or the text's were not asked for.
        Changes changes;
    };
    // Opens, processes and saves the file, streamed or held as streams()
    // says; `streamed`, when given, is its stream already run. Raises what
    // failed.
    Processed process(const CtmFile &file, std::optional<CtmStream::Outcome> streamed = std::nullopt);
    // A text opened, its words selected and replaced; `keepChanges`: the
    // changes are wanted afterwards.
    Processed processText(TextTranscript &text, bool keepChanges);

    // --- The state

    const SortedWordList &deHoofd() const { return m_deHoofd; }
    const CtmTranscript &deCTM() const { return m_deCTM; }
    qsizetype deWoordenCount() const { return m_deWoorden.count(); }
    const SortedWordList &deWoordenU() const { return m_deWoorden.unique(); }
    // The separator found in the first line of the transcript last read.
    QChar sep() const { return m_sep; }

private:
    // After every change of the list.
    void listChanged();

    SortedWordList m_deHoofd;
    // The list's names, made again whenever it changes.
    std::unique_ptr<NameList> m_names = std::make_unique<NameList>(m_deHoofd);
    CtmTranscript m_deCTM;
    // deWoorden, counted (only the number of the words read is ever used),
    // and deWoordenU.
    WordTally m_deWoorden;
    // The words of the texts (STM, SRT, WebVTT) opened, counted apart.
    WordTally m_textWords;
    QChar m_sep = u' ';
};
