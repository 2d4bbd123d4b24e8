// velkaro-cli: the window's main job for batch use. It reads a capital-word
// list, then opens, processes and saves each transcript, running the same
// operations in the same order as a user does in the window.

#include "ConsoleDisplay.h"
#include "FileNames.h"
#include "VelkaroLogic.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

int usageError(const QCommandLineParser &parser, const QString &problem)
{
    std::fprintf(stderr, "velkaro-cli: %s\n\n%s", problem.toLocal8Bit().constData(),
                 parser.helpText().toLocal8Bit().constData());
    return UsageError;
}

void printRows(const ConsoleDisplay &display)
{
    for (int row = 0; row <= 4; ++row) {
        std::printf("%s\t%s\n", display.gridCell(0, row).toUtf8().constData(),
                    display.gridCell(1, row).toUtf8().constData());
    }
    std::fflush(stdout);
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

    if (!parser.parse(QCoreApplication::arguments()))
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

    // File dialogs hand over full names; so do we.
    auto fullName = [](const QString &name) { return QFileInfo(name).absoluteFilePath(); };

    ConsoleDisplay display;
    VelkaroLogic logic(display);
    if (parser.isSet(plainOption))
        logic.setTranscriptFormat(TextFile::Format{false, false});

    if (!logic.runHandler([&] { logic.FormCreate(); }))
        return Failure;
    display.setOpenAnswer(fullName(parser.value(wordsOption)));
    if (!logic.runHandler([&] { logic.btWoordfileClick(); }))
        return Failure;

    const bool severalFiles = parser.isSet(outputDirOption);
    for (const QString &transcript : transcripts) {
        display.setOpenAnswer(fullName(transcript));
        const QString output = severalFiles
            ? QDir(parser.value(outputDirOption)).absoluteFilePath(FileNames::extractFileName(fullName(transcript)))
            : fullName(parser.value(outputOption));
        display.setSaveAnswer(output);

        if (!logic.runHandler([&] { logic.miOpenCTMClick(); }))
            return Failure;
        if (!display.isEnabled(MenuItem::miProcess)) {
            display.showFailure(QStringLiteral("Process is not available: the transcript or the capital-word file is missing."));
            return Failure;
        }
        if (!logic.runHandler([&] { logic.miProcessClick(); }))
            return Failure;
        if (!logic.runHandler([&] { logic.miSaveClick(); }))
            return Failure;

        if (severalFiles)
            std::printf("%s\n", transcript.toLocal8Bit().constData());
        printRows(display);
    }
    return Success;
}
