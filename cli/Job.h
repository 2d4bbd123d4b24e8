#pragma once

#include "OnePass.h"
#include "Plan.h"

#include <QByteArray>
#include <QString>

#include <memory>

class NameList;
class Report;
class Session;
class TextSession;

// One transcript of a run, taken through the verbs a window user would
// use: opened (from its file or standard input), processed, and then
// written, previewed as a diff, or neither, as the plan says; its five rows
// printed last.
class Job
{
public:
    // `report`, when given, gets each transcript's outcome.
    Job(const Plan &plan, Session &session, TextSession &textSession, Report *report = nullptr);
    ~Job();

    // A transcript's one pass, run ahead of its turn by a worker thread:
    // it reads only the list, so several may run at once.
    struct Prepared
    {
        std::unique_ptr<OnePass> pass;
        OnePass::Outcome outcome;
    };
    // Whether the transcript takes one pass; if so, runs it. Thread-safe.
    bool prepare(qsizetype index, Prepared *prepared) const;

    // The plan's transcript `index`. Raises whatever failed; nothing of the
    // transcript is printed then. `withName`: its rows follow its name on a
    // line of their own. `prepared`: its pass, when a worker ran it already.
    void run(qsizetype index, bool withName, Prepared *prepared = nullptr);

private:
    static constexpr int rowCount = 5;
    struct Outcome
    {
        qsizetype rows[rowCount] = {};
        qsizetype sentenceStarts = 0;
        QByteArray diff;
    };
    Outcome runCtm(qsizetype index, const QString &input, const QString &output, Prepared *prepared);
    Outcome runText(const QString &transcript, const QString &input, const QString &output);
    // Where the transcript's result goes: a file's full name, /dev/stdout,
    // or empty.
    QString outputFileFor(qsizetype index) const;
    // Whether the transcript can go through OnePass, never held whole.
    bool runsInOnePass(const QString &transcript, const QString &output) const;

    const Plan &m_plan;
    Session &m_session;
    TextSession &m_textSession;
    Report *m_report;
    // The list's names, made once for the passes.
    std::unique_ptr<NameList> m_names;
};
