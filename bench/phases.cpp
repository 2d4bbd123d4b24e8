// Times the phases of the main job in process, one after the other, as a
// user runs them: read the capital-word list, open a transcript, process
// (select the unique words, replace), save.
//
//   velkaro-phases WORDFILE TRANSCRIPT OUTFILE [REPEATS]
//
// Each repeat runs on a fresh session; the table shows each phase's
// median and its share of the whole.

#include "Median.h"
#include "Session.h"
#include "VelkaroError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <sys/resource.h>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: velkaro-phases WORDFILE TRANSCRIPT OUTFILE [REPEATS]\n");
        return 2;
    }
    const QString wordFile = QFileInfo(args.at(1)).absoluteFilePath();
    const QString transcript = QFileInfo(args.at(2)).absoluteFilePath();
    const QString output = QFileInfo(args.at(3)).absoluteFilePath();
    const int repeats = args.size() > 4 ? std::max(1, args.at(4).toInt()) : 5;

    const char *names[] = {"read list", "open", "select unique words", "replace words", "save"};
    constexpr int phaseCount = 5;
    std::vector<double> times[phaseCount];
    std::vector<double> faults[phaseCount];
    for (int r = 0; r < repeats; ++r) {
        Session session;
        const std::function<void()> steps[phaseCount] = {
            [&] { session.readWordList(wordFile); },
            [&] { session.openTranscript(transcript); },
            [&] { session.selectUniqueWords(); },
            [&] {
                if (const std::exception_ptr failure = session.replaceWords().failure)
                    std::rethrow_exception(failure);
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

    double total = 0;
    for (const auto &t : times)
        total += median(t);
    std::printf("%-22s %10s %7s %13s   (medians of %d, in process)\n", "phase", "ms", "share", "page faults",
                repeats);
    for (int p = 0; p < phaseCount; ++p) {
        const double m = median(times[p]);
        std::printf("%-22s %10.1f %6.1f%% %13.0f\n", names[p], m, 100 * m / total, median(faults[p]));
    }
    std::printf("%-22s %10.1f\n", "total", total);
    return 0;
}
