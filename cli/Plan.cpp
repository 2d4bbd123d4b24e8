/*
 * Turns the command line into a plan that the rest of the program can follow without looking at
 * the options again. The options are declared and parsed, checked against each other, and then
 * settled in order: destination, output names, jobs, report, sentence rule and CTM format. Later
 * checks use what earlier ones stored, so the order matters: the report, for one, is compared with
 * outputs that must be known by then. A refusal gives no plan and sets the exit status through the
 * caller's pointer. Apart from messages nothing is written here, but the file system is consulted
 * and a sentence model is read.
 */
#include "Plan.h"

#include "OutputPlan.h"
#include "StandardStreams.h"
#include "VelkaroError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// Returns the status instead of storing it, so the caller decides where it goes. The help text
// follows the problem on standard error, which keeps it out of a transcript written to standard
// output.
int usageError(const QCommandLineParser &parser, const QString &problem)
{
    print(stderr, QStringLiteral("velkaro-cli: %1\n\n%2").arg(problem, parser.helpText()));
    return UsageError;
}

// The comparison is exact and in lower case. An unknown name gives no value, and the callers
// differ in what they make of that: formatOf falls back to CTM, while makePlan refuses the command
// line. A new format needs a line here to be known both by file ending and by --format.
std::optional<Plan::Format> formatNamed(const QString &name)
{
    if (name == u"ctm")
        return Plan::Format::Ctm;
    if (name == u"stm")
        return Plan::Format::Stm;
    if (name == u"srt")
        return Plan::Format::Srt;
    if (name == u"vtt")
        return Plan::Format::WebVtt;
    return std::nullopt;
}

} // namespace

Plan::Format Plan::formatOf(const QString &transcript) const
{
    // A format given by --format wins over the name, for every transcript of the run.
    if (format)
        return *format;
    const qsizetype dot = transcript.lastIndexOf(u'.');
    const qsizetype slash = transcript.lastIndexOf(u'/');
    // The dot must have at least one character between it and the last slash. "talk.srt" has its
    // dot at 4 and no slash (-1), and 4 > 0 holds; "dir/.srt" has them at 4 and 3, and 4 > 4
    // fails, so a name that is only an ending counts as CTM. A dot in a folder's name, as in
    // "old.srt/talk", comes before the slash and is ignored.
    if (dot > slash + 1) {
        // The ending is lower-cased first, so "TALK.SRT" is read as SRT. An ending that names no
        // format, such as ".txt", falls through to CTM, as do names without one, standard input's
        // "-" among them.
        if (const std::optional<Format> byName = formatNamed(transcript.sliced(dot + 1).toLower()))
            return *byName;
    }
    return Format::Ctm;
}

// `exitCode` must not be null: it is set to success at once and changed on each path that returns
// no plan. The caller should look at it only when there is no plan.
std::optional<Plan> makePlan(const QStringList &arguments, int *exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the capital-word list's spelling into CTM transcripts (and STM,\n"
        "SRT and WebVTT ones).\n"
        "\n"
        "Reads the capital-word list, then opens, processes and saves each\n"
        "transcript as the Velkaro window does. For each transcript it prints\n"
        "rows 0 to 4 of the statistics (number, tab, description); with\n"
        "--output-dir or several transcripts each block is preceded by the\n"
        "transcript's name on a line of its own, and the counts of rows 0 and 1\n"
        "add up over the run as they do in one window session. On failure it\n"
        "prints the message to standard error, exits 1 and leaves an existing\n"
        "output file untouched.\n"
        "\n"
        "A transcript named - is read from standard input; --output - writes to\n"
        "standard output, and so does a run on - alone without --output. The\n"
        "rows then go to standard error, as they do with --diff, --report -\n"
        "and whenever the output is not a regular file (/dev/stdout, a pipe) or\n"
        "is the file that standard output goes to.\n"
        "\n"
        "Transcripts named *.stm (NIST segment time marks), *.srt or *.vtt\n"
        "(subtitles) have their words found in their text (Unicode word\n"
        "boundaries) and every one of them looked up in the list; everything\n"
        "else (times, cue numbers, speaker fields, comments, tags, headers) is\n"
        "kept as it is, and so are the byte-order mark, or its absence, and the\n"
        "line breaks. The rows count words. --plain and --nist concern CTM only.\n"
        "\n"
        "When several transcripts are given, one that fails is reported as\n"
        "\"velkaro-cli: FILE: message\", the run goes on with the next, and it\n"
        "ends with the number of transcripts that failed.\n"
        "\n"
        "--sentence-starts also capitalises the first letter of each word where\n"
        "a sentence starts in a CTM transcript (within one file and channel):\n"
        "the first word of each file and channel, and each word after a pause\n"
        "of at least --pause seconds from the previous word's end, or where\n"
        "the --sentence-model says (learned by velkaro-cli learn\n"
        "--sentence-model). The list's own spelling wins for a word it holds,\n"
        "a word already capitalised stays, and a word of the list that it\n"
        "spells in lower case is left alone. A start or duration that is not\n"
        "a number gives no pause there; overlapping or unordered times count\n"
        "as no pause. STM, SRT and WebVTT transcripts are left as they are by\n"
        "these options.\n"
        "\n"
        "velkaro-cli learn ... learns a capital-word list from hand-corrected\n"
        "transcripts: see velkaro-cli learn --help.\n"
        "\n"
        "Exit status: 0 when every transcript was processed (also when nothing\n"
        "changed in it), 1 when the word list or a transcript could not be read,\n"
        "processed or written, 2 for a command line it cannot follow."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption wordsOption({QStringLiteral("w"), QStringLiteral("words")},
                                         QStringLiteral("The capital-word list."), QStringLiteral("WORDFILE"));
    const QCommandLineOption outputOption(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Where to save the processed transcript (- for standard output)."), QStringLiteral("OUTFILE"));
    const QCommandLineOption outputDirOption(
        QStringLiteral("output-dir"),
        QStringLiteral("Save each processed transcript in DIR (which must exist) under its own file name."), QStringLiteral("DIR"));
    const QCommandLineOption plainOption(
        QStringLiteral("plain"),
        QStringLiteral("Write no byte-order mark and end lines with LF instead of CR LF."));
    const QCommandLineOption nistOption(
        QStringLiteral("nist"),
        QStringLiteral("Read CTM as NIST defines it: lines of five fields (no confidence) are words too, ';;' "
                       "comment lines and blank lines are kept as they are and hold no word. Writes as --plain "
                       "does, since NIST's tools refuse a byte-order mark."));
    const QCommandLineOption formatOption(
        QStringLiteral("format"),
        QStringLiteral("Read every transcript as FORMAT (ctm, stm, srt or vtt) whatever its name."),
        QStringLiteral("FORMAT"));
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"), QStringLiteral("Read and process, print the rows, write nothing."));
    const QCommandLineOption diffOption(
        QStringLiteral("diff"),
        QStringLiteral("Print the lines that change as a unified diff (3 lines of context; the lines' text, "
                       "without the byte-order mark and line breaks). Writes nothing unless --output or "
                       "--output-dir is given too."));
    const QCommandLineOption reportOption(
        QStringLiteral("report"),
        QStringLiteral("Write a JSON report to FILE (- for standard output, the rows then going to standard "
                       "error): for each transcript its rows and, for every entry that matched, its hits, whether "
                       "it is risky and why, and each rewritten line's number, old word and new word."),
        QStringLiteral("FILE"));
    const QCommandLineOption skipRiskyOption(
        QStringLiteral("skip-risky"),
        QStringLiteral("Leave risky entries out: single words that the --learned-from transcripts show mostly "
                       "in lower case, or that are ordinary words of the --dictionary which those transcripts "
                       "write in lower case at least twice and with a capital in only one of them (without "
                       "--learned-from: every ordinary word)."));
    const QCommandLineOption learnedFromOption(
        QStringLiteral("learned-from"),
        QStringLiteral("A hand-corrected transcript the list was learned from (see velkaro-cli learn), by which "
                       "risky entries are judged; may be given more than once."),
        QStringLiteral("CORRECTED"));
    const QCommandLineOption dictionaryOption(
        QStringLiteral("dictionary"),
        QStringLiteral("The word list of the language (one word a line) that tells ordinary words; by default "
                       "/usr/share/dict/words when it exists."),
        QStringLiteral("WORDLIST"));
    const QCommandLineOption jobsOption(
        QStringLiteral("jobs"),
        QStringLiteral("Take up to N transcripts at once, one a processor core (default: as many as there are "
                       "cores); the outputs, rows and messages are those of one at a time, in the same order."),
        QStringLiteral("N"));
    const QCommandLineOption noSyncOption(
        QStringLiteral("no-sync"),
        QStringLiteral("Do not wait for each saved file to reach the disk. A killed run still leaves every output "
                       "whole or as it was, but a power cut soon after may lose what was saved; for batch runs "
                       "that can be redone, which it makes faster."));
    const QCommandLineOption sentenceStartsOption(
        QStringLiteral("sentence-starts"),
        QStringLiteral("Capitalise the first word of each sentence of a CTM transcript, where a sentence starts "
                       "after a pause of at least --pause seconds (CTM only; see above)."));
    const QCommandLineOption pauseOption(
        QStringLiteral("pause"),
        QStringLiteral("With --sentence-starts: the pause that starts a sentence, in seconds (default 0.75)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption sentenceModelOption(
        QStringLiteral("sentence-model"),
        QStringLiteral("Decide where sentences start by MODEL (see velkaro-cli learn --sentence-model) instead "
                       "of by the pause; implies --sentence-starts."),
        QStringLiteral("MODEL"));
    // Each option declared above must also stand in this list, or the parser takes it for an
    // unknown option when it is given.
    parser.addOptions({wordsOption, outputOption, outputDirOption, plainOption, nistOption, formatOption,
                       dryRunOption, diffOption, reportOption, skipRiskyOption, learnedFromOption,
                       dictionaryOption, jobsOption, noSyncOption, sentenceStartsOption, pauseOption,
                       sentenceModelOption});
    parser.addPositionalArgument(QStringLiteral("TRANSCRIPT"),
                                 QStringLiteral("The transcript(s) to process (- for standard input)."),
                                 QStringLiteral("TRANSCRIPT..."));

    *exitCode = Success;
    // parse() leaves errors, --help and --version to this code, where process() would end the
    // program with a status of its own. A bad option can so end with the usage status that the
    // help text promises.
    if (!parser.parse(arguments)) {
        *exitCode = usageError(parser, parser.errorText());
        return std::nullopt;
    }
    // showHelp() and showVersion() end the process. They come before the required options are
    // checked, so that --help alone is not answered with a missing --words.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Success);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    Plan plan;
    plan.transcripts = parser.positionalArguments();
    plan.dryRun = parser.isSet(dryRunOption);
    plan.diff = parser.isSet(diffOption);
    // Used as "return refuse(...)": it prints the problem, sets the usage status and hands back
    // the empty result. It is meant for faults of the command line; a file that fails to read is
    // reported differently, as for the sentence model below.
    auto refuse = [&](const QString &problem) {
        *exitCode = usageError(parser, problem);
        return std::nullopt;
    };
    if (!parser.isSet(wordsOption))
        return refuse(QStringLiteral("no capital-word list given (--words)"));
    if (plan.transcripts.isEmpty())
        return refuse(QStringLiteral("no transcript given"));
    // A dry run or a diff has something to show without a destination, so these two lift the
    // demand for --output or --output-dir. A destination given along with them is still checked.
    const bool previewOnly = plan.dryRun || plan.diff;
    if (parser.isSet(outputOption) && parser.isSet(outputDirOption))
        return refuse(QStringLiteral("give either --output or --output-dir"));
    // Standard input alone, and nowhere to write: a filter, writing to
    // standard output.
    const bool filter = plan.transcripts.size() == 1 && isStandardStream(plan.transcripts.first());
    if (!parser.isSet(outputOption) && !parser.isSet(outputDirOption) && !previewOnly && !filter)
        return refuse(QStringLiteral("give either --output or --output-dir"));
    // One file cannot hold several results. This holds in a dry run too, so a command line that is
    // accepted there is not refused for this reason later.
    if (parser.isSet(outputOption) && plan.transcripts.size() > 1)
        return refuse(QStringLiteral("several transcripts need --output-dir"));
    if (std::count_if(plan.transcripts.cbegin(), plan.transcripts.cend(), isStandardStream) > 1)
        return refuse(QStringLiteral("standard input (-) can be read only once"));
    if (parser.isSet(formatOption)) {
        plan.format = formatNamed(parser.value(formatOption));
        // formatNamed gives no value for a name it does not know, and that must be told here: an
        // empty plan.format would otherwise mean "go by the file name", and the user's wish would
        // be lost without a word.
        if (!plan.format)
            return refuse(QStringLiteral("unknown format \"%1\" (ctm, stm, srt or vtt)").arg(parser.value(formatOption)));
    }

    plan.wordList = parser.value(wordsOption);
    if (parser.isSet(outputOption)) {
        plan.outputName = parser.value(outputOption);
        // "--output -" and a lone "-" without --output lead to the same destination; only the
        // first also sets the output name. A preview without a destination passes through none of
        // these branches and keeps the plan's initial value.
        plan.output = isStandardStream(plan.outputName) ? Plan::Output::StandardOutput : Plan::Output::File;
    } else if (parser.isSet(outputDirOption)) {
        plan.outputName = parser.value(outputDirOption);
        plan.output = Plan::Output::Folder;
    } else if (filter && !previewOnly) {
        plan.output = Plan::Output::StandardOutput;
    }
    // Under --output-dir a result takes its transcript's own file name, and "-" has none to give.
    // The check waits until here because it needs the destination settled just above.
    if (plan.writes() && plan.output == Plan::Output::Folder && std::any_of(plan.transcripts.cbegin(), plan.transcripts.cend(), isStandardStream))
        return refuse(QStringLiteral("standard input (-) has no file name to save under in --output-dir"));
    if (plan.writes() && plan.output == Plan::Output::StandardOutput && plan.diff)
        return refuse(QStringLiteral("--diff and --output - cannot share standard output"));
    // Every output is settled before anything is written, so that a run
    // that could not keep every result writes none.
    if (plan.output == Plan::Output::File || plan.output == Plan::Output::Folder) {
        const bool folder = plan.output == Plan::Output::Folder;
        // Just one of the two names is passed, and the flag says which. With "--output-dir out",
        // "a/x.ctm" becomes "x.ctm" in the full name of "out"; with --output, the one transcript
        // takes the name given. The names come back in the order of the transcripts, so one index
        // serves both lists. Clashes are refused in a dry run as well, which makes it a fair
        // rehearsal.
        OutputPlan outputs = planOutputs(plan.wordList, plan.transcripts, folder ? QString() : plan.outputName,
                                         folder ? plan.outputName : QString(), folder);
        if (!outputs.problem.isEmpty())
            return refuse(outputs.problem);
        plan.outputs = std::move(outputs.outputs);
        // A mistyped folder is told once, before any transcript is read,
        // not once a transcript after each was processed.
        if (folder && plan.writes()) {
            const QFileInfo where(plan.outputName);
            const QString given = QStringLiteral("the folder given to --output-dir, \"%1\",").arg(plan.outputName);
            if (!where.exists())
                return refuse(given + QStringLiteral(" does not exist"));
            if (!where.isDir())
                return refuse(given + QStringLiteral(" is not a folder"));
        }
    }

    plan.syncToDisk = !parser.isSet(noSyncOption);
    // The floor of 1 keeps the number usable should Qt not be able to tell the number of cores.
    plan.jobs = std::max(1, QThread::idealThreadCount());
    if (parser.isSet(jobsOption)) {
        bool number = false;
        plan.jobs = parser.value(jobsOption).toInt(&number);
        // toInt() clears the flag for text such as "two" and for numbers too large for an int,
        // while 0 and negative numbers are caught by the comparison. Without this, a run could be
        // left with no worker at all.
        if (!number || plan.jobs < 1)
            return refuse(QStringLiteral("--jobs needs a number of 1 or more"));
    }
    // An option that was not given yields an empty value, so an empty name means "no report" from
    // here on. That is why the check below also asks whether the option was set: "--report" with
    // an empty name is a mistake and not a wish for none.
    plan.report = parser.value(reportOption);
    plan.skipRisky = parser.isSet(skipRiskyOption);
    plan.learnedFrom = parser.values(learnedFromOption);
    plan.dictionary = parser.value(dictionaryOption);
    if (parser.isSet(reportOption) && plan.report.isEmpty())
        return refuse(QStringLiteral("--report needs a file name"));
    // Standard output can carry one result only: the transcript, the diff or the report. The pair
    // of transcript and diff was refused further up, and these two checks cover the pairs with the
    // report.
    if (plan.reportsToStandardOutput()) {
        if (plan.writes() && plan.output == Plan::Output::StandardOutput)
            return refuse(QStringLiteral("--report - and the processed transcript cannot share standard output"));
        if (plan.diff)
            return refuse(QStringLiteral("--diff and --report - cannot share standard output"));
    }
    // The report is written last: it must not take the place of anything
    // the run reads or has written.
    if (!plan.report.isEmpty() && !plan.reportsToStandardOutput()) {
        // Each name is paired with the words that describe it in the message, and the first match
        // in this order is the one told. An empty dictionary name and a transcript named "-" may
        // be put in as they are, since overwrittenInput skips both. The planned outputs are
        // compared as well: a report named like one of them would replace a transcript saved
        // earlier in the run.
        QList<std::pair<QString, QString>> taken{{QStringLiteral("the capital-word list"), plan.wordList},
                                                 {QStringLiteral("the dictionary"), plan.dictionary}};
        for (const QString &transcript : std::as_const(plan.transcripts))
            taken.append({QStringLiteral("the transcript"), transcript});
        for (const QString &corrected : std::as_const(plan.learnedFrom))
            taken.append({QStringLiteral("the corrected transcript"), corrected});
        for (const QString &output : std::as_const(plan.outputs))
            taken.append({QStringLiteral("the output"), output});
        if (const QString input = overwrittenInput(plan.report, taken); !input.isEmpty())
            return refuse(QStringLiteral("the report \"%1\" would overwrite %2").arg(plan.report, input));
    }

    // The pause and the model are two rules for one decision, and only one can be in force.
    // --pause is also refused without --sentence-starts, where it would have no effect, while a
    // model switches sentence starts on by itself.
    if (parser.isSet(pauseOption) && parser.isSet(sentenceModelOption))
        return refuse(QStringLiteral("give either --pause or --sentence-model"));
    if (parser.isSet(pauseOption) && !parser.isSet(sentenceStartsOption))
        return refuse(QStringLiteral("--pause needs --sentence-starts"));
    if (parser.isSet(sentenceModelOption)) {
        try {
            // The model is read while the plan is made, so one that cannot be read stops the run
            // before any transcript is touched. The command line itself was understood, so this
            // ends with the failure status and the plain message, without the help text.
            plan.sentenceStarts = SentenceStarts::fromModelFile(fullName(parser.value(sentenceModelOption)));
        } catch (...) {
            print(stderr, QStringLiteral("velkaro-cli: %1\n").arg(failureText(std::current_exception())));
            *exitCode = Failure;
            return std::nullopt;
        }
    } else if (parser.isSet(sentenceStartsOption)) {
        // This default is also named in the help text of --pause; keep the two alike.
        double seconds = 0.75;
        if (parser.isSet(pauseOption)) {
            bool number = false;
            seconds = parser.value(pauseOption).toDouble(&number);
            if (!number || !(seconds >= 0) || !std::isfinite(seconds))
                return refuse(QStringLiteral("--pause needs a number of seconds, 0 or more"));
        }
        plan.sentenceStarts = SentenceStarts::pauseRule(seconds);
    }

    // --nist brings the writing format of --plain with it, so giving both is the same as --nist
    // alone. Without either, the plan keeps its default format.
    if (parser.isSet(plainOption) || parser.isSet(nistOption))
        plan.ctmFormat = TextFile::Format{false, false};
    // Only --nist changes how lines are read. --plain leaves the reading rules alone and concerns
    // just what is written.
    if (parser.isSet(nistOption))
        plan.ctmRules = CtmTranscript::Rules::Nist;
    return plan;
}
