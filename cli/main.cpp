// velkaro-cli: the window's main job for batch use. It reads a capital-word
// list, then opens, processes and saves each transcript, with the same verbs
// and in the same order as a user of the window. What to do comes from the
// command line (Plan); each transcript is one Job.

#include "AtomicFile.h"
#include "FileNames.h"
#include "Job.h"
#include "Learn.h"
#include "OutputPlan.h"
#include "Plan.h"
#include "Report.h"
#include "RiskCheck.h"
#include "Session.h"
#include "SideFiles.h"
#include "StandardStreams.h"
#include "VelkaroError.h"
#include "WordDictionary.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Keeps memory that is freed for the next file instead of giving it back
// to the system at once. Each transcript's pass makes and frees the same
// few buffers of some dozens of kilobytes to a megabyte, often in another
// thread than the one that made them; with glibc's own limits (128 KiB,
// raised only as large blocks come and go) a run over a thousand small
// files faulted those pages in again file after file: 10,000 to 30,000
// page faults against 1,300, and a sixth of its wall time (1,000 files of
// 2,000 lines, --jobs 2). What is kept is reused: a 1,000,000-line file
// peaks 1 MiB higher, and 4,000,000 lines no higher than that.
void keepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// The passes of transcripts yet to be taken in, run by worker threads that
// keep at most a few transcripts ahead of the one being taken in.
class PreparedPasses
{
public:
    PreparedPasses(const Job &job, const QStringList &transcripts, int workers)
        : m_job(job)
        , m_transcripts(transcripts)
        , m_slots(size_t(transcripts.size()))
        , m_limit(2 * workers)
    {
        if (workers < 2)
            return;
        // A thread the system will not start (a limit on threads or on
        // memory) leaves the work to those that did start, or to the main
        // thread alone.
        for (int w = 0; w < workers; ++w) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                break;
            }
        }
    }

    ~PreparedPasses()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }

    // Transcript i's pass, once a worker has run it (or nothing, with no
    // workers or for a transcript that takes none).
    Job::Prepared take(qsizetype i)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_taken = i;
        m_changed.notify_all();
        if (m_threads.empty())
            return {};
        m_changed.wait(lock, [&] { return m_slots[size_t(i)].done; });
        return std::move(m_slots[size_t(i)].prepared);
    }

private:
    struct Slot
    {
        Job::Prepared prepared;
        bool done = false;
    };

    void work()
    {
        for (;;) {
            qsizetype i = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopping || (m_next < m_transcripts.size() && m_next < m_taken + m_limit); });
                if (m_stopping || m_next >= m_transcripts.size())
                    return;
                i = m_next++;
            }
            Job::Prepared prepared;
            m_job.prepare(i, &prepared);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_slots[size_t(i)].prepared = std::move(prepared);
                m_slots[size_t(i)].done = true;
            }
            m_changed.notify_all();
        }
    }

    const Job &m_job;
    const QStringList &m_transcripts;
    std::vector<Slot> m_slots;
    const qsizetype m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_next = 0;
    qsizetype m_taken = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// As many worker threads as are of use: no more than transcripts, nor than
// a few per processor core, whatever --jobs asks for.
int workersFor(int jobs, qsizetype transcripts)
{
    const int cap = 4 * std::max(1, QThread::idealThreadCount());
    return int(std::min<qsizetype>({qsizetype(jobs), transcripts, qsizetype(cap)}));
}

// A transcript's failure as the user sees it: by the name given ("-", not
// the /dev/stdin it is read through), and running out of memory said in
// words.
QString transcriptFailure(std::exception_ptr error, const QString &transcript)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Not enough memory to process \"%1\".").arg(FileNames::absoluteName(fullName(transcript)));
    } catch (...) {
    }
    QString message = failureText(error);
    if (isStandardStream(transcript))
        message.replace(QStringLiteral("\"/dev/stdin\""), QStringLiteral("\"-\" (standard input)"));
    return message;
}

} // namespace

int main(int argc, char *argv[])
{
    guardStandardStreams();
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velkaro-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKARO_VERSION));

    // The arguments by their bytes: a file name need not be UTF-8.
    const QStringList arguments = FileNames::arguments(argc, argv);
    if (arguments.value(1) == u"learn")
        return runLearn(arguments);

    int exitCode = Success;
    const std::optional<Plan> plan = makePlan(arguments, &exitCode);
    if (!plan)
        return exitCode;
    AtomicFile::setSyncToDisk(plan->syncToDisk);
    // The clean-up of what killed saves left never takes what this run reads.
    for (const QString &input : plan->transcripts + plan->learnedFrom + QStringList{plan->wordList, plan->dictionary})
        SideFiles::protect(fullName(input));
    if (plan->writes() && (plan->output == Plan::Output::StandardOutput
                           || AtomicFile::streamDescriptor(fullName(plan->outputName)) == STDOUT_FILENO))
        noteStandardOutputWritten();

    Session session;
    try {
        session.readWordList(fullName(plan->wordList));
    } catch (...) {
        // A failure is printed as the window would show it.
        print(stderr, QStringLiteral("velkaro-cli: %1\n").arg(failureText(std::current_exception())));
        return Failure;
    }

    // Risky entries are judged when they are to be left out or reported.
    RiskCheck risk;
    if (plan->skipRisky || !plan->report.isEmpty()) {
        try {
            const QString dictionary = plan->dictionary.isEmpty() ? WordDictionary::systemFileName() : plan->dictionary;
            if (!dictionary.isEmpty())
                risk.useDictionary(WordDictionary::read(fullName(dictionary)));
            for (const QString &corrected : plan->learnedFrom)
                risk.learnFrom(fullName(corrected));
        } catch (...) {
            print(stderr, QStringLiteral("velkaro-cli: %1\n").arg(failureText(std::current_exception())));
            return Failure;
        }
    }
    Report report(risk);
    if (plan->skipRisky)
        report.setLeftOut(session.leaveOut([&](QStringView entry) { return !risk.reasons(entry).isEmpty(); }));

    // With several transcripts a failing one names itself and the run goes
    // on; the count of failures comes last.
    const bool several = plan->transcripts.size() > 1;
    Job job(*plan, session, plan->report.isEmpty() ? nullptr : &report);
    // Worker threads run the transcripts' passes ahead, a few at a time;
    // each is taken in, printed or reported here, in order, as one job would.
    PreparedPasses passes(job, plan->transcripts, several ? workersFor(plan->jobs, plan->transcripts.size()) : 1);
    qsizetype failed = 0;
    for (qsizetype i = 0; i < plan->transcripts.size(); ++i) {
        const QString &transcript = plan->transcripts.at(i);
        Job::Prepared prepared = passes.take(i);
        try {
            if (isStandardStream(transcript) && standardInputClosed())
                throw VelkaroError::cannotOpen(QStringLiteral("/dev/stdin"), qt_error_string(EBADF));
            job.run(i, several || plan->output == Plan::Output::Folder, &prepared);
        } catch (...) {
            const QString message = shownName(transcriptFailure(std::current_exception(), transcript));
            if (!several) {
                print(stderr, QStringLiteral("velkaro-cli: %1\n").arg(message));
                return Failure;
            }
            print(stderr, QStringLiteral("velkaro-cli: %1: %2\n").arg(shownName(transcript), message));
            ++failed;
        }
    }
    if (!plan->report.isEmpty()) {
        try {
            // The writer takes standard output by this name, as it does a
            // transcript's output.
            report.write(plan->reportsToStandardOutput() ? QStringLiteral("/dev/stdout") : fullName(plan->report));
        } catch (...) {
            print(stderr, QStringLiteral("velkaro-cli: %1\n").arg(failureText(std::current_exception())));
            return Failure;
        }
    }
    if (failed > 0) {
        print(stderr, QStringLiteral("velkaro-cli: %1 of %2 transcripts failed\n").arg(failed).arg(plan->transcripts.size()));
        return Failure;
    }
    return Success;
}
