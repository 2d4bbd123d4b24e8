#pragma once

#include "CtmStream.h"
#include "Plan.h"
#include "Session.h"

#include <QByteArray>
#include <QString>

#include <optional>

class Report;

// One transcript of a run, taken through the verbs a window user would
// use: opened (from its file or standard input), processed, and then
// written, previewed as a diff, or neither, as the plan says; its five rows
// printed last.
class Job
{
public:
    // `report`, when given, gets each transcript's outcome.
    Job(const Plan &plan, Session &session, Report *report = nullptr);
    ~Job();

    // A transcript streamed ahead of its turn by a worker thread: a stream
    // reads only the list, so several may run at once.
    using Prepared = std::optional<CtmStream::Outcome>;
    // Streams the transcript if it streams at all (the session says).
    // Thread-safe.
    void prepare(qsizetype index, Prepared *prepared) const;

    // The plan's transcript `index`. Raises whatever failed; nothing of the
    // transcript is printed then. `withName`: its rows follow its name on a
    // line of their own. `prepared`: its pass, when a worker ran it already.
    void run(qsizetype index, bool withName, Prepared *prepared = nullptr);

private:
    struct Outcome
    {
        qsizetype rows[Statistics::rowCount] = {};
        qsizetype sentenceStarts = 0;
        QByteArray diff;
    };
    Outcome runCtm(qsizetype index, const QString &input, const QString &output, Prepared *prepared);
    // The transcript as the session takes a CTM file.
    Session::CtmFile ctmFile(const QString &input, const QString &output) const;
    Outcome runText(const QString &transcript, const QString &input, const QString &output);
    // Where the transcript is read from: a file's full name, /dev/stdin.
    static QString inputFor(const QString &transcript);
    // Where the transcript's result goes: a file's full name, /dev/stdout,
    // or empty.
    QString outputFileFor(qsizetype index) const;

    const Plan &m_plan;
    Session &m_session;
    Report *m_report;
};
