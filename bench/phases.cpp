// Times the phases of the main job in process, one after the other, as a
// user runs them: read the capital-word list, open a transcript, process
// (select the unique words, replace), save. Then velkaro-cli's path over the
// same files: a fresh session reads the list (not timed) and
// Session::process takes the transcript to the output in one go, streamed
// as velkaro-cli streams it. Given a sentence-start model, also the time to
// read it and the same path with capitals at sentence starts (as
// velkaro-cli --sentence-model).
//
//   velkaro-phases WORDFILE TRANSCRIPT OUTFILE [REPEATS [MODEL]]
//
// Each repeat runs on fresh sessions; the table shows each phase's median
// and its share of the window's whole.

#include "Median.h"
#include "Session.h"
#include "SentenceStarts.h"
#include "VelkaroError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <sys/resource.h>
#include <ctime>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// CPU seconds of the process so far, in ms: the sentence model's cost is
// compared in CPU, as a durable save's wait for the disk would drown it.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: velkaro-phases WORDFILE TRANSCRIPT OUTFILE [REPEATS [MODEL]]\n");
        return 2;
    }
    const QString wordFile = QFileInfo(args.at(1)).absoluteFilePath();
    const QString transcript = QFileInfo(args.at(2)).absoluteFilePath();
    const QString output = QFileInfo(args.at(3)).absoluteFilePath();
    const int repeats = args.size() > 4 ? std::max(1, args.at(4).toInt()) : 5;
    const QString modelFile = args.size() > 5 ? QFileInfo(args.at(5)).absoluteFilePath() : QString();

    const char *names[] = {"read list", "open", "select unique words", "replace words", "save"};
    constexpr int phaseCount = 5;
    std::vector<double> times[phaseCount];
    std::vector<double> faults[phaseCount];
    const char *cliName = "process file (velkaro-cli's path)";
    // As velkaro-cli takes a transcript named on its command line with -o.
    const Session::CtmFile cliFile{transcript, output, TextFile::Format{}};
    const bool streamed = Session::streams(cliFile);
    std::vector<double> cliTimes;
    std::vector<double> cliFaults;
    std::vector<double> modelReadTimes;
    std::vector<double> modelTimes;
    std::vector<double> plainCpu;
    qsizetype windowReplaced = 0;
    qsizetype cliReplaced = 0;
    for (int r = 0; r < repeats; ++r) {
        {
            Session session;
            const std::function<void()> steps[phaseCount] = {
                [&] { session.readWordList(wordFile); },
                [&] { session.openTranscript(transcript); },
                [&] { session.selectUniqueWords(); },
                [&] {
                    const Changes replaced = session.replaceWords();
                    if (replaced.failure)
                        std::rethrow_exception(replaced.failure);
                    windowReplaced = replaced.byTheList();
                },
                [&] { session.saveTranscript(output); },
            };
            for (int p = 0; p < phaseCount; ++p) {
                const long faultsBefore = minorFaults();
                QElapsedTimer timer;
                timer.start();
                try {
                    steps[p]();
                } catch (...) {
                    std::fprintf(stderr, "%s failed: %s\n", names[p],
                                 qPrintable(failureText(std::current_exception())));
                    return 1;
                }
                times[p].push_back(timer.nsecsElapsed() / 1e6);
                faults[p].push_back(double(minorFaults() - faultsBefore));
            }
        }

        // A session of its own, as velkaro-cli's is, the window's gone.
        Session cliSession;
        try {
            cliSession.readWordList(wordFile);
            // With a model, it runs before the plain path on every other
            // repeat, so that neither always finds the caches as the other
            // left them.
            const auto withModel = [&] {
                double cpu = cpuMs();
                const SentenceStarts model = SentenceStarts::fromModelFile(modelFile);
                modelReadTimes.push_back(cpuMs() - cpu);
                Session::CtmFile file = cliFile;
                file.sentenceStarts = &model;
                cpu = cpuMs();
                cliSession.process(file);
                modelTimes.push_back(cpuMs() - cpu);
            };
            if (!modelFile.isEmpty() && r % 2)
                withModel();
            const long faultsBefore = minorFaults();
            const double cpu = cpuMs();
            QElapsedTimer timer;
            timer.start();
            cliReplaced = cliSession.process(cliFile).rows[4];
            cliTimes.push_back(timer.nsecsElapsed() / 1e6);
            plainCpu.push_back(cpuMs() - cpu);
            cliFaults.push_back(double(minorFaults() - faultsBefore));
            if (!modelFile.isEmpty() && r % 2 == 0)
                withModel();
        } catch (...) {
            std::fprintf(stderr, "%s failed: %s\n", cliName, qPrintable(failureText(std::current_exception())));
            return 1;
        }
    }

    double total = 0;
    for (const auto &t : times)
        total += median(t);
    std::printf("%-33s %10s %7s %13s   (medians of %d, in process)\n", "phase", "ms", "share", "page faults",
                repeats);
    for (int p = 0; p < phaseCount; ++p) {
        const double m = median(times[p]);
        std::printf("%-33s %10.1f %6.1f%% %13.0f\n", names[p], m, 100 * m / total, median(faults[p]));
    }
    std::printf("%-33s %10.1f\n", "total", total);
    const double cli = median(cliTimes);
    // Not a share of the window's whole: it stands for the four phases
    // after "read list", whose sum the note gives.
    std::printf("%-33s %10.1f %7s %13.0f\n", cliName, cli, "-", median(cliFaults));
    std::printf("(velkaro-cli's path: a fresh session with the list read, Session::process %s the transcript to the\n"
                " output; it does what open, select unique words, replace words and save do, %.1f ms above)\n",
                streamed ? "streaming" : "holding", total - median(times[0]));
    if (!modelFile.isEmpty()) {
        // CPU, not wall time: the save's wait for the disk is no one's work.
        const double read = median(modelReadTimes);
        const double withModel = median(modelTimes);
        const double plain = median(plainCpu);
        std::printf("%-33s %10.1f   (CPU ms)\n", "process file, CPU", plain);
        std::printf("%-33s %10.1f   (CPU ms)\n", "read sentence model, CPU", read);
        std::printf("%-33s %10.1f   (CPU ms; %.3f x without it, the model's reading included)\n",
                    "process file, sentence model, CPU", withModel, (read + withModel) / plain);
    }
    // Both paths follow the same rules: they must rewrite the same lines.
    if (cliReplaced != windowReplaced) {
        std::fprintf(stderr, "the paths disagree: the window's replaced %lld lines, velkaro-cli's %lld\n",
                     static_cast<long long>(windowReplaced), static_cast<long long>(cliReplaced));
        return 1;
    }
    return 0;
}
