// velkaro-cli: the window's main job for batch use. It reads a capital-word
// list, then opens, processes and saves each transcript, with the same verbs
// and in the same order as a user of the window.

#include "FileNames.h"
#include "OutputPlan.h"
#include "Session.h"
#include "VelkaroError.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

void print(std::FILE *stream, const QString &text)
{
    // File names in messages come out as the bytes they were given as.
    const QByteArray bytes = FileNames::encodeName(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

int usageError(const QCommandLineParser &parser, const QString &problem)
{
    print(stderr, QStringLiteral("velkaro-cli: %1\n\n%2").arg(problem, parser.helpText()));
    return UsageError;
}

// Runs one step; a failure is printed as the window would show it.
template<typename Step>
bool succeeds(Step step)
{
    try {
        step();
        return true;
    } catch (...) {
        print(stderr, QStringLiteral("velkaro-cli: %1\n").arg(failureText(std::current_exception())));
        return false;
    }
}

// Rows 0 to 4 of the statistics, as the window's grid shows them.
void printRows(std::FILE *stream, const qsizetype (&counts)[Statistics::rowCount])
{
    if (!stream)
        return;
    for (int row = 0; row < Statistics::rowCount; ++row)
        print(stream, QStringLiteral("%1\t%2\n").arg(counts[row]).arg(Statistics::description(row)));
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velkaro-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKARO_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the capital-word list's spelling into CTM transcripts.\n"
        "\n"
        "Reads the capital-word list, then opens, processes and saves each\n"
        "transcript as the Velkaro window does. For each transcript it prints\n"
        "rows 0 to 4 of the statistics (number, tab, description); with\n"
        "--output-dir each block is preceded by the transcript's name on a line\n"
        "of its own, and the counts of rows 0 and 1 add up over the run as they\n"
        "do in one window session. On failure it prints the message to standard\n"
        "error, exits 1 and leaves an existing output file untouched."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption wordsOption({QStringLiteral("w"), QStringLiteral("words")},
                                         QStringLiteral("The capital-word list."), QStringLiteral("WORDFILE"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Where to save the processed transcript."),
                                          QStringLiteral("OUTFILE"));
    const QCommandLineOption outputDirOption(
        QStringLiteral("output-dir"),
        QStringLiteral("Save each processed transcript in DIR under its own file name."), QStringLiteral("DIR"));
    const QCommandLineOption plainOption(
        QStringLiteral("plain"),
        QStringLiteral("Write no byte-order mark and end lines with LF instead of CR LF."));
    parser.addOptions({wordsOption, outputOption, outputDirOption, plainOption});
    parser.addPositionalArgument(QStringLiteral("TRANSCRIPT"), QStringLiteral("The CTM transcript(s) to process."),
                                 QStringLiteral("TRANSCRIPT..."));

    // The arguments by their bytes: a file name need not be UTF-8.
    if (!parser.parse(FileNames::arguments(argc, argv)))
        return usageError(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Success);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const QStringList transcripts = parser.positionalArguments();
    if (!parser.isSet(wordsOption))
        return usageError(parser, QStringLiteral("no capital-word list given (--words)"));
    if (transcripts.isEmpty())
        return usageError(parser, QStringLiteral("no transcript given"));
    if (parser.isSet(outputOption) == parser.isSet(outputDirOption))
        return usageError(parser, QStringLiteral("give either --output or --output-dir"));
    if (parser.isSet(outputOption) && transcripts.size() > 1)
        return usageError(parser, QStringLiteral("several transcripts need --output-dir"));

    const TextFile::Format format = parser.isSet(plainOption) ? TextFile::Format{false, false} : TextFile::Format{};
    const bool severalFiles = parser.isSet(outputDirOption);
    const OutputPlan plan = planOutputs(parser.value(wordsOption), transcripts, parser.value(outputOption),
                                        parser.value(outputDirOption), severalFiles);
    if (!plan.problem.isEmpty())
        return usageError(parser, plan.problem);

    Session session;
    if (!succeeds([&] { session.readWordList(fullName(parser.value(wordsOption))); }))
        return Failure;

    for (qsizetype i = 0; i < transcripts.size(); ++i) {
        const QString &transcript = transcripts[i];
        const QString &output = plan.outputs[i];
        qsizetype counts[Statistics::rowCount] = {};
        const bool done = succeeds([&] {
            session.openTranscript(fullName(transcript));
            counts[0] = session.deWoordenCount();
            counts[1] = session.deWoordenU().count();
            counts[2] = session.deHoofd().count();
            counts[3] = session.selectUniqueWords().size();
            const Session::Replacements replaced = session.replaceWords();
            if (replaced.failure)
                std::rethrow_exception(replaced.failure);
            counts[4] = qsizetype(replaced.entries.size());
            session.saveTranscript(output, format);
        });
        if (!done)
            return Failure;

        if (severalFiles)
            print(stdout, transcript + u'\n');
        printRows(statisticsStream(output), counts);
    }
    return Success;
}
