// Any capital-word file and transcripts, taken through two sessions: one
// holds each transcript whole, as the window does, the other streams it a
// few bytes at a time, as velkaro-cli does with files. Both must write the
// same bytes, show the same rows and sentence starts, fail with the same
// message and keep the same words, transcript after transcript.
//
// Input: two bytes of options, then the word-file bytes, then each
// transcript (up to three), every part after the first two bytes cut off by
// "\xFF\xFF\xFF". With no divider the rest is one transcript and the word
// file is fixed.
//   options[0]: bits 0-1 the sentence-start rule (none, the pause rule, a
//               model, a model), bit 2 written plain (no byte-order mark,
//               LF), bits 3-7 how many bytes the stream reads at a time;
//   options[1]: how many the held transcript reads at a time (0: its own
//               default).

#include "FuzzSupport.h"

#include "CtmReader.h"
#include "SentenceStarts.h"
#include "Session.h"
#include "StreamOrHeld.h"
#include "TestFixture.h"

#include <QFile>

namespace {

const SentenceStarts &model()
{
    // Weights on words, neighbours, pairs and the pause, so that all of
    // them move decisions.
    static const SentenceStarts rule = SentenceStarts::fromModelFile(FuzzSupport::writeScratch(
        QStringLiteral("model.txt"),
        "velkaro-sentence-model 1\nthreshold 0\nprior -0.5\nbins 0 0.5 1\nbin-weights -1 0.3 1.2\n"
        "word and 0.9\nword york -0.6\nprevious new -0.7\nnext city 0.8\nnext-pair bank of -1\n"
        "previous-pair of america 0.4\nword caf\xC3\xA9 0.6\nprevious en 0.2\n"));
    return rule;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned options = data[0];
    const qsizetype heldPieceSize = data[1] ? qsizetype(data[1]) : CtmReader::defaultReadSize;
    const qsizetype streamReadSize = 1 + qsizetype(options >> 3);
    const TextFile::Format format{!(options & 4), !(options & 4)};
    static const SentenceStarts pause = SentenceStarts::pauseRule(0.75);
    const SentenceStarts *rules[] = {nullptr, &pause, &model(), &model()};
    const SentenceStarts *rule = rules[options & 3];

    const QByteArray input(reinterpret_cast<const char *>(data) + 2, qsizetype(size) - 2);
    QList<QByteArray> parts;
    qsizetype at = 0;
    for (qsizetype divider; parts.size() < 3 && (divider = input.indexOf("\xFF\xFF\xFF", at)) >= 0; at = divider + 3)
        parts.append(input.mid(at, divider - at));
    parts.append(input.mid(at));
    QByteArray words = "Utrecht\nNew York\nNew York City\nBank of America\nCaf\xC3\xA9\n\x01Utrecht\n";
    if (parts.size() > 1)
        words = parts.takeFirst();
    const QString list = FuzzSupport::writeScratch(QStringLiteral("words.txt"), words);

    Session held;
    Session streamed;
    const QString heldFailure = errorOf([&] { held.readWordList(list); });
    const QString streamedFailure = errorOf([&] { streamed.readWordList(list); });
    FUZZ_CHECK(heldFailure == streamedFailure);
    if (!heldFailure.isEmpty())
        return 0;

    const QString heldOut = FuzzSupport::scratchFolder() + QStringLiteral("/held.ctm");
    const QString streamedOut = FuzzSupport::scratchFolder() + QStringLiteral("/streamed.ctm");
    for (qsizetype t = 0; t < parts.size(); ++t) {
        const QString in = FuzzSupport::writeScratch(QStringLiteral("t%1.ctm").arg(t), parts.at(t));
        QFile::remove(heldOut);
        QFile::remove(streamedOut);
        const TranscriptRun expected = runHeld(held, in, heldOut, heldPieceSize, rule, format);
        const TranscriptRun got = runStreamed(streamed, in, streamedOut, streamReadSize, rule, format);
        if (got.failure != expected.failure)
            std::fprintf(stderr, "streamed: %s\nheld: %s\n", qPrintable(got.failure), qPrintable(expected.failure));
        FUZZ_CHECK(got.failure == expected.failure);
        FUZZ_CHECK(got.rows == expected.rows);
        FUZZ_CHECK(got.bytes == expected.bytes);
        FUZZ_CHECK(got.unique == expected.unique);
        FUZZ_CHECK(got.words == expected.words);
    }
    return 0;
}
