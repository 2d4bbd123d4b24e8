// velkaro-cli: the window's main job for batch use. It reads a capital-word
// list, then opens, processes and saves each transcript, with the same verbs
// and in the same order as a user of the window. What to do comes from the
// command line (Plan); each transcript is one Job.

#include "FileNames.h"
#include "Job.h"
#include "Learn.h"
#include "OutputPlan.h"
#include "Plan.h"
#include "Report.h"
#include "RiskCheck.h"
#include "Session.h"
#include "StandardStreams.h"
#include "TextSession.h"
#include "VelkaroError.h"
#include "WordDictionary.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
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
    TextSession textSession;
    Job job(*plan, session, textSession, plan->report.isEmpty() ? nullptr : &report);
    qsizetype failed = 0;
    for (qsizetype i = 0; i < plan->transcripts.size(); ++i) {
        const QString &transcript = plan->transcripts[i];
        try {
            job.run(i, several || plan->output == Plan::Output::Folder);
        } catch (...) {
            const QString message = failureText(std::current_exception());
            if (!several) {
                print(stderr, QStringLiteral("velkaro-cli: %1\n").arg(message));
                return Failure;
            }
            print(stderr, QStringLiteral("velkaro-cli: %1: %2\n").arg(transcript, message));
            ++failed;
        }
    }
    if (!plan->report.isEmpty()) {
        try {
            report.write(fullName(plan->report));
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
