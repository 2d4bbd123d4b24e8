#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// What the capitalisation rules see of a transcript, however it is held: a
// run of word positions, each with the number of its spelling, and the
// means to write another spelling over one. A CTM file read a piece at a
// time, a CTM transcript held whole and the words of an STM or subtitle
// text are all word sources (CtmStream, CtmTranscript, TextTranscript's words).
//
// A position may hold no word (a comment line under NIST's rules); a name's
// words must then stand at consecutive positions of one run (one file and
// channel of a CTM, one line of a text).
class WordSource
{
public:
    // What a word was written for: the list entry that matched it, and
    // whether it was a name. `entry` indexes the list the rules looked
    // single words up in, or for a name the capital-word list.
    struct Match
    {
        qint32 entry = -1;
        bool name = false;
        // Not the list's work: a capital where a sentence starts.
        bool sentenceStart = false;
        // Which of the name's words this position holds, from 0.
        qint32 part = 0;
    };

    virtual ~WordSource() = default;

    // The positions held now: 0 .. count() - 1.
    virtual qsizetype count() const = 0;
    // Whether more words follow those held: a streamed file's next piece,
    // which a name that starts near the end of this one may reach into.
    virtual bool moreToCome() const { return false; }

    // The number of the spelling at `position`, or noWord where the position
    // holds none. May raise the error of a malformed line; the rules stop
    // there and what they wrote before stays written.
    static constexpr qint32 noWord = -1;
    virtual qint32 spelling(qsizetype position) = 0;
    // The same for every held position at once, where the source numbered
    // them all as it read (a streamed CTM): deciding sentence starts then
    // reads them with no call. Null: ask spelling().
    virtual const qint32 *spellings() const { return nullptr; }
    // Spelling `id` as UTF-8, and how many spellings there are so far.
    virtual QByteArrayView spellingText(qint32 id) const = 0;
    virtual qsizetype spellingCount() const = 0;

    // Whether two positions belong to one run.
    virtual bool sameRun(qsizetype a, qsizetype b) = 0;
    // The run of a position, to compare with a position no longer held.
    virtual QByteArray runOf(qsizetype position) = 0;

    // When the word at `position` was said, where the source knows (a CTM
    // line's start and duration): false where it does not, or where they
    // are not numbers. Sources without times have no sentence starts.
    virtual bool hasTimes() const { return false; }
    virtual bool timesOf(qsizetype position, double *start, double *duration)
    {
        Q_UNUSED(position);
        Q_UNUSED(start);
        Q_UNUSED(duration);
        return false;
    }

    // The same for every held position at once, where the source keeps them
    // in a table as it reads (a streamed CTM): deciding sentence starts
    // then costs no call a word. A position of `run` -1 is not in it (ask
    // timesOf and sameRun); positions of one run number are of one run,
    // while different numbers may still be (ask sameRun). Null: no table.
    struct Timing
    {
        double start;
        double duration;
        qint32 run;
        bool timed; // what timesOf returns
    };
    virtual const Timing *timings() const { return nullptr; }

    // Writes `spelling` (UTF-8) over the word at `position`. Positions come
    // in increasing order; the words of a name in turn, with one `match`.
    virtual void replace(qsizetype position, QByteArrayView spelling, const Match &match) = 0;
};
