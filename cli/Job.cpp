#include "Job.h"

#include "NameList.h"
#include "OnePass.h"
#include "OutputPlan.h"
#include "Report.h"
#include "Session.h"
#include "StandardStreams.h"
#include "TextSession.h"
#include "TextTranscript.h"
#include "UnifiedDiff.h"

namespace {

TextTranscript::Kind kindOf(Plan::Format format)
{
    switch (format) {
    case Plan::Format::Stm: return TextTranscript::Kind::Stm;
    case Plan::Format::WebVtt: return TextTranscript::Kind::WebVtt;
    default: return TextTranscript::Kind::Srt;
    }
}

} // namespace

Job::Job(const Plan &plan, Session &session, TextSession &textSession, Report *report)
    : m_plan(plan)
    , m_session(session)
    , m_textSession(textSession)
    , m_report(report)
    , m_names(std::make_unique<NameList>(session.deHoofd()))
{
}

Job::~Job() = default;

QString Job::outputFileFor(qsizetype index) const
{
    if (!m_plan.writes())
        return QString();
    // The writer takes the caller's standard output by this name as the
    // stream it is, written to directly.
    if (m_plan.output == Plan::Output::StandardOutput)
        return QStringLiteral("/dev/stdout");
    return m_plan.outputs.value(index);
}

bool Job::prepare(qsizetype index, Prepared *prepared) const
{
    const QString &transcript = m_plan.transcripts[index];
    const QString output = outputFileFor(index);
    if (m_plan.formatOf(transcript) != Plan::Format::Ctm || !runsInOnePass(transcript, output))
        return false;
    prepared->pass = std::make_unique<OnePass>(m_session.deHoofd(), *m_names);
    prepared->outcome = prepared->pass->run(fullName(transcript), m_plan.writes() ? output : QString(),
                                            m_plan.ctmFormat);
    return true;
}

void Job::run(qsizetype index, bool withName, Prepared *prepared)
{
    const QString &transcript = m_plan.transcripts[index];
    // Standard input by the name the system gives it, so that it is read as
    // a file is (at once when it is one, `< in.ctm`), with the same limits.
    const QString input = isStandardStream(transcript) ? QStringLiteral("/dev/stdin") : fullName(transcript);
    const QString output = outputFileFor(index);
    const bool rowsApart = m_plan.diff
        || (m_plan.writes() && (m_plan.output == Plan::Output::StandardOutput || writesToAStream(output)));

    const Outcome outcome = m_plan.formatOf(transcript) == Plan::Format::Ctm ? runCtm(index, input, output, prepared)
                                                                              : runText(transcript, input, output);

    if (m_plan.diff) {
        printBytes(stdout, outcome.diff);
        flush(stdout);
    }
    std::FILE *rows = rowsStream(output, rowsApart);
    if (withName)
        print(rows, shownName(transcript) + u'\n');
    for (int row = 0; row < rowCount; ++row)
        print(rows, QStringLiteral("%1\t%2\n").arg(outcome.rows[row]).arg(Statistics::description(row)));
    if (rows)
        flush(rows);
}

bool Job::runsInOnePass(const QString &transcript, const QString &output) const
{
    // One pass writes as it reads: only into a file that is replaced whole
    // at the end, and only when nothing needs the transcript afterwards.
    return !isStandardStream(transcript) && m_plan.ctmRules == Transcript::Rules::Velkaro && !m_plan.diff
        && !m_report && (!m_plan.writes() || (m_plan.output != Plan::Output::StandardOutput
                                              && !output.isEmpty() && !writesToAStream(output)));
}

Job::Outcome Job::runCtm(qsizetype index, const QString &input, const QString &output, Prepared *prepared)
{
    const QString &transcript = m_plan.transcripts[index];
    Outcome outcome;
    Prepared here;
    if (!prepared || !prepared->pass) {
        prepare(index, &here);
        prepared = &here;
    }
    if (prepared->pass && !prepared->outcome.wholeFile) {
        m_session.takeInPass(*prepared->pass, prepared->outcome, outcome.rows);
        return outcome;
    }
    // No pass, or a word with blanks around it: take the transcript whole.
    m_session.openTranscript(Transcript::read(input, m_plan.ctmRules));
    outcome.rows[0] = m_session.deWoordenCount();
    outcome.rows[1] = m_session.deWoordenU().count();
    outcome.rows[2] = m_session.deHoofd().count();
    outcome.rows[3] = m_session.selectUniqueWords().size();
    const Session::Replacements replaced = m_session.replaceWords();
    if (replaced.failure)
        std::rethrow_exception(replaced.failure);
    outcome.rows[4] = qsizetype(replaced.lines.size());
    if (m_report)
        m_report->addCtm(transcript, outcome.rows, m_session, replaced);

    if (m_plan.writes())
        m_session.saveTranscript(output, m_plan.ctmFormat);
    if (m_plan.diff) {
        const TextLines &lines = m_session.deCTM().lines();
        std::vector<ChangedLine> changed;
        for (const Session::LineChange &line : replaced.lines) {
            if (lines.utf8At(line.line) != line.beforeText)
                changed.push_back({line.line, line.beforeText.toByteArray()});
        }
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
    m_textSession.openTranscript(text);
    outcome.rows[0] = m_textSession.wordCount();
    outcome.rows[1] = m_textSession.uniqueWords().count();
    outcome.rows[2] = m_session.deHoofd().count();
    outcome.rows[3] = m_textSession.selectUniqueWords(m_session.deHoofd()).size();
    std::vector<TextSession::WordChange> changes;
    outcome.rows[4] = m_textSession.replaceWords(text, m_session.deHoofd(), m_report ? &changes : nullptr);
    if (m_report)
        m_report->addText(transcript, outcome.rows, changes);

    if (m_plan.writes())
        text.save(output);
    if (m_plan.diff) {
        std::vector<ChangedLine> changed;
        for (qsizetype i = 0; i < text.lineCount(); ++i) {
            if (text.line(i) != text.lineAsRead(i))
                changed.push_back({i, text.lineAsRead(i).toByteArray()});
        }
        const qsizetype count = text.lineCount();
        outcome.diff = unifiedDiff(
            transcript, count, [&text](qsizetype i) { return text.line(i); }, changed,
            count == 0 || !text.lineBreak(count - 1).isEmpty(), count == 0 || !text.lineBreak(count - 1).isEmpty());
    }
    return outcome;
}
