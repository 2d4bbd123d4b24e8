#pragma once

#include "BulkMemory.h"
#include "SpellingTable.h"
#include "TextFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <vector>

class NameList;
class SortedWordList;

// A CTM transcript opened, processed and saved in one pass over its bytes,
// a megabyte at a time, so that no transcript is ever held whole: what
// velkaro-cli does with a file it only has to write. The written bytes are
// those that opening, processing and saving it through Session would write.
//
// Why one pass can decide alone: "Process" writes a line's word in the
// spelling of the distinct word that deWoordenU holds for it, and that is
// the capital-word list's entry equal to it, found by the word trimmed. A
// word without blanks around it is its own trimmed form, so the list alone
// decides, line by line. Only a quoted word with blanks around it (" new
// york") depends on the transcript's other words; the pass then stops and
// says so (wholeFile), and the caller takes the transcript whole.
//
// The pass reads only the list, so several may run at once, one a thread,
// each with its own OnePass.
class OnePass
{
public:
    OnePass(const SortedWordList &deHoofd, const NameList &names);

    struct Outcome
    {
        // Lines whose word was read, as far as the reading got.
        qsizetype words = 0;
        // Lines rewritten: the fifth statistics row.
        qsizetype rewritten = 0;
        // Tab when the first line holds one, else space.
        QChar separator = u' ';
        // The transcript needs to be taken whole (see above); nothing was
        // written and nothing else counts.
        bool wholeFile = false;
        // What stopped the pass: while reading (the words up to the first
        // line short of fields count), or while writing (after the words
        // were all read and judged).
        std::exception_ptr failure;
        bool failedWriting = false;
    };
    // Reads `input` (a file) and writes `output` through the one atomic
    // writer in `format`; with an empty `output` nothing is written.
    Outcome run(const QString &input, const QString &output, TextFile::Format format);

    // How much is read at a time (a megabyte unless set; the tests set a
    // few bytes, so that lines and names fall across the reads).
    void setReadSize(qsizetype bytes) { m_readSize = bytes; }

    // The index in the list of a word the pass looked up (-1: not there),
    // or nothing when it did not.
    std::optional<qsizetype> entryOf(QStringView word) const;

    // The distinct spellings of the words read, in the order met, as UTF-8;
    // valid as long as this object.
    const BulkMemory::Vector<QByteArrayView> &spellings() const { return m_spellings.all(); }

private:
    struct Chunk;
    // The spelling to write for a word, or nothing.
    QByteArrayView spellingFor(qint32 word);
    // The names that may start at a word, longest first.
    const std::vector<qsizetype> &namesAt(qint32 word);
    qint32 wordOfLine(QByteArrayView line, bool *outerBlanks);
    void rebuild(QByteArrayView line, QByteArrayView word, std::string &out) const;

    const SortedWordList &m_deHoofd;
    const NameList &m_names;
    SpellingTable m_spellings;
    // Per spelling: its entry's spelling as UTF-8 (null: none), whether it
    // was looked up, and the names it may start.
    std::vector<QByteArray> m_entrySpelling;
    std::vector<qsizetype> m_entryIndex;
    std::vector<char> m_lookedUp;
    std::vector<const std::vector<qsizetype> *> m_nameStarts;
    // Each name's words as UTF-8.
    std::vector<std::vector<QByteArray>> m_nameWords;
    char m_separator = ' ';
    qsizetype m_readSize = qsizetype(1) << 20;
};
