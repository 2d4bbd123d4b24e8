#pragma once

#include "SentenceStarts.h"
#include "TextFile.h"
#include "CtmTranscript.h"

#include <QString>
#include <QStringList>

#include <optional>

// What one run of velkaro-cli is to do, from its command line.
struct Plan
{
    enum class Format { Ctm, Stm, Srt, WebVtt };
    enum class Output { None, File, StandardOutput, Folder };

    QString wordList;
    // As given; "-" is standard input.
    QStringList transcripts;
    Output output = Output::None;
    // The file of --output or the folder of --output-dir.
    QString outputName;
    // When writing to files: each transcript's output, by its full name.
    QStringList outputs;
    // Forced by --format; otherwise each transcript's own name decides.
    std::optional<Format> format;
    TextFile::Format ctmFormat;
    CtmTranscript::Rules ctmRules = CtmTranscript::Rules::Velkaro;
    bool dryRun = false;
    bool diff = false;
    // --report: the JSON report's file; empty for none, "-" for standard
    // output.
    QString report;
    // The risk check: leave risky entries out, judged by these corrected
    // transcripts and this word list of the language (empty: the system's).
    bool skipRisky = false;
    // Transcripts taken at once by worker threads (--jobs).
    int jobs = 1;
    // Saves wait until they are on disk, unless --no-sync.
    bool syncToDisk = true;
    QStringList learnedFrom;
    QString dictionary;
    // --sentence-starts: where sentences start (the pause rule or a model),
    // capitalised in CTM transcripts; none without the option.
    std::optional<SentenceStarts> sentenceStarts;

    // True when a result is to be written somewhere.
    bool writes() const { return !dryRun && output != Output::None; }
    // True when the report goes to standard output (the rows then go to
    // standard error).
    bool reportsToStandardOutput() const;
    Format formatOf(const QString &transcript) const;
};

// "-" names standard input as a transcript, standard output as --output
// and --report.
inline bool isStandardStream(const QString &name)
{
    return name == u"-";
}

inline bool Plan::reportsToStandardOutput() const
{
    return isStandardStream(report);
}

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// The plan of a command line (the program's name first). Prints --help,
// --version and usage errors itself; then `exitCode` says how to end.
std::optional<Plan> makePlan(const QStringList &arguments, int *exitCode);
