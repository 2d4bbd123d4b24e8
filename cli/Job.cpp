/*
 * Carries out a plan one transcript at a time. For a CTM file that can be streamed, prepare may
 * start the stream early, and run hands it to the session to finish; other formats are read,
 * processed and saved as a TextTranscript. Both routes fill an Outcome, so the diff and the counts
 * are printed in one place. The session is shared by all calls, and a null report means no entries
 * are collected.
 */
#include "Job.h"

#include "FileNames.h"
#include "OutputPlan.h"
#include "Report.h"
#include "Session.h"
#include "StandardStreams.h"
#include "TextTranscript.h"
#include "UnifiedDiff.h"

#include <algorithm>
#include <iterator>

namespace {

TextTranscript::Kind kindOf(Plan::Format format)
{
    // Ctm would fall into the default too, but run sends only the other formats this way.
    switch (format) {
    case Plan::Format::Stm: return TextTranscript::Kind::Stm;
    case Plan::Format::WebVtt: return TextTranscript::Kind::WebVtt;
    default: return TextTranscript::Kind::Srt;
    }
}

} // namespace

Job::Job(const Plan &plan, Session &session, Report *report)
    : m_plan(plan)
    , m_session(session)
    , m_report(report)
{
}

Job::~Job() = default;

QString Job::outputFileFor(qsizetype index) const
{
    // An empty name stands for a run that writes nothing.
    if (!m_plan.writes())
        return QString();
    // The writer takes the caller's standard output by this name as the
    // stream it is, written to directly.
    if (m_plan.output == Plan::Output::StandardOutput)
        return QStringLiteral("/dev/stdout");
    return m_plan.outputs.value(index);
}

QString Job::inputFor(const QString &transcript)
{
    // Standard input by the name the system gives it, so that it is read as
    // a file is (at once when it is one, `< in.ctm`), with the same limits.
    return isStandardStream(transcript) ? QStringLiteral("/dev/stdin") : fullName(transcript);
}

Session::CtmFile Job::ctmFile(const QString &input, const QString &output) const
{
    // The changes are asked for only when a diff or a report will use them. The last member points
    // at the model held by m_plan, so m_plan must outlive any stream started from this.
    return Session::CtmFile{input,
                            m_plan.writes() ? output : QString(),
                            m_plan.ctmFormat,
                            m_plan.ctmRules,
                            m_plan.diff || m_report != nullptr,
                            m_plan.sentenceStarts ? &*m_plan.sentenceStarts : nullptr};
}

void Job::prepare(qsizetype index, Prepared *prepared) const
{
    const QString &transcript = m_plan.transcripts[index];
    // On either early way out *prepared stays as it was, and run then leaves the whole job to
    // Session::process. Run must be given the same index, since it builds its file description
    // from that again.
    if (m_plan.formatOf(transcript) != Plan::Format::Ctm)
        return;
    const Session::CtmFile file = ctmFile(inputFor(transcript), outputFileFor(index));
    if (Session::streams(file))
        *prepared = m_session.stream(file);
}

void Job::run(qsizetype index, bool withName, Prepared *prepared)
{
    const QString &transcript = m_plan.transcripts[index];
    const QString input = inputFor(transcript);
    const QString output = outputFileFor(index);
    // True when standard output may already carry a diff, a report or the transcript itself, which
    // the counts must not mix with.
    const bool rowsApart = m_plan.diff || m_plan.reportsToStandardOutput()
        || (m_plan.writes() && (m_plan.output == Plan::Output::StandardOutput || FileNames::writesToAStream(output)));

    // All the work comes before any printing, so an exception from it leaves no diff or counts for
    // this transcript.
    const Outcome outcome = m_plan.formatOf(transcript) == Plan::Format::Ctm ? runCtm(index, input, output, prepared)
                                                                              : runText(transcript, input, output);

    if (m_plan.diff) {
        printBytes(stdout, outcome.diff);
        flush(stdout);
    }
    std::FILE *rows = rowsStream(output, rowsApart);
    if (withName)
        print(rows, shownName(transcript) + u'\n');
    for (int row = 0; row < Statistics::rowCount; ++row)
        print(rows, QStringLiteral("%1\t%2\n").arg(outcome.rows[row]).arg(Statistics::description(row)));
    // Not the list's work, so not one of its rows: a line of its own.
    if (m_plan.sentenceStarts && m_plan.formatOf(transcript) == Plan::Format::Ctm)
        print(rows, QStringLiteral("%1\tsentence starts capitalised\n").arg(outcome.sentenceStarts));
    if (rows)
        flush(rows);
}

Job::Outcome Job::runCtm(qsizetype index, const QString &input, const QString &output, Prepared *prepared)
{
    const QString &transcript = m_plan.transcripts[index];
    Outcome outcome;
    // The stream is moved out of *prepared, so it serves one run only; a null pointer means that
    // nothing was started early.
    Session::Processed done = m_session.process(ctmFile(input, output),
                                                prepared ? std::move(*prepared) : std::nullopt);
    std::copy(std::begin(done.rows), std::end(done.rows), outcome.rows);
    outcome.sentenceStarts = done.sentenceStarts;
    if (m_report)
        m_report->add(transcript, outcome.rows, done.changes);
    if (m_plan.diff) {
        // A reference into the session, so the diff has to be built before the session takes
        // another transcript.
        const TextLines &lines = m_session.deCTM().lines();
        std::vector<ChangedLine> changed = changedLines(done.changes, [&lines](qsizetype i) { return lines.utf8At(i); });
        // A save ends every line with a break: a last line without one
        // changes, if only by that.
        const qsizetype last = lines.count() - 1;
        if (!lines.lastLineEnded() && last >= 0 && (changed.empty() || changed.back().line != last))
            changed.push_back({last, lines.utf8At(last).toByteArray()});
        outcome.diff = unifiedDiff(
            transcript, lines.count(), [&lines](qsizetype i) { return lines.utf8At(i); }, changed,
            lines.lastLineEnded(), true);
    }
    return outcome;
}

Job::Outcome Job::runText(const QString &transcript, const QString &input, const QString &output)
{
    Outcome outcome;
    TextTranscript text = TextTranscript::read(input, kindOf(m_plan.formatOf(transcript)));
    const Session::Processed done = m_session.processText(text, m_report != nullptr || m_plan.diff);
    std::copy(std::begin(done.rows), std::end(done.rows), outcome.rows);
    if (m_report)
        m_report->add(transcript, outcome.rows, done.changes);

    // The CTM route gives its output name to Session::process; here the transcript object is saved
    // separately, after processing.
    if (m_plan.writes())
        text.save(output);
    if (m_plan.diff) {
        const std::vector<ChangedLine> changed = changedLines(done.changes, [&text](qsizetype i) { return text.line(i); });
        const qsizetype count = text.lineCount();
        // Both sides get the same flag, unlike in runCtm, where the new side is always ended. The
        // count is tested first because an empty transcript has no line count - 1 to ask about; it
        // passes as ended.
        outcome.diff = unifiedDiff(
            transcript, count, [&text](qsizetype i) { return text.line(i); }, changed,
            count == 0 || !text.lineBreak(count - 1).isEmpty(), count == 0 || !text.lineBreak(count - 1).isEmpty());
    }
    return outcome;
}
