/*
 * Runs the learn command from its argument list to its exit status. The options are parsed and
 * checked together; then, if a sentence model is asked for, each corrected transcript is paired
 * with the recogniser's CTM of the same base name, and the model is learned and saved before the
 * list is begun. The list part settles where the list and the account of changes go, refuses to
 * overwrite its inputs, reads the starting list and dictionary, counts the transcripts, and saves
 * the result before it tells what changed. Errors thrown while files are read or saved become a
 * message on standard error and a failure status.
 */
#include "Learn.h"

#include "CapitalsLearner.h"
#include "OutputPlan.h"
#include "FileNames.h"
#include "Plan.h"
#include "SentenceLearner.h"
#include "SideFiles.h"
#include "SortedWordList.h"
#include "StandardStreams.h"
#include "TextFile.h"
#include "VelkaroError.h"
#include "WordDictionary.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <new>

namespace {

// The tallies are cast to double because JSON numbers are doubles in Qt; counts stay exact up to 2
// to the power 53. The "from" key is written only for an entry that came from the dictionary, so a
// reader must treat its absence as "from the transcripts or the list".
QJsonObject changeObject(const CapitalsLearner::Change &change)
{
    QJsonObject o;
    o[QStringLiteral("entry")] = change.entry;
    o[QStringLiteral("capitalised")] = double(change.tally.capitalised);
    o[QStringLiteral("lowerCase")] = double(change.tally.lowerCase);
    if (change.fromDictionary)
        o[QStringLiteral("from")] = QStringLiteral("dictionary");
    return o;
}

// Gives one line of three tab-separated columns: an added entry Paris with tallies 5 and 1 reads
// "added", "Paris", "5 capitalised, 1 in lower case", with ", from the dictionary" after it when
// the change came from there. Scripts can split on the tabs, so further details belong in the last
// column.
QString changeLine(const char *what, const CapitalsLearner::Change &change)
{
    return QStringLiteral("%1\t%2\t%3 capitalised, %4 in lower case%5\n")
        .arg(QLatin1StringView(what), change.entry)
        .arg(change.tally.capitalised)
        .arg(change.tally.lowerCase)
        .arg(change.fromDictionary ? QStringLiteral(", from the dictionary") : QString());
}

} // namespace

// The list must start with the program's name, which QCommandLineParser::parse() skips, and its
// first positional argument must be the word "learn", which is taken off below. Options may stand
// before or after the transcripts.
int runLearn(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "velkaro-cli learn: a capital-word list from hand-corrected transcripts.\n"
        "\n"
        "Reads the corrected transcripts (UTF-8 text, one or more sentences a\n"
        "line, or a cased CTM when the name ends in .ctm) and counts, for every\n"
        "word and every run of capitalised words (a name such as \"Bank of\n"
        "America\"), how often it is written with a capital and how often in\n"
        "lower case where capitals are not forced (not the first word of a line\n"
        "or a sentence, not in a line written all in capitals). It keeps each\n"
        "entry of LIST unless the transcripts show it more often in lower case\n"
        "than capitalised, and adds every word and name seen capitalised more\n"
        "often than not, at least twice, in its most frequent spelling. The new\n"
        "list goes to NEWLIST (as the window saves a list); what was added and\n"
        "dropped is printed with its counts. LIST itself is never changed,\n"
        "unless --output names it.\n"
        "\n"
        "With --sentence-model MODEL and --recognised DIR it also learns where\n"
        "sentences start in the recogniser's lower-case CTMs: for each corrected\n"
        "transcript NAME.txt (or NAME.ctm), DIR/NAME.ctm is the recogniser's CTM\n"
        "of the same recording. The corrected words are aligned to the CTM's\n"
        "(case ignored), and at every word aligned to the same word it counts\n"
        "whether a sentence starts there (the corrected word starts a line or\n"
        "follows \".\", \"?\", \"!\" or \"\u2026\") against the pause before it and\n"
        "the words around it. MODEL is a small text file, described in its own\n"
        "comment lines, with the threshold that gains most on these transcripts;\n"
        "it also names the best pause for --pause. Use it with velkaro-cli\n"
        "--sentence-model MODEL. --output may then be left out.\n"
        "\n"
        "Exit status: 0 when the list was written, 1 when a file could not be\n"
        "read or written, 2 for a command line it cannot follow."));
    parser.addHelpOption();
    const QCommandLineOption wordsOption({QStringLiteral("w"), QStringLiteral("words")},
                                         QStringLiteral("The capital-word list to start from."),
                                         QStringLiteral("LIST"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Where to write the new list (- for standard output; what was added and dropped "
                                                         "then goes to standard error)."),
                                          QStringLiteral("NEWLIST"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Print what was added and dropped as JSON."));
    const QCommandLineOption dictionaryOption(
        QStringLiteral("dictionary"),
        QStringLiteral("Add the names of a word list of the language (one word a line; the words it writes "
                       "only with capitals, such as /usr/share/dict/words holds), less those the transcripts "
                       "show mostly in lower case."),
        QStringLiteral("WORDLIST"));
    const QCommandLineOption sentenceModelOption(
        QStringLiteral("sentence-model"),
        QStringLiteral("Also learn where sentences start, from the corrected transcripts and the recogniser's CTMs "
                       "of --recognised, and write the model to MODEL."),
        QStringLiteral("MODEL"));
    const QCommandLineOption recognisedOption(
        QStringLiteral("recognised"),
        QStringLiteral("The folder of the recogniser's CTMs: DIR/NAME.ctm for the corrected NAME.txt or NAME.ctm."),
        QStringLiteral("DIR"));
    // An option object is known to the parser only once it is in this list; one left out would be
    // reported as unknown when a user gives it.
    parser.addOptions({wordsOption, outputOption, jsonOption, dictionaryOption, sentenceModelOption,
                       recognisedOption});
    parser.addPositionalArgument(QStringLiteral("learn"), QStringLiteral("This command."));
    parser.addPositionalArgument(QStringLiteral("CORRECTED"), QStringLiteral("The corrected transcripts."),
                                 QStringLiteral("CORRECTED..."));

    // For command lines that cannot be followed: the problem and the whole help text go to
    // standard error, so standard output stays free for results. It returns the status, so that a
    // check can end the run in one statement.
    auto usage = [&](const QString &problem) {
        print(stderr, QStringLiteral("velkaro-cli learn: %1\n\n%2").arg(problem, parser.helpText()));
        return UsageError;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    // parse() does not act on --help by itself, and showHelp() ends the process. The test stands
    // before the checks of the options, so that "learn --help" works without --output or a
    // transcript.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Success);
    QStringList corrected = parser.positionalArguments();
    corrected.removeFirst(); // "learn"
    const bool sentences = parser.isSet(sentenceModelOption);
    // The run needs at least one result to write: a list, a sentence model, or both.
    if (!parser.isSet(outputOption) && !sentences)
        return usage(QStringLiteral("no new list given (--output)"));
    // Both are set or neither is: a model needs the recogniser's CTMs to learn from, and the CTMs
    // have no use without a model.
    if (sentences != parser.isSet(recognisedOption))
        return usage(QStringLiteral("--sentence-model and --recognised go together"));
    if (corrected.isEmpty())
        return usage(QStringLiteral("no corrected transcript given"));

    // Call this only inside a catch block, since it takes its message from the exception being
    // handled. The name given is put before the message, as the user typed it; an empty one leaves
    // that part out, for errors that do not belong to one transcript.
    auto fail = [](const QString &file) {
        const QString message = failureText(std::current_exception());
        print(stderr, file.isEmpty() ? QStringLiteral("velkaro-cli: %1\n").arg(message)
                                     : QStringLiteral("velkaro-cli: %1: %2\n").arg(file, message));
        return Failure;
    };

    if (sentences) {
        SentenceLearner sentenceLearner;
        const QString folder = parser.value(recognisedOption);
        for (const QString &file : std::as_const(corrected)) {
            // Only the last ending and the folder of the corrected name are dropped:
            // "fixed/a.b.txt" with the folder "rec" is paired with "rec/a.b.ctm". Corrected files
            // of one base name in different folders are therefore paired with the same CTM.
            const QString recognised = folder + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".ctm");
            try {
                sentenceLearner.addFiles(fullName(file), fullName(recognised));
            } catch (...) {
                // The first pair that fails ends the command, before any model is saved. The
                // message names the corrected transcript, even when it was its CTM that could not
                // be read.
                return fail(file);
            }
        }
        const SentenceModel model = sentenceLearner.learn();
        try {
            model.save(fullName(parser.value(sentenceModelOption)));
        } catch (...) {
            return fail(QString());
        }
        const SentenceLearner::Summary seen = sentenceLearner.summary();
        print(stdout, QStringLiteral("sentence starts: %1 recognised words, %2 aligned to the same word (the first "
                                     "of each file and channel aside), %3 of them sentence starts; the model gains %4 on them (the pause rule alone, "
                                     "--pause %5: %6)\n")
                          .arg(seen.recognisedWords)
                          .arg(seen.examples)
                          .arg(seen.starts)
                          .arg(seen.gainOnTraining)
                          .arg(model.pauseThreshold)
                          .arg(seen.pauseGainOnTraining));
        // Without --output the model was the whole task. The starting list and the dictionary are
        // not read in that case, and the corrected transcripts are not counted for capitals.
        if (!parser.isSet(outputOption)) {
            std::fflush(stdout);
            return Success;
        }
    }
    // "-" is standard output, as it is for velkaro-cli --output; what was
    // learned is then told on standard error.
    const bool toStandardOutput = isStandardStream(parser.value(outputOption));
    const QString newList = toStandardOutput ? QStringLiteral("/dev/stdout") : fullName(parser.value(outputOption));
    // The list and the account of what changed must not mix on one stream, so the account moves to
    // standard error when the list takes standard output. The printing at the end goes through
    // this pointer.
    std::FILE *told = toStandardOutput ? stderr : stdout;
    if (!toStandardOutput) {
        // Options that were not given have an empty value here, and overwrittenInput passes over
        // empty names, so neither needs a test of its own. The starting list is among the inputs,
        // so naming it as the output is refused too.
        QList<std::pair<QString, QString>> inputs{{QStringLiteral("the list"), parser.value(wordsOption)},
                                                  {QStringLiteral("the dictionary"), parser.value(dictionaryOption)}};
        for (const QString &file : std::as_const(corrected))
            inputs.append({QStringLiteral("the corrected transcript"), file});
        if (const QString input = overwrittenInput(newList, inputs); !input.isEmpty())
            return usage(QStringLiteral("the new list \"%1\" would overwrite %2").arg(parser.value(outputOption), input));
    } else {
        noteStandardOutputWritten();
    }
    // The inputs are handed over before the new list is saved below. An input added to this
    // command needs a call here as well as an entry in the overwrite check above. For an option
    // not given, fullName returns the empty name unchanged.
    for (const QString &file : std::as_const(corrected))
        SideFiles::protect(fullName(file));
    SideFiles::protect(fullName(parser.value(wordsOption)));
    SideFiles::protect(fullName(parser.value(dictionaryOption)));

    // Stays empty without --words, and the learner then starts from nothing: no entry can be kept
    // or dropped, only added.
    QStringList existing;
    if (parser.isSet(wordsOption)) {
        try {
            // Read as the window reads a list: the first spelling of each word.
            SortedWordList list;
            list.assign(TextFile::read(fullName(parser.value(wordsOption))));
            existing = list.entries();
            // Empty entries are taken out so that the learner is not handed them as words to
            // judge.
            existing.removeAll(QString());
        } catch (...) {
            return fail(QString());
        }
    }
    // The learner gets a pointer to this only when --dictionary was given, and null otherwise, so
    // "no dictionary" stays distinct from a dictionary that holds no names.
    WordDictionary dictionary;
    if (parser.isSet(dictionaryOption)) {
        try {
            dictionary = WordDictionary::read(fullName(parser.value(dictionaryOption)));
        } catch (...) {
            return fail(QString());
        }
    }

    CapitalsLearner learner;
    for (const QString &file : std::as_const(corrected)) {
        try {
            // The counts of the transcripts add up in one learner, so an entry is judged over the
            // whole set and not file by file. One file that fails ends the command with no list
            // written, since a list from part of the counts would differ.
            learner.addFile(fullName(file));
        } catch (const std::bad_alloc &) {
            print(stderr, QStringLiteral("velkaro-cli: Not enough memory to read \"%1\".\n")
                              .arg(FileNames::absoluteName(fullName(file))));
            return Failure;
        } catch (...) {
            return fail(file);
        }
    }
    CapitalsLearner::Outcome outcome;
    try {
        // The 2 goes with the "at least twice" of the help text; change the two together. Learning
        // and saving share one try block, and nothing is told about the changes until the save has
        // succeeded.
        outcome = learner.learn(existing, 2, parser.isSet(dictionaryOption) ? &dictionary : nullptr);
        SortedWordList list;
        list.assign(outcome.entries);
        list.save(newList);
    } catch (const std::bad_alloc &) {
        print(stderr, QStringLiteral("velkaro-cli: Not enough memory to learn the new list\n"));
        return Failure;
    } catch (...) {
        return fail(QString());
    }

    if (parser.isSet(jsonOption)) {
        QJsonArray added;
        QJsonArray dropped;
        for (const CapitalsLearner::Change &c : outcome.added)
            added.append(changeObject(c));
        for (const CapitalsLearner::Change &c : outcome.dropped)
            dropped.append(changeObject(c));
        QJsonObject all;
        all[QStringLiteral("added")] = added;
        all[QStringLiteral("dropped")] = dropped;
        // Kept entries are given as a number only, while the added and dropped ones are listed
        // with their counts.
        all[QStringLiteral("kept")] = double(outcome.kept.size());
        printBytes(told, QJsonDocument(all).toJson());
    } else {
        for (const CapitalsLearner::Change &c : outcome.added)
            print(told, changeLine("added", c));
        for (const CapitalsLearner::Change &c : outcome.dropped)
            print(told, changeLine("dropped", c));
        print(told, QStringLiteral("%1 kept, %2 added, %3 dropped\n")
                          .arg(outcome.kept.size())
                          .arg(outcome.added.size())
                          .arg(outcome.dropped.size()));
    }
    flush(told);
    return Success;
}
