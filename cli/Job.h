#pragma once

#include "Plan.h"

#include <QByteArray>
#include <QString>

#include <memory>

class NameList;
class Report;
class SortedWordList;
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

    // Raises whatever failed; nothing of the transcript is printed then.
    // `withName`: its rows follow its name on a line of their own.
    void run(const QString &transcript, bool withName);

private:
    static constexpr int rowCount = 5;
    struct Outcome
    {
        qsizetype rows[rowCount] = {};
        QByteArray diff;
    };
    Outcome runCtm(const QString &transcript, const QString &input, const QString &output);
    Outcome runText(const QString &transcript, const QString &input, const QString &output);
    // Where the transcript's result goes: a file's full name, or empty.
    QString outputFileFor(const QString &transcript) const;
    // Whether the transcript can go through OnePass, never held whole.
    bool runsInOnePass(const QString &transcript, const QString &output) const;

    const Plan &m_plan;
    Session &m_session;
    TextSession &m_textSession;
    Report *m_report;
    // The list's names, made once for the passes.
    std::unique_ptr<NameList> m_names;
    const SortedWordList *m_namesOf = nullptr;
};
