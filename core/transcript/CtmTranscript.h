#pragma once

#include "CtmLine.h"
#include "CtmReader.h"
#include "SpellingTable.h"
#include "TextFile.h"
#include "TextLines.h"

#include <QChar>
#include <QString>

#include <exception>
#include <string>
#include <vector>

// A transcript as Velkaro holds it: its lines, the word (field 4) of each
// line, and the distinct spellings of those words, numbered. Whatever costs
// per line (cutting the fields, hashing the word) is done here once, from
// the bytes where the line allows it; the rest of the program works with
// spelling numbers.
class CtmTranscript
{
public:
    // Which lines hold a word. `Velkaro`: every line, of six fields at least
    // (the window's rule). `Nist`: NIST's own CTM, as SCTK reads it: a line
    // of five fields (no confidence) holds a word too, and a comment line
    // (";;" at its very start) or a blank line holds none and stays as it
    // is. A line of fewer fields is refused under both, with the list error.
    enum class Rules { Velkaro, Nist };

    // The file's lines and their words; raises the text-file messages.
    // `pieceSize`: how many bytes are taken in at a time (see CtmReader).
    static CtmTranscript read(const QString &fileName, Rules rules = Rules::Velkaro,
                              qsizetype pieceSize = CtmReader::defaultReadSize);

    const TextLines &lines() const { return m_lines; }
    qsizetype lineCount() const { return m_lines.count(); }

    // Tab when line 0 holds one, else space; under the NIST rules the first
    // line that holds a word decides, since a comment says nothing about the
    // fields. Raises the list error for index 0 when there is no line.
    QChar separator() const;

    // The word of every line, found in order while reading. A line with too
    // few fields stops it with the list error of the first missing field;
    // the lines before it keep their words.
    struct WordsFound
    {
        qsizetype lines = 0;
        // The lines that hold a word: all of them but the NIST comments and
        // blank lines.
        qsizetype words = 0;
        std::exception_ptr failure;
    };
    const WordsFound &wordsFound() const { return m_found; }

    // The distinct spellings met so far, in the order met, as UTF-8.
    const BulkMemory::Vector<QByteArrayView> &spellings() const { return m_spellings.all(); }
    qsizetype spellingCount() const { return m_spellings.count(); }
    QString spelling(qint32 id) const { return decodeUtf8(m_spellings.utf8(id)); }
    QByteArrayView spellingUtf8(qint32 id) const { return m_spellings.utf8(id); }
    qint32 addSpelling(QStringView spelling) { return m_spellings.intern(spelling.toUtf8()); }
    qint32 addSpelling(QByteArrayView utf8) { return m_spellings.intern(utf8); }

    // The number of line i's word, splitting the line when it is not known
    // yet, or noWord for a line without one (NIST rules); raises the list
    // error for a line of too few fields.
    static constexpr qint32 noWord = -3;
    qint32 wordOf(qsizetype i);

    // Whether lines a and b name the same file and channel (fields 0 and 1),
    // as the lines of one multi-word name must.
    bool sameFileAndChannel(qsizetype a, qsizetype b);
    // Fields 0 and 1 of line i, joined by a NUL (which no field holds).
    QByteArray fileAndChannel(qsizetype i);
    // Fields 2 and 3 of line i, its word's start and duration; false when
    // they are not numbers.
    bool timesOf(qsizetype i, double *start, double *duration) { return m_line.times(m_lines.utf8At(i), start, duration); }

    // Rebuilds line i with spelling `spelling` as its word and all fields
    // joined by single `separator`s (see LineFields::join).
    void replaceWord(qsizetype i, qint32 spelling, QChar separator);
    // Line i as it stood before: `text` is one of this transcript's own
    // views (a line as read, or as rewritten before), `word` its word.
    void restoreLine(qsizetype i, QByteArrayView text, qint32 word);

    void save(const QString &fileName, TextFile::Format format) const;

private:
    // False for the comment and blank lines of the NIST rules.
    bool holdsWord(QByteArrayView line) const;
    // Finds the words of the lines from the first not yet seen.
    void findWords(const BulkMemory::Vector<QByteArrayView> &lines);

    static constexpr qint32 unknown = -1;

    Rules m_rules = Rules::Velkaro;
    TextLines m_lines;
    SpellingTable m_spellings;
    // The spelling number of each line's word, or `unknown`.
    BulkMemory::Vector<qint32> m_lineWords;
    WordsFound m_found;

    // The line being handled: its fields (deOrde) when it needs the full
    // splitting rules.
    CtmLine m_line;
    std::string m_rebuilt;
};
