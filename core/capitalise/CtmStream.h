#pragma once

#include "BulkMemory.h"
#include "Capitaliser.h"
#include "CtmLine.h"
#include "CtmReader.h"
#include "SpellingTable.h"
#include "TextFile.h"
#include "WordSource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AtomicFile;
class NameList;
class SortedWordList;

// A CTM file capitalised while it streams from its file to its output, a
// megabyte at a time, so that no transcript is ever held whole: what
// velkaro-cli does with a file it only has to write. The bytes written are
// those that opening, processing and saving it held whole would write (the
// rules are the Capitaliser's either way; see its WholeList look-up).
//
// It reads only the list, so several may run at once, one a thread.
class CtmStream : private WordSource
{
public:
    // `sentenceStarts`, when given, also capitalises sentence starts.
    CtmStream(const SortedWordList &deHoofd, const NameList &names, const SentenceStarts *sentenceStarts = nullptr);
    ~CtmStream() override;

    // What the stream leaves for the session to take in: every distinct
    // spelling read, in the order met, and for each the index of its entry
    // in the list as looked up (-1: none; notLookedUp) and, where that is
    // none, the place the list would give it (see SortedWordList::indexOf).
    struct Words
    {
        static constexpr qint32 notLookedUp = -2;
        SpellingTable spellings;
        std::vector<qint32> entries;
        std::vector<qint32> places;
        // The entry of a spelling the stream looked up, or nothing.
        std::optional<qsizetype> entryOf(QStringView word) const;
    };

    struct Outcome
    {
        // Lines whose word was read, as far as the reading got.
        qsizetype words = 0;
        // Lines rewritten: the fifth statistics row.
        qsizetype rewritten = 0;
        // Capitals written at sentence starts.
        qsizetype sentenceStarts = 0;
        // Tab when the first line holds one, else space.
        QChar separator = u' ';
        // What stopped the stream: while reading (the words up to the first
        // line short of fields count), or while writing (after the words
        // were all read and judged).
        std::exception_ptr failure;
        bool failedWriting = false;
        // The spellings read and their entries, for the session.
        Words seen;
    };
    // Reads `input` (a file) and writes `output` through the one atomic
    // writer in `format`; with an empty `output` nothing is written.
    Outcome run(const QString &input, const QString &output, TextFile::Format format);

    // How much is read at a time (CtmReader::defaultReadSize unless set; the
    // tests set a few bytes, so that lines and names fall across the pieces).
    void setReadSize(qsizetype bytes) { m_readSize = bytes; }

private:
    // The piece held now, as the rules see it.
    qsizetype count() const override { return qsizetype(m_lines.size()); }
    bool moreToCome() const override { return !m_reader->atEnd(); }
    qint32 spelling(qsizetype position) override { return m_words[size_t(position)]; }
    const qint32 *spellings() const override { return m_words.data(); }
    QByteArrayView spellingText(qint32 id) const override { return m_spellings.utf8(id); }
    qsizetype spellingCount() const override { return m_spellings.count(); }
    bool sameRun(qsizetype a, qsizetype b) override;
    QByteArray runOf(qsizetype position) override { return m_ctm.fileAndChannel(m_lines[size_t(position)]); }
    bool hasTimes() const override { return true; }
    bool timesOf(qsizetype position, double *start, double *duration) override;
    const Timing *timings() const override { return m_keepTimes ? m_timing.data() : nullptr; }
    void replace(qsizetype position, QByteArrayView spelling, const Match &match) override;

    // The steps of a run.
    void openOutput(const QString &output, TextFile::Format format, qint64 inputSize);
    // Finds the words of the piece's lines; false at a line short of fields.
    bool findWords(Outcome &outcome);
    // Capitalises and writes the piece; returns the first line it left for
    // the next piece, if any.
    std::optional<QByteArrayView> capitalisePiece(Outcome &outcome);
    void writeLinesUpTo(qsizetype position);
    // Hands the writer a line or lines, unless writing failed already; a
    // failure is kept, to count after the reading as it would on saving.
    template<typename Write>
    void toWriter(Write &&write);
    void put(QByteArrayView line);
    void putLines(QByteArrayView lines);
    void put(QByteArrayView head, QByteArrayView middle, QByteArrayView tail);
    void finish(Outcome &outcome);

    Capitaliser m_capitaliser;
    SpellingTable m_spellings;
    qsizetype m_readSize = CtmReader::defaultReadSize;

    std::optional<CtmReader> m_reader;
    std::unique_ptr<AtomicFile> m_file;
    std::optional<TextFile::LineWriter> m_writer;
    // A failure to create or write the output counts after the reading,
    // as it would on saving.
    std::exception_ptr m_writeFailure;

    // The piece: its lines, each line's spelling number, the next line to
    // write.
    BulkMemory::Vector<QByteArrayView> m_lines;
    std::vector<qint32> m_words;
    // How each line can take a new word, as the scan for its word found.
    std::vector<CtmLine::Form> m_forms;
    // With sentence starts: each line's times and run as the scan that
    // found its word read them, so that neighbours and times cost no second
    // scan. `run` numbers the piece's runs of lines of one file and channel
    // in turn (-1: the line needed the full rules); m_runs holds each run's
    // file and channel.
    bool m_keepTimes = false;
    std::vector<Timing> m_timing;
    std::vector<std::pair<QByteArrayView, QByteArrayView>> m_runs;
    QByteArrayView m_runSpan; // the last line's bytes from its file to its channel's end
    void keepTiming(size_t position, const CtmLine::Head &head);
    qsizetype m_nextToWrite = 0;
    char m_separator = ' ';
    bool m_separatorKnown = false;
    // The first line short of fields: reading goes on only to check the
    // rest is well-formed, since a malformed file is refused whole.
    std::exception_ptr m_shortLine;

    CtmLine m_ctm;
    std::string m_rebuilt;
};
