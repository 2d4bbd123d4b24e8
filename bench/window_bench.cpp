// Times the real main window, offscreen: reading the capital-word list (with
// the list box filled), open plus process of a transcript (memos and grid
// filled; also each on its own), bringing the page of the replacements memo
// to the front, and refilling the list box after adding a word. Each timing
// ends once the window has handled its pending events, painting included;
// each is given in wall-clock time and in the process's CPU time, which
// other work on a shared machine disturbs less. It also
// prints the process's peak resident memory after the first open + process,
// Qt and the list included, to set against the transcript's size.
//
//   velkaro-window-bench WORDFILE TRANSCRIPT [REPEATS]

#include "IDialogRunner.h"
#include "mainVelkaro.h"
#include "Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// The high-water mark of this process's own memory: VmHWM rather than
// getrusage's ru_maxrss, which keeps the peak of the program that started
// us when it forked (a large Python script would count).
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024 / 1e6; // kibibytes
    }
    return 0;
}

// User plus system time of the whole process, every thread's.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class AnsweringDialogs : public IDialogRunner
{
public:
    QString answer;
    QStringList failures;

    bool runFileDialog(QFileDialog &, QString *path) override
    {
        *path = answer;
        return true;
    }
    bool runFilesDialog(QFileDialog &, QStringList *) override { return false; }
    bool runDialog(QDialog &) override { return false; }
    void runMessageBox(QMessageBox &box) override { failures.append(box.text()); }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and may create its settings: never the user's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: velkaro-window-bench WORDFILE TRANSCRIPT [REPEATS]\n");
        return 2;
    }
    const QString wordFile = QFileInfo(args.at(1)).absoluteFilePath();
    const QString transcript = QFileInfo(args.at(2)).absoluteFilePath();
    const int repeats = args.size() > 3 ? std::max(1, args.at(3).toInt()) : 3;

    const char *names[] = {"read list, list box filled", "open, rows 0 and 1", "process, memos and rows 3 and 4",
                           "replacements memo shown", "add a word, list box refilled"};
    constexpr int stepCount = 5;
    constexpr int openStep = 1;
    constexpr int processStep = 2;
    std::vector<double> times[stepCount];
    std::vector<double> cpuTimes[stepCount];
    qsizetype listBoxRows = 0;
    double rssBeforeOpen = 0;
    double rssAfterOpen = 0;
    double rssAfterOpenOnly = 0;
    for (int r = 0; r < repeats; ++r) {
        AnsweringDialogs dialogs;
        TformVelkaro window(&dialogs);
        window.show();
        QApplication::processEvents();
        const std::function<void()> steps[stepCount] = {
            [&] {
                dialogs.answer = wordFile;
                window.btWoordfileClick();
            },
            [&] {
                dialogs.answer = transcript;
                window.miOpenCTMClick();
            },
            [&] { window.miProcessClick(); },
            [&] { window.setActivePage(Page::TabItem3); },
            [&] {
                window.setEditText(Edit::edZoek, QStringLiteral("Velkarobenchmarkwoord%1").arg(r));
                window.btAddWoordClick();
            },
        };
        for (int s = 0; s < stepCount; ++s) {
            QElapsedTimer timer;
            const double cpuBefore = cpuMs();
            timer.start();
            steps[s]();
            QApplication::processEvents();
            times[s].push_back(timer.nsecsElapsed() / 1e6);
            cpuTimes[s].push_back(cpuMs() - cpuBefore);
            // Later rounds reuse freed memory; the first open is the one a user sees.
            if (r == 0 && s == 0)
                rssBeforeOpen = peakRssMb();
            if (r == 0 && s == openStep)
                rssAfterOpenOnly = peakRssMb();
            if (r == 0 && s == processStep)
                rssAfterOpen = peakRssMb();
        }
        if (!dialogs.failures.isEmpty()) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(dialogs.failures.join(u'\n')));
            return 1;
        }
        listBoxRows = window.logic().session().deHoofd().count();
    }
    std::printf("%-40s %10s   (medians of %d, offscreen, %lld list box rows)\n", "window step", "ms", repeats,
                static_cast<long long>(listBoxRows));
    auto table = [&](const char *prefix, const std::vector<double>(&of)[stepCount]) {
        std::vector<double> openAndProcess;
        for (int r = 0; r < repeats; ++r)
            openAndProcess.push_back(of[openStep][size_t(r)] + of[processStep][size_t(r)]);
        std::printf("%s%-40s %10.1f\n", prefix, "open + process, memos and grid filled", median(openAndProcess));
        for (int s = 0; s < stepCount; ++s)
            std::printf("%s%-40s %10.1f\n", prefix, names[s], median(of[s]));
    };
    table("", times);
    std::printf("the same steps in CPU time (user + system, ms):\n");
    table("cpu: ", cpuTimes);
    std::printf("peak RSS after the first open + process: %.1f MB (%.1f MB with the list read, before the open)\n",
                rssAfterOpen, rssBeforeOpen);
    std::printf("peak RSS after the first open alone: %.1f MB\n", rssAfterOpenOnly);
    // The memo page shown and every later round included.
    std::printf("peak RSS of the whole run: %.1f MB\n", peakRssMb());
    return 0;
}
