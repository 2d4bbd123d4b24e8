/*
 * Takes a transcript through a session in two ways and fills the same TranscriptRun from each, so
 * a test can compare them field by field. The held run opens, selects, replaces and saves through
 * the session; the streamed run lets CtmStream write the output first and then hands the outcome
 * to the session. Each reads the output file and the session's words even after a failure that
 * errorOf caught.
 */
#include "StreamOrHeld.h"

#include "CtmStream.h"
#include "NameList.h"
#include "Session.h"
#include "TestFixture.h"

TranscriptRun runHeld(Session &session, const QString &in, const QString &out, qsizetype pieceSize,
                      const SentenceStarts *starts, TextFile::Format format)
{
    TranscriptRun r;
    r.failure = errorOf([&] {
        session.openTranscript(CtmTranscript::read(in, CtmTranscript::Rules::Velkaro, pieceSize));
        const qsizetype rows01[2] = {session.deWoordenCount(), session.deWoordenU().count()};
        const qsizetype kept = session.selectUniqueWords().size();
        const Changes done = session.replaceWords(starts);
        // Rethrown so that errorOf gets its message; saving is skipped and rows stays empty.
        if (done.failure)
            std::rethrow_exception(done.failure);
        session.saveTranscript(out, format);
        r.rows = {rows01[0], rows01[1], session.deHoofd().count(), kept, done.byTheList(), done.sentenceStarts()};
    });
    r.bytes = TempFolder::read(out);
    r.unique = session.deWoordenU().entries();
    r.words = session.deWoordenCount();
    return r;
}

TranscriptRun runStreamed(Session &session, const QString &in, const QString &out, qsizetype readSize,
                          const SentenceStarts *starts, TextFile::Format format)
{
    TranscriptRun r;
    const NameList names(session.deHoofd());
    CtmStream stream(session.deHoofd(), names, starts);
    stream.setReadSize(readSize);
    const CtmStream::Outcome outcome = stream.run(in, out, format);
    qsizetype rows[5] = {};
    r.failure = errorOf([&] { session.takeIn(outcome, rows); });
    if (r.failure.isEmpty())
        r.rows = {rows[0], rows[1], rows[2], rows[3], rows[4], outcome.sentenceStarts};
    r.bytes = TempFolder::read(out);
    r.unique = session.deWoordenU().entries();
    r.words = session.deWoordenCount();
    return r;
}
